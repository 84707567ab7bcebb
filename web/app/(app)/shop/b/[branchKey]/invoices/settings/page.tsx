import { PagePlaceholder } from "@/components/page-placeholder";

export default function InvoiceSettingsPage() {
  return <PagePlaceholder title="Invoice settings" />;
}
