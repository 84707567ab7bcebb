import { InventoryPage } from "@/components/inventory/inventory-page";

export default function InventoryRoutePage() {
  return <InventoryPage />;
}
