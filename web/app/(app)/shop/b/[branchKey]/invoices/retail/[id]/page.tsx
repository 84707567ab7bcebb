import { InvoiceDetailPage } from "@/components/invoices/invoice-detail-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

// The retail bill is the same page; it reads the kind from its path.
export default function RetailInvoiceDetailRoute() {
  return <InvoiceDetailPage />;
}
