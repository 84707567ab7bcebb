import { PagePlaceholder } from "@/components/page-placeholder";

export default function WholesaleProductionPage() {
  return <PagePlaceholder title="Bundles & labels" />;
}
