"use client";

import { useQueryClient } from "@tanstack/react-query";
import { Building2, Check, ChevronsUpDown, Loader2, Plus } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { useGuardedNavigate, useGuardedRun } from "@/components/providers/unsaved-changes";
import { Button } from "@/components/ui/button";
import { PopoverContent } from "@/components/ui/popover";
import { PopoverOnPress, type UnmountedTriggerProps } from "@/components/ui/popover-on-press";
import { drawIcon } from "@/components/ui/plain-icon";
import { apiFetch, setActiveBranchId, setActiveOrganizationId } from "@/lib/api/api-client";
import { keptSharedAnswer } from "@/lib/api/shared-reads";
import { clearActiveBranch, keptCheckedOrganizationList, ORGANIZATION_LIST_PATH, readOrganizationList, useAuthStore } from "@/lib/session/auth-store";
import {
  checkedOrgListFacts,
  firstOrgFacts,
  NEW_ORGANIZATION_ROUTE,
  ORG_SWITCH_PATH,
  ORG_SWITCHER_TEXTS,
  orgRowDetail,
  orgSwitcherIsLabelOnly,
  orgSwitcherLabel,
  sameOrgListFacts,
  sessionOrgFacts,
  switchOutcome,
  type OrgListFacts,
  type OrgSwitcherRow,
} from "@/lib/frame/org-switcher";
import { cn } from "@/lib/utils";

import { useReplaceRoute } from "./use-app-route";
import { usePageRoute } from "./use-page-route";

function SwitchingOverlay() {
  return (
    <div role="status" aria-live="assertive" className="fixed inset-0 z-[90] flex items-center justify-center gap-2 bg-white/80 text-sm font-medium dark:bg-neutral-950/80">
      {drawIcon(Loader2, "size-4 animate-spin")}
      {ORG_SWITCHER_TEXTS.switching}
    </div>
  );
}

export function OrgSwitcher() {
  const user = useAuthStore((state) => state.user);
  const activeId = useAuthStore((state) => state.activeOrganizationId);
  const sessionName = useAuthStore((state) => state.activeOrganizationName);
  const queryClient = useQueryClient();
  const pathname = usePageRoute();
  const replace = useReplaceRoute();
  const navigate = useGuardedNavigate();
  const run = useGuardedRun();
  // The list an earlier page kept is drawn in the first render, and an answer
  // equal to what is drawn changes nothing: the list's read no longer renders
  // the switcher again on every page.
  const [facts, setFacts] = useState<OrgListFacts>(() =>
    firstOrgFacts(user, { checked: keptCheckedOrganizationList(), unchecked: () => keptSharedAnswer(ORGANIZATION_LIST_PATH)?.value }),
  );
  const [open, setOpen] = useState(false);
  const [switching, setSwitching] = useState(false);

  // The server's list replaces the session's rows whenever the organisation changes, or is renamed (then read
  // from the server again, not from the page's earlier answer); a failure keeps them.
  const listedFor = useRef<string | null>(null);
  useEffect(() => {
    let cancelled = false;
    setFacts((current) => (current.rows.length > 0 ? current : sessionOrgFacts(useAuthStore.getState().user)));
    if (!activeId) return;
    const renamed = listedFor.current === activeId;
    listedFor.current = activeId;
    void readOrganizationList(renamed)
      .then((answer) => {
        const listed = checkedOrgListFacts(answer);
        if (!cancelled) setFacts((current) => (sameOrgListFacts(current, listed) ? current : listed));
      })
      .catch(() => undefined);
    return () => {
      cancelled = true;
    };
  }, [activeId, sessionName]);

  const label = orgSwitcherLabel(facts.rows, activeId, sessionName);
  if (orgSwitcherIsLabelOnly(facts)) {
    return (
      <span data-testid="org-switcher" className="inline-flex min-w-0 items-center gap-2 text-sm font-semibold">
        {drawIcon(Building2, "size-4 shrink-0 text-neutral-500")}
        <span className="truncate">{label}</span>
      </span>
    );
  }

  const pick = (row: OrgSwitcherRow) => {
    if (row.id === activeId) {
      setOpen(false);
      return;
    }
    const { status, sessionVerified } = useAuthStore.getState();
    if (status !== "authenticated" || !sessionVerified || switching) return;
    setOpen(false);
    run(() => {
      setSwitching(true);
      void (async () => {
        try {
          const answer = await apiFetch<unknown>(ORG_SWITCH_PATH, {
            method: "POST",
            body: JSON.stringify({ organizationId: row.id, returnTo: pathname }),
          });
          const outcome = switchOutcome(answer, row);
          setActiveOrganizationId(outcome.activeOrg.id);
          setActiveBranchId(null);
          clearActiveBranch();
          useAuthStore.getState().setActiveOrg(outcome.activeOrg);
          queryClient.removeQueries({ queryKey: ["org"] });
          replace(outcome.redirectTo);
        } catch {
          // A refused switch leaves the current organisation as it is.
        } finally {
          setSwitching(false);
        }
      })();
    });
  };

  const button = (props: UnmountedTriggerProps) => (
    <Button variant="ghost" data-testid="org-switcher" data-tour="org-switcher" className="min-w-0 max-w-[14rem] justify-between gap-2 px-2" {...props}>
      {drawIcon(Building2, "text-neutral-500")}
      <span className="truncate font-semibold">{label}</span>
      {drawIcon(ChevronsUpDown, "text-neutral-400")}
    </Button>
  );

  return (
    <>
      {/* The menu mounts on the first press (see PopoverOnPress). */}
      <PopoverOnPress open={open} onOpenChange={setOpen} trigger={button}>
        <PopoverContent align="start" className="w-72 p-2">
          <p className="px-2 py-1 text-xs font-semibold text-neutral-500">{ORG_SWITCHER_TEXTS.heading(facts.rows.length, facts.max)}</p>
          <ul className="flex flex-col gap-0.5">
            {facts.rows.map((row) => (
              <li key={row.id}>
                <button
                  type="button"
                  disabled={switching}
                  onClick={() => pick(row)}
                  className={cn(
                    "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-neutral-100 disabled:opacity-50 dark:hover:bg-neutral-800",
                    row.id === activeId && "bg-neutral-100 dark:bg-neutral-800",
                  )}
                >
                  <span className="min-w-0 flex-1">
                    <span className="block truncate font-medium">{row.name}</span>
                    <span className="block truncate text-xs text-neutral-500">{orgRowDetail(row)}</span>
                  </span>
                  {row.id === activeId ? drawIcon(Check, "size-4") : null}
                </button>
              </li>
            ))}
          </ul>
          {facts.canCreateMore ? (
            <button
              type="button"
              onClick={() => {
                setOpen(false);
                navigate(NEW_ORGANIZATION_ROUTE);
              }}
              className="mt-1 flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-sm font-medium hover:bg-neutral-100 dark:hover:bg-neutral-800"
            >
              {drawIcon(Plus, "size-4")}
              {ORG_SWITCHER_TEXTS.newOrganization}
            </button>
          ) : null}
        </PopoverContent>
      </PopoverOnPress>
      {switching ? <SwitchingOverlay /> : null}
    </>
  );
}
