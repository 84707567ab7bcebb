import { PagePlaceholder } from "@/components/page-placeholder";

export default function WarehouseSettingsPage() {
  return <PagePlaceholder title="Warehouse settings" />;
}
