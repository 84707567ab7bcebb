import { InvoiceSettingsPage } from "@/components/settings/invoice-settings/invoice-settings-page";

export default function TaxInvoiceSettingsPage() {
  return <InvoiceSettingsPage kind="TAX" />;
}
