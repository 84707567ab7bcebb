import { PagePlaceholder } from "@/components/page-placeholder";

export default function ShopBranchHomePage() {
  return <PagePlaceholder title="Shop" />;
}
