import { InvoiceSettingsPage } from "@/components/settings/invoice-settings/invoice-settings-page";

export default function RetailInvoiceSettingsPage() {
  return <InvoiceSettingsPage kind="RETAIL" />;
}
