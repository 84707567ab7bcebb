import { PagePlaceholder } from "@/components/page-placeholder";

export default function SupplierReturnPage() {
  return <PagePlaceholder title="Return to supplier" />;
}
