import { InvoiceHistoryPage } from "@/components/invoices/invoice-history-page";

// The retail history is the same page; it reads the kind from its path.
export default function RetailInvoicesPage() {
  return <InvoiceHistoryPage />;
}
