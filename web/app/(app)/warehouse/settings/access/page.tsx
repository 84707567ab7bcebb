import { PagePlaceholder } from "@/components/page-placeholder";

export default function WarehouseAccessPage() {
  return <PagePlaceholder title="Warehouse access" />;
}
