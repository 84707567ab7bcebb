import type { ReactNode } from "react";

import { ShopBranchLayout } from "@/components/shop/shop-branch-layout";
import { staticParams } from "@/lib/shell/static-params";

export const dynamicParams = false;

// Every page under the branch key is exported once, for the placeholder key.
export function generateStaticParams() {
  return staticParams("branchKey");
}

export default function ShopBranchRouteLayout({ children }: { children: ReactNode }) {
  return <ShopBranchLayout>{children}</ShopBranchLayout>;
}
