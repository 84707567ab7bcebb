import { PagePlaceholder } from "@/components/page-placeholder";

export default function BundlesAndLabelsPage() {
  return <PagePlaceholder title="Bundles & labels" />;
}
