import { PagePlaceholder } from "@/components/page-placeholder";

export default function PackersPage() {
  return <PagePlaceholder title="Packers" />;
}
