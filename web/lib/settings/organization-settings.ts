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

/** The checks before a save and the PATCH body; a refusal is shown as a warning and nothing is sent. */
export function buildOrganizationPatch(form: OrganizationForm): SaveCheck {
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
    const brandName = trimmedOrOmitted(form.brandName);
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
