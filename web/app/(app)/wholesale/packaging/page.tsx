import { PagePlaceholder } from "@/components/page-placeholder";

export default function WholesalePackagingPage() {
  return <PagePlaceholder title="Bundles & labels" />;
}
