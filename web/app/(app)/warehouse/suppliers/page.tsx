import { PagePlaceholder } from "@/components/page-placeholder";

export default function SuppliersPage() {
  return <PagePlaceholder title="Suppliers" />;
}
