import { PagePlaceholder } from "@/components/page-placeholder";

export default function OpsOverviewPage() {
  return <PagePlaceholder title="Ops" />;
}
