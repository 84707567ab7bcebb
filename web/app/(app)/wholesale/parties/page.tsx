import { PagePlaceholder } from "@/components/page-placeholder";

export default function PartiesPage() {
  return <PagePlaceholder title="Parties" />;
}
