import { PagePlaceholder } from "@/components/page-placeholder";

export default function WholesaleReportsPage() {
  return <PagePlaceholder title="Wholesale reports" />;
}
