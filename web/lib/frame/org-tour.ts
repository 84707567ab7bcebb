// The one-time guided tour of a new organisation's owner: who gets it, its
// steps for the business and its modules, when ?setup=1 starts it, the tour
// library's options, and the settings change that records its dismissal.
import { isShopBusinessType } from "@/lib/vocabulary/business-types";
import { isPathUnder, routePath } from "@/lib/shell/in-app-path";
import { isModuleEnabled } from "@/lib/access/module-catalog";

export type TourSide = "right" | "bottom";

export interface TourStep {
  id: string;
  /** A data-tour name, or a selector when it starts with "[" or ".". */
  target: string;
  title: string;
  body: string;
  side: TourSide;
}

export const TOUR_TEXTS = {
  progress: "{{current}} of {{total}}",
  next: "Next →",
  previous: "← Back",
  done: "Finish",
} as const;

export const TOUR_SETUP_PARAM = "setup";
export const TOUR_LANDING = "/dashboard?setup=1";
/** The tour waits this long after its page opens, so the frame has drawn its targets. */
export const TOUR_START_DELAY_MS = 600;
export const TOUR_POPOVER_CLASS = "org-guided-tour-popover";

const STEP_DASHBOARD: TourStep = {
  id: "dashboard",
  target: "nav-dashboard",
  title: "Start here — Dashboard",
  body: "Click Dashboard anytime to see today’s summary, quick actions, and setup reminders for this business.",
  side: "right",
};

/** Shop steps, each shown only while its module is on. */
const SHOP_MODULE_STEPS: ReadonlyArray<{ module: string; step: TourStep }> = [
  {
    module: "shop_sales",
    step: {
      id: "invoices",
      target: "nav-shop_sales",
      title: "Click Invoices — create bills",
      body: "Open Invoices from this menu to raise tax or retail bills, print receipts, and record payments.",
      side: "right",
    },
  },
  {
    module: "shop_inventory",
    step: {
      id: "inventory",
      target: "nav-shop_inventory",
      title: "Click Inventory — products & stock",
      body: "Manage products, barcodes, sizes, and stock levels here. Sales screens pull items from this catalog.",
      side: "right",
    },
  },
  {
    module: "shop_purchases",
    step: {
      id: "purchases",
      target: "nav-shop_purchases",
      title: "Click Purchases — stock inward",
      body: "Record supplier bills and inward stock. Purchases update inventory and can flow into Books.",
      side: "right",
    },
  },
  {
    module: "shop_udhaar",
    step: {
      id: "udhaar",
      target: "nav-shop_udhaar",
      title: "Click Udhaar — customer credit",
      body: "Track what customers owe, send reminders, and settle partial payments without losing history.",
      side: "right",
    },
  },
  {
    module: "staff",
    step: {
      id: "staff",
      target: "nav-staff",
      title: "Click Staff — team & attendance",
      body: "Add employees, mark daily attendance, and run payroll when you enable staff features.",
      side: "right",
    },
  },
];

const PROJECT_BODIES = {
  ARCHITECT: "Open a project to manage design stages, deliverables, and billing milestones.",
  other: "Open a project to track contract value, site progress, and expenses on each job.",
} as const;

const STEP_BOOKS: TourStep = {
  id: "books",
  target: "nav-accounts",
  title: "Click Books — accounting & GST",
  body: "Ledgers, GST registers, return prep, and exports live here when you are ready for statutory books.",
  side: "right",
};

const STEP_SEARCH: TourStep = {
  id: "search",
  target: "global-search",
  title: "Press here — quick search",
  body: "Search products, customers, invoices, and pages from anywhere. Keyboard shortcut works on desktop too.",
  side: "bottom",
};

const STEP_ORG_SWITCHER: TourStep = {
  id: "org-switcher",
  target: "org-switcher",
  title: "Switch organization here",
  body: "Running more than one business? Click your org name to switch — each organization has separate data. This tour runs once per org.",
  side: "bottom",
};

export interface TourStepsInput {
  businessType: string | null | undefined;
  enabledModules: Readonly<Record<string, unknown>> | null | undefined;
}

export function orgTourSteps({ businessType, enabledModules }: TourStepsInput): TourStep[] {
  const steps: TourStep[] = [STEP_DASHBOARD];
  if (isShopBusinessType(businessType)) {
    for (const { module, step } of SHOP_MODULE_STEPS) {
      if (isModuleEnabled(enabledModules, module)) steps.push(step);
    }
  }
  if (businessType === "CONTRACTOR" || businessType === "ARCHITECT") {
    steps.push({
      id: "projects",
      target: "nav-projects",
      title: "Click Projects — your jobs",
      body: businessType === "ARCHITECT" ? PROJECT_BODIES.ARCHITECT : PROJECT_BODIES.other,
      side: "right",
    });
  }
  if (isModuleEnabled(enabledModules, "accounts")) steps.push(STEP_BOOKS);
  steps.push(STEP_SEARCH, STEP_ORG_SWITCHER);
  return steps;
}

function tourDismissedAt(orgSettings: Readonly<Record<string, unknown>> | null | undefined): string | null {
  const onboarding = orgSettings?.onboarding;
  if (typeof onboarding !== "object" || onboarding === null) return null;
  const dismissedAt = (onboarding as Record<string, unknown>).tourDismissedAt;
  return typeof dismissedAt === "string" && dismissedAt !== "" ? dismissedAt : null;
}

export interface TourEligibilityInput {
  activeOrganizationId: string | null;
  businessType: string | null | undefined;
  role: string | null | undefined;
  orgSettings: Readonly<Record<string, unknown>> | null | undefined;
  stepCount: number;
}

export function isTourEligible(input: TourEligibilityInput): boolean {
  return (
    Boolean(input.activeOrganizationId) &&
    Boolean(input.businessType) &&
    input.role === "OWNER" &&
    tourDismissedAt(input.orgSettings) === null &&
    input.stepCount > 0
  );
}

export type TourTrigger = { kind: "none" } | { kind: "redirect"; target: string } | { kind: "start" };

/** What ?setup=1 asks on a page: start the tour here, or go to the dashboard first. */
export function tourTrigger(path: string, search: string): TourTrigger {
  if (new URLSearchParams(search).get(TOUR_SETUP_PARAM) !== "1") return { kind: "none" };
  const current = routePath(path);
  if (current === "/dashboard" || isPathUnder(current, "/cashier")) return { kind: "start" };
  return { kind: "redirect", target: TOUR_LANDING };
}

/** The query without the setup parameter ("" when nothing is left). */
export function searchWithoutSetup(search: string): string {
  const params = new URLSearchParams(search);
  params.delete(TOUR_SETUP_PARAM);
  const rest = params.toString();
  return rest === "" ? "" : `?${rest}`;
}

/** The element selector of a step's target. */
export function tourTargetSelector(target: string): string {
  if (target.startsWith("[") || target.startsWith(".")) return target;
  return `[data-tour="${target.replace(/["\\]/g, "\\$&")}"]`;
}

/** The organisation settings with the tour recorded as dismissed at `nowIso`. */
export function settingsWithTourDismissed(
  settings: Readonly<Record<string, unknown>> | null | undefined,
  nowIso: string,
): Record<string, unknown> {
  const base = settings ?? {};
  const onboarding = base.onboarding;
  const previous = typeof onboarding === "object" && onboarding !== null && !Array.isArray(onboarding) ? onboarding : {};
  return { ...base, onboarding: { ...previous, tourDismissedAt: nowIso } };
}

/** The tour library's options, hooks aside. */
export const TOUR_DRIVER_OPTIONS = {
  animate: true,
  smoothScroll: true,
  allowClose: true,
  overlayOpacity: 0.65,
  stagePadding: 8,
  stageRadius: 12,
  showProgress: true,
  progressText: TOUR_TEXTS.progress,
  nextBtnText: TOUR_TEXTS.next,
  prevBtnText: TOUR_TEXTS.previous,
  doneBtnText: TOUR_TEXTS.done,
  showButtons: ["next", "previous", "close"] as Array<"next" | "previous" | "close">,
  popoverClass: TOUR_POPOVER_CLASS,
} as const;
