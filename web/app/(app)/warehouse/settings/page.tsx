import { WarehouseSettingsPage } from "@/components/warehouse/warehouse-settings-page";

export default function WarehouseSettingsRoute() {
  return <WarehouseSettingsPage />;
}
