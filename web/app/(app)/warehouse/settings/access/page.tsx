import { WarehouseAccessSettings } from "@/components/warehouse/warehouse-access-settings";

export default function WarehouseAccessPage() {
  return <WarehouseAccessSettings />;
}
