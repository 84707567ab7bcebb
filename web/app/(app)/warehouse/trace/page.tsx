import { WarehouseTracePage } from "@/components/warehouse/warehouse-trace-page";

export default function TracePage() {
  return <WarehouseTracePage />;
}
