"use client";

import { AppLink } from "@/components/ui/app-link";
import { usePageRoute } from "@/components/app-shell/use-page-route";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import { cn } from "@/lib/utils";
import { isWholesaleTabActive, WHOLESALE_TAB_TEXTS, wholesaleTabs } from "@/lib/warehouse/wholesale-office";

/** The tab bar of the wholesale office pages; hidden when the session may open none of its tabs. */
export function WholesaleSubnav() {
  const path = usePageRoute();
  const state = useRouteGuardState();
  const tabs = wholesaleTabs(state.role, state.linkedStaffAccess);
  if (tabs.length === 0) return null;
  return (
    <nav aria-label={WHOLESALE_TAB_TEXTS.tabsLabel} className="border-b border-neutral-200 px-4 dark:border-neutral-800">
      <ul className="-mb-px flex gap-1 overflow-x-auto">
        {tabs.map((tab) => {
          const active = isWholesaleTabActive(tab, path);
          return (
            <li key={tab.key}>
              <AppLink
                href={tab.href}
                aria-current={active ? "page" : undefined}
                className={cn(
                  "inline-block border-b-2 px-3 py-2.5 text-sm font-medium whitespace-nowrap",
                  active
                    ? "border-neutral-900 text-neutral-900 dark:border-neutral-100 dark:text-neutral-100"
                    : "border-transparent text-neutral-600 hover:text-neutral-900 dark:text-neutral-400 dark:hover:text-neutral-100",
                )}
              >
                {tab.label}
              </AppLink>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}
