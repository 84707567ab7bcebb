import { ShopBranchHome } from "@/components/shop/shop-branch-home";

export default function ShopBranchHomePage() {
  return <ShopBranchHome />;
}
