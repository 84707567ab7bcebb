// The branches page: sharing presets, their one-line summary and the calls
// that save the sharing scopes and each branch's head.
import { apiFetch } from "@/lib/api/api-client";
import { branchSharingPreset, type BranchScope, type BranchScopes, type BranchSharingPreset } from "@/lib/shell/shop-branch";

export const BRANCH_SETTINGS_TEXTS = {
  loading: "Loading branches...",
  loadFailed: "Could not load branches",
  title: "Branches & sharing",
  intro: "Manage branches, share customers and udhaar, and combine inventory when stock is the same across locations.",
  ownerOnly: "Only the owner can edit branch settings.",
  gstTitle: "GST & books",
  gstLedger: "Books stay one ledger per organization",
  gstSplit: "Branches with a different GSTIN need a separate organization — books cannot split by branch.",
  sharingTitle: "Branch data sharing",
  sharingDescription: "Customers, inventory, and udhaar across branches.",
  sharingDialog: "Expenses are always per branch; offers are set per offer.",
  preset: "Preset",
  customChoice: "Custom mix…",
  customSummary: "Custom mix",
  customHint: "Adjust each scope below.",
  customers: "Customers",
  inventory: "Inventory",
  udhaar: "Udhaar",
  lockWarning: "Scope changes are locked once customers, inventory, or udhaar data exists.",
  saveScopes: "Save scope settings",
  saving: "Saving…",
  scopesFailed: "Could not save scope settings",
  listTitle: "Branches",
  listHint: "Deputy head per branch — shown in the branch switcher.",
  defaultBadge: "Default",
  none: "None",
  save: "Save",
  savingShort: "…",
  saved: "Saved",
  branchFailed: "Could not save branch settings",
} as const;

export type SharingPresetChoice = BranchSharingPreset | "custom";

export const BRANCH_PRESET_CHOICES: ReadonlyArray<{ value: BranchSharingPreset; title: string; description: string }> = [
  { value: "independent", title: "Independent stores", description: "Separate customers, inventory views, and udhaar per branch." },
  { value: "one_shop", title: "One shop, multiple counters", description: "Shared customers and udhaar; stock still per branch." },
  { value: "hq_warehouse", title: "HQ + branches", description: "Shared customers and udhaar; suited for central oversight." },
];

export const SCOPE_LABELS: Readonly<Record<keyof BranchScopes, Readonly<Record<BranchScope, string>>>> = {
  customers: { SHARED: "Shared", ISOLATED: "Per branch" },
  inventory: { SHARED: "Combined", ISOLATED: "Separate" },
  udhaar: { SHARED: "Shared", ISOLATED: "Per branch" },
};

export interface SharingForm extends BranchScopes {
  preset: SharingPresetChoice;
}

export function presetSummary(preset: SharingPresetChoice): string {
  return BRANCH_PRESET_CHOICES.find((choice) => choice.value === preset)?.title ?? BRANCH_SETTINGS_TEXTS.customSummary;
}

export function presetDescription(preset: SharingPresetChoice): string {
  return BRANCH_PRESET_CHOICES.find((choice) => choice.value === preset)?.description ?? BRANCH_SETTINGS_TEXTS.customHint;
}

/** Choosing a preset sets its three scopes; "custom" keeps the scopes as they are. */
export function choosePreset(form: SharingForm, preset: SharingPresetChoice): SharingForm {
  return preset === "custom" ? { ...form, preset } : { preset, ...branchSharingPreset(preset) };
}

/** Changing one scope by hand makes the mix a custom one. */
export function changeScope(form: SharingForm, scope: keyof BranchScopes, value: BranchScope): SharingForm {
  return { ...form, [scope]: value, preset: "custom" };
}

export function sharingFormOf(settings: { preset: string; customers: BranchScope; inventory: BranchScope; udhaar: BranchScope }): SharingForm {
  const known = BRANCH_PRESET_CHOICES.some((choice) => choice.value === settings.preset);
  return { preset: known ? (settings.preset as BranchSharingPreset) : "custom", customers: settings.customers, inventory: settings.inventory, udhaar: settings.udhaar };
}

export interface BranchRow {
  id: string;
  code: string;
  name?: string | null;
  isDefault: boolean;
  headStaffId?: string | null;
}

export interface ActiveStaff {
  id: string;
  name: string;
  roleTitle?: string | null;
}

export function fetchBranchRows(): Promise<{ branches: BranchRow[] }> {
  return apiFetch<{ branches: BranchRow[] }>("/api/v1/shop/branches");
}

export function fetchActiveStaff(): Promise<ActiveStaff[]> {
  return apiFetch<ActiveStaff[]>("/api/v1/staff?status=ACTIVE");
}

export function saveSharing(form: SharingForm): Promise<unknown> {
  return apiFetch("/api/v1/shop/branches/settings", {
    method: "PATCH",
    body: JSON.stringify({ preset: form.preset, customers: form.customers, inventory: form.inventory, udhaar: form.udhaar }),
  });
}

export function saveBranchHead(branchId: string, headStaffId: string): Promise<unknown> {
  const trimmed = headStaffId.trim();
  return apiFetch(`/api/v1/shop/branches/${encodeURIComponent(branchId)}`, {
    method: "PATCH",
    body: JSON.stringify({ headStaffId: trimmed === "" ? null : trimmed }),
  });
}

/** The organisation's GSTIN from its invoice settings, when one is set. */
export function organizationGstin(settings: unknown): string | null {
  const shop = (settings as { shop?: { taxInvoice?: { gstin?: unknown } } } | null)?.shop;
  const gstin = shop?.taxInvoice?.gstin;
  return typeof gstin === "string" && gstin.trim() !== "" ? gstin.trim() : null;
}
