"use client";
// The one-time guided tour of a new organisation's owner, on the tour
// library. ?setup=1 asks for it; closing or finishing it records the
// dismissal on the server, so it never runs again for that organisation.
import "driver.js/dist/driver.css";

import { usePathname, useRouter } from "next/navigation";
import { useEffect, useRef } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import { TOUR_DISMISS_PATH, tourDismissAnswerSchema } from "@/lib/contract/cashier-search-contract";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";
import { readDisplayCache, updateDisplayCache } from "@/lib/offline/session/offline-session";
import {
  isTourEligible,
  orgTourSteps,
  searchWithoutSetup,
  settingsWithTourDismissed,
  TOUR_DRIVER_OPTIONS,
  TOUR_START_DELAY_MS,
  tourTargetSelector,
  tourTrigger,
  type TourStep,
} from "@/lib/frame/org-tour";
import { pageRoute } from "@/lib/shell/page-path";

function removeSetupFromQuery(): void {
  const { pathname, search, hash } = window.location;
  const rest = searchWithoutSetup(search);
  if (rest !== search) window.history.replaceState(window.history.state, "", `${pathname}${rest}${hash}`);
}

/** Records the dismissal on the server and in the session (and its display cache). */
async function dismissTour(): Promise<void> {
  removeSetupFromQuery();
  const session = useAuthStore.getState();
  const orgId = session.activeOrganizationId;
  if (!orgId) return;
  let settings: Record<string, unknown> = settingsWithTourDismissed(session.activeOrgSettings, new Date().toISOString());
  try {
    const answer = tourDismissAnswerSchema.safeParse(await apiFetch<unknown>(TOUR_DISMISS_PATH, { method: "POST" }));
    if (answer.success && answer.data.settings) settings = answer.data.settings;
  } catch {
    // The local record still stops the tour for this session.
  }
  const current = useAuthStore.getState();
  if (current.activeOrganizationId !== orgId) return;
  current.setActiveOrg({
    id: orgId,
    name: current.activeOrganizationName,
    role: current.role,
    businessType: current.activeBusinessType,
    shopSector: current.activeShopSector,
    enableStaff: current.enableStaff,
    enabledModules: current.enabledModules,
    timezone: current.timezone,
    linkedStaffId: current.linkedStaffId,
    linkedStaffName: current.linkedStaffName,
    orgSettings: settings,
    linkedStaffAccess: current.linkedStaffAccess,
  });
  if (readDisplayCache() !== null) updateDisplayCache({ activeOrgSettings: settings });
}

function stepsInPage(steps: readonly TourStep[]): TourStep[] {
  return steps.filter((step) => document.querySelector(tourTargetSelector(step.target)) !== null);
}

async function runTour(steps: readonly TourStep[]): Promise<void> {
  const { driver } = await import("driver.js");
  let dismissed = false;
  const dismissOnce = () => {
    if (dismissed) return;
    dismissed = true;
    void dismissTour();
  };
  const tour = driver({
    ...TOUR_DRIVER_OPTIONS,
    steps: steps.map((step) => ({
      element: tourTargetSelector(step.target),
      popover: { title: step.title, description: step.body, side: step.side, align: "start" },
    })),
    onCloseClick: () => {
      dismissOnce();
      tour.destroy();
    },
    onDestroyed: () => dismissOnce(),
  });
  tour.drive();
}

export function OrgProductTour() {
  const pathname = pageRoute(usePathname() ?? "/");
  const router = useRouter();
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const role = useAuthStore((state) => state.role);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const enabledModules = useAuthStore((state) => state.enabledModules);
  /** The organisation activation whose tour has started in this page. */
  const startedFor = useRef<string | null>(null);

  const steps = orgTourSteps({ businessType, enabledModules });
  const eligible = isTourEligible({ activeOrganizationId: orgId, businessType, role, orgSettings, stepCount: steps.length });

  useEffect(() => {
    if (!eligible || !orgId || startedFor.current === orgId) return;
    const trigger = tourTrigger(pathname, window.location.search);
    if (trigger.kind === "none") return;
    if (trigger.kind === "redirect") {
      if (!navigateBundledShellRoute(trigger.target)) router.replace(trigger.target);
      return;
    }
    const timer = setTimeout(() => {
      const present = stepsInPage(orgTourSteps({ businessType, enabledModules }));
      if (present.length === 0 || startedFor.current === orgId) return;
      startedFor.current = orgId;
      removeSetupFromQuery();
      void runTour(present);
    }, TOUR_START_DELAY_MS);
    return () => clearTimeout(timer);
  }, [eligible, orgId, pathname, businessType, enabledModules, router]);

  return null;
}
