// The business profile form: its values read from the organisation record,
// the dirty check, the checks before a save and the PATCH bodies.
import { normalizeEnabledModules, normalizeModuleFlags, type ModuleFlags } from "@/lib/access/module-catalog";
import { staffBadgeFieldsFromSettings, type StaffBadgeFields } from "@/lib/printing/staff-card";
import { businessTypesOf, customBusinessTypeOf } from "@/lib/settings/shop-settings";
import {
  readAttendanceDurationRules,
  readAttendanceGeofence,
  readAttendancePhotoGeo,
  readAttendanceShiftRules,
  readUnmarkedDayPolicy,
  type AttendanceDurationRules,
  type AttendanceGeofence,
  type AttendancePhotoGeo,
  type AttendanceShiftRules,
  type UnmarkedDayPolicy,
} from "@/lib/staff/attendance-rules";
import { isShopSector } from "@/lib/vocabulary/shop-sectors";

export const ORGANIZATION_SETTINGS_TEXTS = {
  loading: "Loading organization...",
  loadFailed: "Failed to load organization",
  ownerOnly: "Only the owner can edit business settings.",
  intro: "Set name and type here. Use Configure on each row for trade, features, and more — then Save.",
  nameRequired: "Please fill in organization name",
  sectorRequired: "Select at least one business type",
  customTypeRequired: "Tell us what your custom business type is",
  completionDaysMin: "Default completion days must be at least 1",
  completionDaysMax: "Default completion days must be at most 3650",
  saved: "Organization updated",
  saveFailed: "Failed to update organization",
  brandSaved: "Brand name saved for small labels",
  brandSaveFailed: "Could not save brand name",
  logoTooLarge: "Logo must be under 200 KB",
  logoWrongType: "Logo must be a PNG, JPEG, WebP or SVG image",
  geofenceIncomplete: "Enter both latitude and longitude for the attendance location, or clear both",
} as const;

export const DEFAULT_COMPLETION_DAYS = 30;
export const MAX_COMPLETION_DAYS = 3650;
export const MAX_LOGO_BYTES = 200_000;
export const MAX_SIDEBAR_NAME_LENGTH = 80;
export const MAX_CUSTOM_BUSINESS_TYPE_LENGTH = 120;
/** The industry a wholesale business without one is stored with. */
export const WHOLESALE_FALLBACK_SECTOR = "AUTOMOTIVE";

/** Image types a logo may have; anything else could carry script or not draw at all. */
export const LOGO_MIME_TYPES: readonly string[] = ["image/png", "image/jpeg", "image/webp", "image/svg+xml"];

export interface DeliverySettings {
  courierTrackingEnabled: boolean;
  deliveryServices: string[];
  courierServices: string[];
  orderSources: string[];
}

/** The coordinates as typed; blank means no fence. */
export interface GeofenceDraft {
  latitude: string;
  longitude: string;
  radiusMeters: number;
  required: boolean;
}

export interface OrganizationForm {
  name: string;
  businessType: string;
  businessTypes: string[];
  customBusinessType: string;
  enableStaff: boolean;
  moduleToggles: ModuleFlags;
  unmarkedPolicy: UnmarkedDayPolicy;
  defaultCompletionDays: string;
  brandName: string;
  logoUrl: string | null;
  sidebarDisplayName: string;
  sidebarBrandingEnabled: boolean;
  staffBarcodeLabel: StaffBadgeFields;
  attendancePhotoGeo: AttendancePhotoGeo;
  attendanceGeofence: GeofenceDraft;
  attendanceShiftRules: AttendanceShiftRules;
  attendanceDurationRules: AttendanceDurationRules;
  deliverySettings: DeliverySettings;
}

/** The organisation record of GET /api/v1/organizations, as far as the form reads it. */
export interface OrganizationRecord {
  id: string;
  name: string;
  businessType?: string | null;
  shopSector?: string | null;
  enableStaff?: boolean | null;
  defaultCompletionDays?: number | null;
  timezone?: string | null;
  scheduledDeletionAt?: string | null;
  settings?: Record<string, unknown> | null;
  enabledModules?: Record<string, boolean> | null;
}

function recordOf(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Trimmed, blanks dropped, repeats (ignoring case) dropped, the first form kept. */
export function cleanPresetList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const entry of value) {
    if (typeof entry !== "string") continue;
    const trimmed = entry.trim();
    const key = trimmed.toLowerCase();
    if (trimmed === "" || seen.has(key)) continue;
    seen.add(key);
    kept.push(trimmed);
  }
  return kept;
}

export function deliverySettingsOf(settings: unknown): DeliverySettings {
  const stored = recordOf(recordOf(settings).deliveries);
  return {
    courierTrackingEnabled: stored.courierTrackingEnabled === true,
    deliveryServices: cleanPresetList(stored.deliveryServices),
    courierServices: cleanPresetList(stored.courierServices),
    orderSources: cleanPresetList(stored.orderSources),
  };
}

function geofenceDraftOf(fence: AttendanceGeofence | null): GeofenceDraft {
  if (!fence) return { latitude: "", longitude: "", radiusMeters: 200, required: false };
  return { latitude: String(fence.latitude), longitude: String(fence.longitude), radiusMeters: fence.radiusMeters, required: fence.required };
}

function finiteOf(text: string): number | null {
  if (text.trim() === "") return null;
  const number = Number(text.trim());
  return Number.isFinite(number) ? number : null;
}

/** The fence to store: only when both coordinates were stored or typed, never one invented at 0 / 0. */
export function geofenceFromDraft(draft: GeofenceDraft): AttendanceGeofence | null {
  const latitude = finiteOf(draft.latitude);
  const longitude = finiteOf(draft.longitude);
  if (latitude === null || longitude === null) return null;
  return { latitude, longitude, radiusMeters: draft.radiusMeters, required: draft.required };
}

export function organizationFormOf(record: OrganizationRecord): OrganizationForm {
  const settings = recordOf(record.settings);
  const shop = recordOf(settings.shop);
  const businessType = record.businessType || "CONTRACTOR";
  const enableStaff = record.enableStaff === true;
  const sectors = businessTypesOf(settings, record.shopSector ?? null).filter((sector) => isShopSector(sector));
  return {
    name: record.name ?? "",
    businessType,
    businessTypes: sectors,
    customBusinessType: customBusinessTypeOf(settings) ?? "",
    enableStaff,
    moduleToggles: normalizeModuleFlags(settings.modules, enableStaff),
    unmarkedPolicy: readUnmarkedDayPolicy(settings),
    defaultCompletionDays: String(record.defaultCompletionDays ?? DEFAULT_COMPLETION_DAYS),
    brandName: textOf(shop.brandName),
    logoUrl: typeof shop.logoUrl === "string" && shop.logoUrl.trim() !== "" ? shop.logoUrl : null,
    sidebarDisplayName: textOf(shop.sidebarDisplayName),
    sidebarBrandingEnabled: shop.sidebarBrandingEnabled !== false,
    staffBarcodeLabel: staffBadgeFieldsFromSettings(settings),
    attendancePhotoGeo: readAttendancePhotoGeo(settings),
    attendanceGeofence: geofenceDraftOf(readAttendanceGeofence(settings)),
    attendanceShiftRules: readAttendanceShiftRules(settings),
    attendanceDurationRules: readAttendanceDurationRules(settings),
    deliverySettings: deliverySettingsOf(settings),
  };
}

/** JSON with object keys sorted, so two equal forms compare equal whatever order their keys were set in. */
export function stableSnapshot(value: unknown): string {
  const sortKeys = (entry: unknown): unknown => {
    if (Array.isArray(entry)) return entry.map(sortKeys);
    if (typeof entry !== "object" || entry === null) return entry;
    return Object.fromEntries(
      Object.keys(entry as Record<string, unknown>)
        .sort()
        .map((key) => [key, sortKeys((entry as Record<string, unknown>)[key])]),
    );
  };
  return JSON.stringify(sortKeys(value));
}

export function isOrganizationFormDirty(current: OrganizationForm, baseline: OrganizationForm | null): boolean {
  return baseline !== null && stableSnapshot(current) !== stableSnapshot(baseline);
}

/** Whether the staff module counts as on: its toggle, else the staff switch. */
export function staffModuleOn(form: Pick<OrganizationForm, "moduleToggles" | "enableStaff">): boolean {
  return form.moduleToggles.staff ?? form.enableStaff;
}

export type SaveCheck = { ok: true; body: Record<string, unknown> } | { ok: false; warning: string };

function trimmedOrOmitted(value: string): string | undefined {
  const trimmed = value.trim();
  return trimmed === "" ? undefined : trimmed;
}

/**
 * The checks before a save and the PATCH body; a refusal is shown as a warning
 * and nothing is sent. `savedName` is the business name as last saved: a brand
 * name that was the business's own name follows a rename, so the sidebar
 * (which shows the brand before the business name) is renamed with the top bar.
 */
export function buildOrganizationPatch(form: OrganizationForm, savedName: string | null = null): SaveCheck {
  const T = ORGANIZATION_SETTINGS_TEXTS;
  if (form.name.trim() === "") return { ok: false, warning: T.nameRequired };
  const shopkeeper = form.businessType === "SHOPKEEPER";
  const wholesale = form.businessType === "WHOLESALE";
  const otherEnabled = form.businessTypes.includes("OTHER");
  if (shopkeeper && form.businessTypes.length === 0) return { ok: false, warning: T.sectorRequired };
  if (shopkeeper && otherEnabled && form.customBusinessType.trim() === "") return { ok: false, warning: T.customTypeRequired };
  const days = form.defaultCompletionDays.trim() === "" ? Number.NaN : Number(form.defaultCompletionDays);
  if (!Number.isFinite(days) || days < 1) return { ok: false, warning: T.completionDaysMin };
  if (days > MAX_COMPLETION_DAYS) return { ok: false, warning: T.completionDaysMax };
  const fenceDraft = form.attendanceGeofence;
  const fence = geofenceFromDraft(fenceDraft);
  // One coordinate alone would be dropped silently; say so instead.
  if (!fence && (fenceDraft.latitude.trim() !== "" || fenceDraft.longitude.trim() !== "")) return { ok: false, warning: T.geofenceIncomplete };

  const settings: Record<string, unknown> = {
    modules: normalizeEnabledModules(form.moduleToggles, form.enableStaff),
    unmarkedDayPolicy: form.unmarkedPolicy,
    staffBarcodeLabel: form.staffBarcodeLabel,
    attendancePhotoGeo: form.attendancePhotoGeo,
    attendanceShiftRules: form.attendanceShiftRules,
    attendanceDurationRules: form.attendanceDurationRules,
    deliveries: {
      courierTrackingEnabled: form.deliverySettings.courierTrackingEnabled,
      deliveryServices: cleanPresetList(form.deliverySettings.deliveryServices),
      courierServices: cleanPresetList(form.deliverySettings.courierServices),
      orderSources: cleanPresetList(form.deliverySettings.orderSources),
    },
  };
  if (fence) settings.attendanceGeofence = fence;

  const body: Record<string, unknown> = {
    name: form.name.trim(),
    businessType: form.businessType,
    defaultCompletionDays: Math.floor(days),
  };
  if (shopkeeper || wholesale) {
    body.shopBusinessTypes = wholesale && form.businessTypes.length === 0 ? [WHOLESALE_FALLBACK_SECTOR] : [...form.businessTypes];
    body.shopCustomBusinessType = otherEnabled && form.customBusinessType.trim() !== "" ? form.customBusinessType.trim() : null;
    const shop: Record<string, unknown> = {
      logoUrl: form.logoUrl,
      sidebarBrandingEnabled: form.sidebarBrandingEnabled,
    };
    const followsName = savedName !== null && form.brandName.trim() === savedName.trim() && form.name.trim() !== savedName.trim();
    const brandName = followsName ? form.name.trim() : trimmedOrOmitted(form.brandName);
    if (brandName !== undefined) shop.brandName = brandName;
    const sidebarDisplayName = trimmedOrOmitted(form.sidebarDisplayName);
    if (sidebarDisplayName !== undefined) shop.sidebarDisplayName = sidebarDisplayName;
    settings.shop = shop;
  } else {
    body.shopSector = null;
  }
  body.settings = settings;
  return { ok: true, body };
}

/** The body that saves only the small-label brand. */
export function brandNamePatch(brandName: string): Record<string, unknown> {
  const trimmed = trimmedOrOmitted(brandName);
  return { settings: { shop: trimmed === undefined ? {} : { brandName: trimmed } } };
}

export type LogoCheck = { ok: true } | { ok: false; message: string };

/** Only small raster or SVG images are taken as logos. */
export function checkLogoFile(file: { size: number; type: string }): LogoCheck {
  if (!LOGO_MIME_TYPES.includes(file.type)) return { ok: false, message: ORGANIZATION_SETTINGS_TEXTS.logoWrongType };
  if (file.size > MAX_LOGO_BYTES) return { ok: false, message: ORGANIZATION_SETTINGS_TEXTS.logoTooLarge };
  return { ok: true };
}

/** Turns one sector on or off; the last enabled sector cannot be switched off. */
export function toggleSector(sectors: readonly string[], sector: string, on: boolean): string[] {
  if (on) return sectors.includes(sector) ? [...sectors] : [...sectors, sector];
  if (sectors.length <= 1 && sectors.includes(sector)) return [...sectors];
  return sectors.filter((entry) => entry !== sector);
}

// ---------------------------------------------------------------------------
// The Configure rows' one-line summaries

export const ORGANIZATION_ROW_TEXTS = {
  basics: "Business basics",
  businessName: "Business name",
  businessType: "Business type",
  typeChangeWarning: "Changing business type resets your setup checklist. Save to apply.",
  sectorTitle: "Shop trade / sector",
  sectorDescription: "Turn sectors on for your shop. First enabled sector is primary.",
  sectorDialog: "Enable every sector that applies. At least one must stay on.",
  primarySector: "Primary sector",
  customType: "Custom business type",
  customTypePlaceholder: "e.g. Mobile Repair & Accessories",
  noneSelected: "None selected",
  industryTitle: "Wholesale industry",
  industryDescription: "Controls product categories (spare parts, helmets, body panels — not clothing).",
  industryDialog: "Pick the closest match for your catalog.",
  brandingTitle: "App sidebar branding",
  brandingDescription: "Logo and name shown in the left menu.",
  brandingDialogTitle: "Sidebar branding",
  brandingDialog: "See the live sidebar preview while you edit name and logo.",
  brandingOff: "Sidebar branding off",
  useBrand: "Use my brand in sidebar",
  useBrandHint: "Turn off to keep the default Vantrel sidebar for this organization.",
  sidebarName: "Sidebar display name",
  sidebarNamePlaceholder: "Your shop name",
  sidebarNameHint: "Leave blank to use organization name. Small label text uses a separate brand name in Shop label printing.",
  logo: "Shop logo",
  logoHint: "Used in the sidebar and on full-size barcode labels.",
  removeLogo: "Remove",
  preview: "Sidebar preview",
  previewCaption: "How your shop name and logo appear in the left menu.",
  previewDefault: "Default app branding when custom sidebar is off.",
  previewFallbackName: "Your shop",
  previewEntries: ["Home", "Bills", "Stock"],
  featuresTitle: "Features (modules)",
  featuresDescription: "Choose what appears in your menu — Bills, Stock, Staff, etc.",
  featuresDialogTitle: "Features & modules",
  featuresDialog: "Turn modules on or off for this business.",
  noModules: "No modules enabled",
  courierTracking: "Courier / shipment tracking",
  courierTrackingHint: "Spreadsheet-style fields for garment and courier deliveries — tracking ID, dispatch date, CSV export, and more.",
  deliveriesNote: "Add delivery, courier, and order-source presets on the Deliveries page (Settings).",
  defaultsTitle: "Defaults & staff",
  defaultsDescription: "Salary rules and staff attendance options.",
  unmarkedDays: "Unmarked days",
  completionDays: "Completion days",
  staffBarcodesTitle: "Staff attendance barcodes",
  staffBarcodesHint: "Choose what appears on printed barcode labels for your team.",
  staffBarcodesFooter: "Generate and print barcodes from Staff → People.",
  staffOffHint: "Turn on Staff under Features to configure barcode labels and attendance.",
  labelsTitle: "Labels & bills",
  labelsDescription: "Small price labels and invoice print settings.",
  brandName: "Brand name (small labels)",
  brandNamePlaceholder: "Your brand",
  brandNameHint: "Optional shorthand for tiny labels. Full labels use the shop logo from sidebar branding.",
  saveBrand: "Save brand name",
  saving: "Saving…",
  invoiceSettingsHint: "GSTIN, footer, and print layout live in invoice settings.",
  openInvoiceSettings: "Open invoice & printing settings",
  cancel: "Cancel",
  save: "Save changes",
  savingFooter: "Saving...",
} as const;

export const UNMARKED_POLICY_LABELS: Readonly<Record<UnmarkedDayPolicy, string>> = {
  EXCLUDED: "Working (full month for monthly salary)",
  PRESENT: "Present",
  ABSENT: "Absent",
};

const UNMARKED_POLICY_SHORT: Readonly<Record<UnmarkedDayPolicy, string>> = { EXCLUDED: "Working", PRESENT: "Present", ABSENT: "Absent" };

export const STAFF_BADGE_FIELD_LABELS: ReadonlyArray<readonly [keyof StaffBadgeFields, string]> = [
  ["showName", "Staff name"],
  ["showRole", "Role / job title"],
  ["showPhone", "Phone number"],
  ["showEmail", "Email address"],
  ["showOrgName", "Organization name"],
];

export function sectorSummary(labels: readonly string[]): string {
  return labels.length > 0 ? labels.join(" · ") : ORGANIZATION_ROW_TEXTS.noneSelected;
}

export function sidebarSummary(form: Pick<OrganizationForm, "sidebarBrandingEnabled" | "sidebarDisplayName" | "name" | "logoUrl">): string {
  if (!form.sidebarBrandingEnabled) return ORGANIZATION_ROW_TEXTS.brandingOff;
  const name = form.sidebarDisplayName.trim() || form.name.trim();
  return `Sidebar: ${name}${form.logoUrl ? " · Logo set" : ""}`;
}

export function featuresSummary(onLabels: readonly string[]): string {
  return onLabels.length > 0 ? onLabels.join(" · ") : ORGANIZATION_ROW_TEXTS.noModules;
}

export function defaultsSummary(form: Pick<OrganizationForm, "unmarkedPolicy" | "defaultCompletionDays" | "attendanceShiftRules">, staffOn: boolean): string {
  const parts = [`Unmarked days: ${UNMARKED_POLICY_SHORT[form.unmarkedPolicy]}`, `Completion: ${form.defaultCompletionDays.trim()} days`];
  if (staffOn) parts.push("Staff label & attendance configured");
  const shift = form.attendanceShiftRules;
  if (shift.enabled) parts.push(`Shift ${shift.shiftStartTime} +${shift.gracePeriodMinutes}m grace`);
  return parts.join(" · ");
}

export function labelsSummary(brandName: string, businessName: string): string {
  return `Label brand: ${brandName.trim() || businessName.trim() || "—"}`;
}
