import { PagePlaceholder } from "@/components/page-placeholder";

export default function InventoryPage() {
  return <PagePlaceholder title="Inventory" />;
}
