"use client";

import { useQueryClient } from "@tanstack/react-query";
import { Check, ChevronsUpDown, Store } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useMemo, useState } from "react";

import { Button } from "@/components/ui/button";
import { PopoverContent } from "@/components/ui/popover";
import { PopoverOnPress, type UnmountedTriggerProps } from "@/components/ui/popover-on-press";
import { drawIcon } from "@/components/ui/plain-icon";
import { getActiveBranchId, setActiveBranchCode, setActiveBranchId } from "@/lib/api/api-client";
import {
  BRANCH_CHANGE_INVALIDATED_KEYS,
  BRANCH_SWITCHER_TEXTS,
  branchButtonLabel,
  branchKeyForChoice,
  branchRowDetail,
  branchSwitcherConfig,
  chooseActiveBranch,
  isBranchSwitcherShown,
  offersAllBranches,
} from "@/lib/frame/branch-switcher";
import { announceActiveBranch } from "@/lib/frame/shop-branch-route";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";
import { ALL_BRANCHES_ID } from "@/lib/contract/server-contract";
import { branchDisplayName, isBranchShopPath, shopBranchPath, shopSubPath } from "@/lib/shell/shop-branch";
import { useShopBranchConfigQuery } from "@/lib/session/use-shop-branch";
import { cn } from "@/lib/utils";

import { usePageRoute } from "./use-page-route";

/** Which branch this device works in; drawn only where several branches share data. */
export function BranchSwitcher({ compact = false, className }: { compact?: boolean; className?: string }) {
  const query = useShopBranchConfigQuery();
  const queryClient = useQueryClient();
  const pathname = usePageRoute();
  const router = useRouter();
  const config = useMemo(() => branchSwitcherConfig(query.data), [query.data]);
  // Chosen in the first render from the answer an earlier page kept, so that
  // the frame does not draw the first branch and then, after the effect, the
  // stored one (a second render of the switcher on every page).
  const [chosen, setChosen] = useState<string | null>(() => (query.data ? chooseActiveBranch(config, getActiveBranchId()) : null));
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (!query.data) return;
    const next = chooseActiveBranch(config, getActiveBranchId());
    if (next === null) return;
    setActiveBranchId(next);
    if (next !== ALL_BRANCHES_ID) setActiveBranchCode(branchKeyForChoice(config, next));
    setChosen(next);
  }, [query.data, config]);

  if (!isBranchSwitcherShown(config)) return null;
  const { label, headStaffName } = branchButtonLabel(config, chosen);

  const pick = (id: string) => {
    setActiveBranchId(id);
    setChosen(id);
    setOpen(false);
    for (const queryKey of BRANCH_CHANGE_INVALIDATED_KEYS) void queryClient.invalidateQueries({ queryKey });
    const key = branchKeyForChoice(config, id);
    if (id !== ALL_BRANCHES_ID) setActiveBranchCode(key);
    const onShopPage = isBranchShopPath(pathname) || pathname === "/shop" || pathname.startsWith("/shop/");
    if (onShopPage) {
      const target = shopBranchPath(key, shopSubPath(pathname));
      if (!navigateBundledShellRoute(target)) router.push(target);
    }
    announceActiveBranch(id);
  };

  const row = (id: string, name: string, detail: string | null) => (
    <li key={id}>
      <button
        type="button"
        onClick={() => pick(id)}
        className={cn(
          "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-neutral-100 dark:hover:bg-neutral-800",
          chosen === id && "bg-neutral-100 dark:bg-neutral-800",
        )}
      >
        <span className="min-w-0 flex-1">
          <span className="block truncate font-medium">{name}</span>
          {detail ? <span className="block truncate text-xs text-neutral-500">{detail}</span> : null}
        </span>
        {chosen === id ? drawIcon(Check, "size-4") : null}
      </button>
    </li>
  );

  const trigger = (props: UnmountedTriggerProps) => (
    <Button
      variant="outline"
      size="sm"
      data-testid="branch-switcher"
      aria-label={BRANCH_SWITCHER_TEXTS.chooseBranch}
      className={cn("min-w-0 max-w-[16rem] gap-2", compact && "w-full justify-between", className)}
      {...props}
    >
      {drawIcon(Store)}
      <span className="truncate">{label}</span>
      {headStaffName && !compact ? <span className="hidden truncate text-neutral-500 lg:inline">· {headStaffName}</span> : null}
      {drawIcon(ChevronsUpDown, "text-neutral-400")}
    </Button>
  );

  return (
    <PopoverOnPress open={open} onOpenChange={setOpen} trigger={trigger}>
      <PopoverContent align="start" className="w-64 p-2">
        <ul className="flex flex-col gap-0.5">
          {offersAllBranches(config) ? (
            <>
              {row(ALL_BRANCHES_ID, BRANCH_SWITCHER_TEXTS.allBranches, null)}
              <li role="separator" className="my-1 h-px bg-neutral-200 dark:bg-neutral-800" />
            </>
          ) : null}
          {config.branches.map((branch) => row(branch.id, branchDisplayName(branch), branchRowDetail(branch)))}
        </ul>
      </PopoverContent>
    </PopoverOnPress>
  );
}
