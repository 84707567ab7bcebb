import { PagePlaceholder } from "@/components/page-placeholder";

export default function WarehouseJoinPage() {
  return <PagePlaceholder title="Join organization" />;
}
