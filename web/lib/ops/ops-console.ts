// The platform administrators' console: names, navigation, module groups and
// the pure decisions of its pages.
import { moduleLabel, resolveEnabledModules } from "@/lib/access/module-catalog";
import { formatStorageBytes } from "@/lib/offline/sync/sync-store";
import { PRODUCT_NAME } from "@/lib/vocabulary/brand";

export const OPS_CONSOLE_NAME = `${PRODUCT_NAME} Ops`;
export const DESKTOP_INSTALLER_NAME = `${PRODUCT_NAME}-Setup.exe`;
export const ANDROID_APK_NAME = `${PRODUCT_NAME}.apk`;

/**
 * Download addresses are build settings. Without them the console offers no
 * download buttons: the built-in pages carry no /downloads/ files to link to.
 */
export const NATIVE_DOWNLOADS = {
  windows: process.env.NEXT_PUBLIC_DESKTOP_DOWNLOAD_URL || null,
  android: process.env.NEXT_PUBLIC_ANDROID_DOWNLOAD_URL || null,
} as const;

export const OPS_TEXTS = {
  platformAdmin: `${PRODUCT_NAME} · platform admin`,
  publicHome: "Public home & downloads",
  backToApp: `← ${PRODUCT_NAME}`,
  navSheet: "Ops navigation",
  founderBadge: "Orvane founder",
  searchPlaceholder: "Search orgs, owner email…",
  app: "App",
  loadingOverview: "Loading Ops…",
  overviewDescription: `Founder console for ${PRODUCT_NAME} tenants, plans, native app releases, and access.`,
  publicHomeAction: "Public home",
  organizations: "Organizations",
  users: "Users",
  quickLinks: "Quick links",
  downloadsTitle: "Native app downloads",
  downloadsIntro: "Same files as the public home page — share links with customers or verify release artifacts.",
  downloadsCard: "Windows installer and Android APK",
  windows: "Windows",
  android: "Android",
  orgSearch: "Search name, slug, owner…",
  search: "Search",
  loadingOrgs: "Loading organizations…",
  tenants: (total: number) => `${total} tenants`,
  filter: "Filter this page…",
  colOrganization: "Organization",
  colOwner: "Owner",
  colType: "Type",
  userSearch: "Search name, email, org…",
  loadingUsers: "Loading users…",
  memberships: (total: number) => `${total} memberships`,
  colUser: "User",
  colRole: "Role",
  loadingOrg: "Loading organization…",
  orgFailed: "Could not load this organization.",
  tenantLine: (type: string) => `${PRODUCT_NAME} tenant · ${type}`,
  allOrgs: "All orgs",
  usageServer: "Organization data on server (estimate)",
  refreshQueued: "Measurement refresh queued",
  measured: (time: string) => `Measured ${time}`,
  dbRecords: "Database records",
  dbHint: "PostgreSQL row-size estimate",
  files: "Photos, PDFs & backups",
  skus: "Wholesale inventory SKUs",
  onboarding: "Onboarding",
  complete: "Complete",
  inProgress: "In progress",
  members: "Members",
  staff: "Staff",
  skuCard: "SKUs",
  ownersMembers: "Owners & members",
  saved: "Saved",
  updateFailed: "Update failed",
  flagsTitle: "Wholesale platform flags",
  flagsIntro: "Ops-only switches for desktop print and branding.",
  silentTitle: "Silent Windows printing",
  silentHint: "Direct thermal/A4 print from the desktop app without browser dialogs.",
  on: "On",
  off: "Off",
  billingUpdated: "Billing updated",
  waTitle: "WhatsApp party invoices (Meta Cloud API)",
  waIntro:
    "Per-organization sender and template for wholesale GST invoices after billing. Tokens are encrypted — paste a new token only when rotating. Tenants do not see these fields.",
  waLoading: "Loading WhatsApp config…",
  waLoadFailed: "Failed to load WhatsApp config",
  wabaId: "WABA ID",
  wabaIdPlaceholder: "WhatsApp Business Account ID",
  phoneNumberId: "Phone number ID",
  phoneNumberIdPlaceholder: "From WhatsApp Manager → Phone numbers",
  accessToken: "Access token",
  tokenStored: "Token on file — leave blank to keep, paste new to rotate",
  tokenMissing: "Permanent / system user token (required to enable)",
  templateName: "Template name",
  templateHint: "Must match approved Meta template (4 body vars: customer, shop, bill, total).",
  templateLanguage: "Template language",
  senderLabel: "Display sender label (optional)",
  senderLabelHint: "Shown to shop owner in settings — not message text",
  enabled: "Enabled",
  enabledHint: "Allow Cloud API sends for this organization.",
  autoSend: "Auto-send invoices",
  autoSendHint: "Owner can override in shop settings; requires customer phone on bill.",
  saveWa: "Save WhatsApp config",
  savingWa: "Saving…",
  waSaved: "WhatsApp configuration saved.",
  waSaveFailed: "Failed to save",
  reload: "Reload",
  searchDefault: "Search…",
  emptyDefault: "No results.",
} as const;

export interface OpsNavItem {
  label: string;
  href: string;
  /** Overview is active on its own path only; the lists also below. */
  exact: boolean;
}

export const OPS_NAV_ITEMS: readonly OpsNavItem[] = [
  { label: "Overview", href: "/ops", exact: true },
  { label: "Organizations", href: "/ops/customers", exact: false },
  { label: "Users", href: "/ops/users", exact: false },
];

export function isOpsNavActive(pathname: string, item: OpsNavItem): boolean {
  const path = pathname.length > 1 ? pathname.replace(/\/$/, "") : pathname;
  return item.exact ? path === item.href : path === item.href || path.startsWith(`${item.href}/`);
}

export const OPS_MODULE_GROUPS: ReadonlyArray<{ id: string; title: string; description: string; modules: readonly string[] }> = [
  { id: "office", title: `Office · ${PRODUCT_NAME}`, description: "Billing, books, and back-office for party orders and GST.", modules: ["shop_sales", "accounts", "ca_pack", "staff"] },
  {
    id: "wholesale",
    title: "Wholesale desk",
    description: "Inventory profiles, party orders, bundles, and traceability exports.",
    modules: ["wholesale_inventory", "wholesale_orders", "wholesale_packaging", "wholesale_reports"],
  },
  { id: "floor", title: "Warehouse operations", description: "Receive stock, scan & pack, join codes, and label workflows.", modules: ["warehouse_ops"] },
];

/** The console's search: the trimmed text URI-encoded, or the plain list for a blank one. */
export function opsSearchHref(text: string): string {
  const trimmed = text.trim();
  return trimmed === "" ? "/ops/customers" : `/ops/customers?q=${encodeURIComponent(trimmed)}`;
}

/** A list request: a search of only spaces sends no q. */
export function opsListPath(base: "/api/v1/ops/organizations" | "/api/v1/ops/users", take: number, query: string): string {
  const trimmed = query.trim();
  return trimmed === "" ? `${base}?take=${take}` : `${base}?take=${take}&q=${encodeURIComponent(trimmed)}`;
}

/** Rows whose searchable texts contain the filter (trimmed, any case). */
export function filterOpsRows<Row>(rows: readonly Row[], filter: string, searchables: ReadonlyArray<(row: Row) => string>): Row[] {
  const needle = filter.trim().toLowerCase();
  if (needle === "" || searchables.length === 0) return [...rows];
  return rows.filter((row) => searchables.some((text) => text(row).toLowerCase().includes(needle)));
}

function bytesOf(value: unknown): number {
  const number = typeof value === "string" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : 0;
}

/** "File quota: <files> / <quota>" and, with a quota, " (<whole percent>%)". */
export function fileQuotaLine(fileBytes: unknown, quotaBytes: unknown): string {
  const files = bytesOf(fileBytes);
  const quota = bytesOf(quotaBytes);
  const base = `File quota: ${formatStorageBytes(files)} / ${formatStorageBytes(quota)}`;
  return quota > 0 ? `${base} (${Math.floor((files * 100) / quota)}%)` : base;
}

export function opsBytes(value: unknown): string {
  return formatStorageBytes(bytesOf(value));
}

/** A module switched: Books off takes the CA pack with it, in the request and on screen. */
export function moduleSwitchPatch(key: string, on: boolean): Record<string, boolean> {
  return key === "accounts" && !on ? { accounts: false, ca_pack: false } : { [key]: on };
}

export function opsModuleLabel(key: string, businessType: string | null | undefined): string {
  return moduleLabel(key, businessType);
}

export function resolvedOpsModules(org: { businessType?: string | null; shopSector?: string | null; settings?: unknown; enableStaff?: boolean | null }) {
  return resolveEnabledModules({ businessType: org.businessType, shopSector: org.shopSector ?? null, settings: org.settings, enableStaffLegacy: org.enableStaff === true });
}

export interface WhatsAppDraft {
  wabaId: string;
  phoneNumberId: string;
  accessToken: string;
  templateName: string;
  templateLanguage: string;
  enabled: boolean;
  autoSendInvoices: boolean;
  displaySenderLabel: string;
}

export const DEFAULT_TEMPLATE_NAME = "orvane_shop_invoice";

const textOrNull = (value: string) => (value.trim() === "" ? null : value.trim());

/** The PUT body: a token only when one was typed, so an empty field keeps the stored token. */
export function whatsAppPutBody(draft: WhatsAppDraft): Record<string, unknown> {
  const body: Record<string, unknown> = {
    wabaId: textOrNull(draft.wabaId),
    phoneNumberId: textOrNull(draft.phoneNumberId),
    displaySenderLabel: textOrNull(draft.displaySenderLabel),
    templateName: draft.templateName.trim() || DEFAULT_TEMPLATE_NAME,
    templateLanguage: draft.templateLanguage.trim() || "en",
    enabled: draft.enabled,
    autoSendInvoices: draft.autoSendInvoices,
  };
  if (draft.accessToken.trim() !== "") body.accessToken = draft.accessToken.trim();
  return body;
}
