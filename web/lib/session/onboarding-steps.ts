// The onboarding wizard that creates a user's first organisation: its five
// steps, what each step checks, and the request it ends in. Plain functions
// of the draft the page holds.
import type { BusinessType } from "../vocabulary/business-types";
import { availableBusinessTypes, isWholesaleEdition } from "../vocabulary/edition";
import { INPUT_LIMITS } from "../vocabulary/input-limits";
import {
  availableModules,
  isHiddenNavModule,
  normalizeEnabledModules,
  resolveEnabledModules,
  type ModuleDefinition,
} from "../access/module-catalog";
import type { OrganizationCreateRequest } from "../contract/server-contract";
import { offeredShopSectors } from "../vocabulary/shop-sectors";
import { normalizeGstin, validateGstin, validateOrgName } from "../vocabulary/validation";

export const ONBOARDING_STEPS = [
  { number: 1, key: "basics" },
  { number: 2, key: "profile" },
  { number: 3, key: "features" },
  { number: 4, key: "defaults" },
  { number: 5, key: "review" },
] as const;

export type OnboardingStepKey = (typeof ONBOARDING_STEPS)[number]["key"];
export type OnboardingStepNumber = (typeof ONBOARDING_STEPS)[number]["number"];

export const FIRST_STEP: OnboardingStepNumber = 1;
export const LAST_STEP: OnboardingStepNumber = 5;

export const ONBOARDING_PATHS = {
  create: "/api/v1/organizations",
  afterCreate: "/dashboard?setup=1",
  dashboard: "/dashboard",
  warehouseJoin: "/warehouse/join",
} as const;

export const ONBOARDING_TEXTS = {
  otherIndustryRequired: "Tell us what your industry is",
  otherBusinessTypeRequired: "Tell us what your custom business type is",
  industryRequired: "Select your wholesale industry",
  businessTypesRequired: "Select at least one business type",
  gstAnswerRequired: "Tell us whether you are GST registered",
  gstinRequired: "Enter your 15-character GSTIN",
  completionDaysInvalid: "Default completion days must be at least 1",
  createFailed: "Failed to create organization",
} as const;

export const DEFAULT_BUSINESS_TYPE: BusinessType = "WHOLESALE";
export const DEFAULT_WHOLESALE_INDUSTRY = "AUTOMOTIVE";
export const DEFAULT_ONBOARDING_TIMEZONE = "Asia/Kolkata";
export const DEFAULT_COMPLETION_DAYS = 30;
export const OTHER_SECTOR = "OTHER";

/** The time zones offered, each with the words shown for it. */
export const TIMEZONE_CHOICES: ReadonlyArray<{ value: string; label: string }> = [
  { value: "Asia/Kolkata", label: "India (IST, UTC+05:30)" },
  { value: "Asia/Kathmandu", label: "Nepal (UTC+05:45)" },
  { value: "Asia/Dhaka", label: "Bangladesh (UTC+06:00)" },
  { value: "Asia/Colombo", label: "Sri Lanka (UTC+05:30)" },
  { value: "Asia/Dubai", label: "United Arab Emirates (UTC+04:00)" },
  { value: "Asia/Riyadh", label: "Saudi Arabia (UTC+03:00)" },
  { value: "Asia/Singapore", label: "Singapore (UTC+08:00)" },
  { value: "Europe/London", label: "United Kingdom (London)" },
  { value: "Europe/Berlin", label: "Central Europe (Berlin)" },
  { value: "America/New_York", label: "US Eastern (New York)" },
  { value: "America/Los_Angeles", label: "US Pacific (Los Angeles)" },
  { value: "Australia/Sydney", label: "Australia Eastern (Sydney)" },
];

export interface OnboardingDraft {
  name: string;
  businessType: BusinessType;
  /** The wholesale industry (one) or the shop's business types (several); OTHER asks for a text. */
  sectors: string[];
  customBusinessType: string;
  /** null until the user answers. */
  gstRegistered: boolean | null;
  gstin: string;
  brandName: string;
  enableStaff: boolean;
  /** The module switches offered on the features step. */
  modules: Record<string, boolean>;
  timezone: string;
  /** As typed; the service edition only. */
  defaultCompletionDays: string;
}

export type OnboardingField =
  | "name"
  | "sectors"
  | "customBusinessType"
  | "gstRegistered"
  | "gstin"
  | "defaultCompletionDays";

export type StepProblems = Partial<Record<OnboardingField, string>>;

function isWholesaleType(businessType: BusinessType): boolean {
  return businessType === "WHOLESALE";
}

/** The switches of the features step: the type's modules, without staff (its own switch) and the hidden ones. */
export function offeredModules(businessType: BusinessType, sector: string | null): ModuleDefinition[] {
  return availableModules(businessType, sector).filter((def) => def.key !== "staff" && !isHiddenNavModule(def.key));
}

function moduleDefaults(businessType: BusinessType, sector: string | null): { modules: Record<string, boolean>; staff: boolean } {
  const resolved = resolveEnabledModules({ businessType, shopSector: sector, settings: {} });
  const modules = Object.fromEntries(offeredModules(businessType, sector).map((def) => [def.key, resolved[def.key] ?? false]));
  return { modules, staff: resolved.staff ?? false };
}

export function initialDraft(businessType: BusinessType = availableBusinessTypes()[0] ?? DEFAULT_BUSINESS_TYPE): OnboardingDraft {
  const sectors = isWholesaleType(businessType) ? [DEFAULT_WHOLESALE_INDUSTRY] : [];
  const defaults = moduleDefaults(businessType, sectors[0] ?? null);
  return {
    name: "",
    businessType,
    sectors,
    customBusinessType: "",
    gstRegistered: null,
    gstin: "",
    brandName: "",
    enableStaff: defaults.staff,
    modules: defaults.modules,
    timezone: DEFAULT_ONBOARDING_TIMEZONE,
    defaultCompletionDays: String(DEFAULT_COMPLETION_DAYS),
  };
}

/** The sectors a business of the type picks from. */
export function sectorChoices(): readonly string[] {
  return offeredShopSectors;
}

/** A wholesale organisation has one industry; a shop may tick several types. */
export function toggleSector(draft: OnboardingDraft, sector: string): OnboardingDraft {
  if (isWholesaleType(draft.businessType)) return { ...draft, sectors: [sector] };
  const sectors = draft.sectors.includes(sector) ? draft.sectors.filter((entry) => entry !== sector) : [...draft.sectors, sector];
  return { ...draft, sectors };
}

/** A new business type starts over from its own defaults for sectors and modules. */
export function changeBusinessType(draft: OnboardingDraft, businessType: BusinessType): OnboardingDraft {
  if (businessType === draft.businessType) return draft;
  const fresh = initialDraft(businessType);
  return { ...draft, businessType, sectors: fresh.sectors, customBusinessType: "", modules: fresh.modules, enableStaff: fresh.enableStaff };
}

function parsedCompletionDays(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const days = Number.parseInt(trimmed, 10);
  return days >= 1 ? days : null;
}

function basicsProblems(draft: OnboardingDraft): StepProblems {
  const problems: StepProblems = {};
  const nameProblem = validateOrgName(draft.name);
  if (nameProblem) problems.name = nameProblem;
  const wholesale = isWholesaleType(draft.businessType);
  if (draft.sectors.length === 0) {
    problems.sectors = wholesale ? ONBOARDING_TEXTS.industryRequired : ONBOARDING_TEXTS.businessTypesRequired;
  } else if (draft.sectors.includes(OTHER_SECTOR) && draft.customBusinessType.trim() === "") {
    problems.customBusinessType = wholesale ? ONBOARDING_TEXTS.otherIndustryRequired : ONBOARDING_TEXTS.otherBusinessTypeRequired;
  }
  return problems;
}

function profileProblems(draft: OnboardingDraft): StepProblems {
  if (draft.gstRegistered === null) return { gstRegistered: ONBOARDING_TEXTS.gstAnswerRequired };
  if (!draft.gstRegistered) return {};
  const gstin = normalizeGstin(draft.gstin);
  if (gstin === "") return { gstin: ONBOARDING_TEXTS.gstinRequired };
  const problem = validateGstin(gstin);
  return problem ? { gstin: problem } : {};
}

function defaultsProblems(draft: OnboardingDraft, serviceEdition: boolean): StepProblems {
  if (!serviceEdition || parsedCompletionDays(draft.defaultCompletionDays) !== null) return {};
  return { defaultCompletionDays: ONBOARDING_TEXTS.completionDaysInvalid };
}

/** What stands in the way of leaving the step; empty when nothing does. */
export function stepProblems(
  step: OnboardingStepNumber,
  draft: OnboardingDraft,
  serviceEdition: boolean = !isWholesaleEdition(),
): StepProblems {
  switch (step) {
    case 1:
      return basicsProblems(draft);
    case 2:
      return profileProblems(draft);
    case 4:
      return defaultsProblems(draft, serviceEdition);
    default:
      return {};
  }
}

export function hasProblems(problems: StepProblems): boolean {
  return Object.keys(problems).length > 0;
}

/** The first step that is not complete, for a create from the review step (or an address that skipped ahead). */
export function firstIncompleteStep(draft: OnboardingDraft, serviceEdition: boolean = !isWholesaleEdition()): OnboardingStepNumber | null {
  for (const { number } of ONBOARDING_STEPS) {
    if (hasProblems(stepProblems(number, draft, serviceEdition))) return number;
  }
  return null;
}

/** The query's step (1 to 5); anything else is the first. */
export function stepFromQuery(value: string | null): OnboardingStepNumber {
  const step = Number.parseInt(value ?? "", 10);
  return Number.isInteger(step) && step >= FIRST_STEP && step <= LAST_STEP ? (step as OnboardingStepNumber) : FIRST_STEP;
}

export interface OnboardingEntry {
  hasOrganizations: boolean;
  /** new=1: another organisation on purpose. */
  isNew: boolean;
  warehouseAppMode: boolean;
}

/** Where the page sends a user who should not be here; null to stay. */
export function onboardingRedirect({ hasOrganizations, isNew, warehouseAppMode }: OnboardingEntry): string | null {
  if (hasOrganizations && !isNew) return ONBOARDING_PATHS.dashboard;
  if (!hasOrganizations && warehouseAppMode) return ONBOARDING_PATHS.warehouseJoin;
  return null;
}

/** The request that creates the organisation. */
export function createOrganizationBody(draft: OnboardingDraft, serviceEdition: boolean = !isWholesaleEdition()): OrganizationCreateRequest {
  const sectors = [...new Set(draft.sectors)];
  const custom = draft.customBusinessType.trim().slice(0, INPUT_LIMITS.CUSTOM_BUSINESS_TYPE_MAX);
  const shop: OrganizationCreateRequest["settings"]["shop"] = {
    taxInvoice: draft.gstRegistered
      ? { gstin: normalizeGstin(draft.gstin), gstRegistrationType: "regular" }
      : { gstRegistrationType: "unregistered" },
  };
  const brandName = draft.brandName.trim();
  if (brandName !== "") shop.brandName = brandName;
  const isShop = !isWholesaleType(draft.businessType);
  const body: OrganizationCreateRequest = {
    name: draft.name.trim(),
    businessType: draft.businessType,
    shopSector: sectors[0] ?? null,
    shopBusinessTypes: sectors,
    shopCustomBusinessType: sectors.includes(OTHER_SECTOR) && custom !== "" ? custom : null,
    timezone: draft.timezone || DEFAULT_ONBOARDING_TIMEZONE,
    defaultCompletionDays: (serviceEdition ? parsedCompletionDays(draft.defaultCompletionDays) : null) ?? DEFAULT_COMPLETION_DAYS,
    settings: {
      modules: normalizeEnabledModules({ ...draft.modules, staff: draft.enableStaff }, draft.enableStaff),
      shop,
    },
  };
  if (isShop) body.enableStaff = draft.enableStaff;
  return body;
}
