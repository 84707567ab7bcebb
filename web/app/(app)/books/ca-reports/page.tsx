import { PagePlaceholder } from "@/components/page-placeholder";

export default function CaReportsPage() {
  return <PagePlaceholder title="CA pack" />;
}
