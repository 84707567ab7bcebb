import { PagePlaceholder } from "@/components/page-placeholder";

export default function WholesaleManufacturingPage() {
  return <PagePlaceholder title="Manufacturing" />;
}
