import { InvoiceHistoryPage } from "@/components/invoices/invoice-history-page";

export default function InvoicesPage() {
  return <InvoiceHistoryPage />;
}
