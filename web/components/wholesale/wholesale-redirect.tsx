"use client";

import { useEffect } from "react";

import { useReplaceRoute } from "@/components/app-shell/use-app-route";
import { PageLoading } from "@/components/ui/page-loading";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { shopHref } from "@/lib/shell/shop-branch";

/** An old office address: its page now lives at `to`, and the address is replaced, not added to history. */
export function WholesaleRedirect({ to }: { to: string }) {
  const replace = useReplaceRoute();
  const { branchKey } = useShopBranchKey();
  useEffect(() => replace(shopHref(to, branchKey)), [to, branchKey, replace]);
  return <PageLoading />;
}
