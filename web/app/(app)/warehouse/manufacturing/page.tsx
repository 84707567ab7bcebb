import { PagePlaceholder } from "@/components/page-placeholder";

export default function ManufacturingPage() {
  return <PagePlaceholder title="Manufacturing" />;
}
