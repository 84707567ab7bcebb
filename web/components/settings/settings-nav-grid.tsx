"use client";

import { usePathname } from "next/navigation";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { AppVersionBadge } from "@/components/ui/app-version-badge";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { useAuthStore } from "@/lib/session/auth-store";
import { isSettingsEntryActive, SETTINGS_TEXTS, visibleSettingsNav, type SettingsSection } from "@/lib/settings/settings-nav";
import { cn } from "@/lib/utils";

/** The settings sections as a grid of links above every settings page. */
export function SettingsNavGrid() {
  const pathname = (usePathname() ?? "").replace(/\/$/, "");
  const navigate = useGuardedNavigate();
  const { branchKey } = useShopBranchKey();
  const role = useAuthStore((state) => state.role);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const enableStaff = useAuthStore((state) => state.enableStaff);
  const entries = visibleSettingsNav(
    { role, businessType, enabledModules, staffEnabled: enabledModules.staff ?? enableStaff },
    branchKey,
  );
  const sections = [...new Set(entries.map((entry) => entry.section))] as SettingsSection[];

  return (
    <nav aria-label={SETTINGS_TEXTS.title} className="mb-6" data-testid="settings-nav">
      <div className="mb-3 flex items-start justify-between gap-2">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight">{SETTINGS_TEXTS.title}</h1>
          <p className="mt-1 text-sm text-neutral-600 dark:text-neutral-400">{SETTINGS_TEXTS.intro}</p>
        </div>
        <AppVersionBadge />
      </div>
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
        {sections.map((section) => (
          <div key={section} className="flex flex-col gap-1">
            <p className="text-xs font-medium tracking-wide text-neutral-500 uppercase">{section}</p>
            {entries
              .filter((entry) => entry.section === section)
              .map((entry) => {
                const active = isSettingsEntryActive(pathname, entry.href);
                return (
                  <a
                    key={entry.href}
                    href={entry.href}
                    aria-current={active ? "page" : undefined}
                    onClick={(event) => {
                      event.preventDefault();
                      if (!active) navigate(entry.href);
                    }}
                    className={cn(
                      "rounded-md border px-3 py-2 text-sm",
                      active
                        ? "border-neutral-900 bg-neutral-900 text-white dark:border-neutral-100 dark:bg-neutral-100 dark:text-neutral-900"
                        : "border-neutral-200 hover:bg-neutral-100 dark:border-neutral-800 dark:hover:bg-neutral-800",
                    )}
                  >
                    {entry.label}
                  </a>
                );
              })}
          </div>
        ))}
      </div>
    </nav>
  );
}
