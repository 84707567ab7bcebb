import { InvoiceDetailPage } from "@/components/invoices/invoice-detail-page";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

export function generateStaticParams() {
  return staticParams("id");
}

export default function InvoiceDetailRoute() {
  return <InvoiceDetailPage />;
}
