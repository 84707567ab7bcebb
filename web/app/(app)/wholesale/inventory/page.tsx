import { PagePlaceholder } from "@/components/page-placeholder";

export default function WholesaleInventoryPage() {
  return <PagePlaceholder title="Inventory" />;
}
