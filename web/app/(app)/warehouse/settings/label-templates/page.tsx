import { PagePlaceholder } from "@/components/page-placeholder";

export default function LabelTemplatesPage() {
  return <PagePlaceholder title="Packaging label designs" />;
}
