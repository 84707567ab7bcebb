// What lets a native host start without the server: the offline session
// ticket (this device verified this user recently) and the display cache (what
// the session last showed: the user's name, the organisation and its settings,
// the default branch). Both live in localStorage; neither holds a secret.
import { isNativeShell, isWarehouseAppMode } from "../../shell/native-bridge";
import { type OrgSettings, redactOrgSettingsSecrets } from "../../settings/shop-settings";
import { isJsonObject } from "../store/local-db-types";

export const OFFLINE_SESSION_TICKET_KEY = "vantrel.offline.sessionTicket.v1";
export const NATIVE_DISPLAY_CACHE_KEY = "vantrel.native.display-cache.v1";

/** Days a verified device may keep working offline. */
export const OFFLINE_TICKET_DAYS = 90;
/** The same in the warehouse app mode, whose devices are shared more widely. */
export const WAREHOUSE_OFFLINE_TICKET_DAYS = 7;

const DAY_MS = 86_400_000;

export interface OfflineSessionTicket {
  userId: string;
  /** ISO time of the verification that wrote it. */
  verifiedAt: string;
  /** ISO time after which the ticket no longer counts. */
  expiresAt: string;
}

export type OfflineTicketStatus = "none" | "expired" | "valid";

export type { OrgSettings };

export interface NativeDisplayCache {
  userName: string;
  userEmail: string;
  activeOrganizationId: string | null;
  activeOrganizationName: string | null;
  activeBusinessType: string | null;
  activeShopSector: string | null;
  activeOrgSettings: OrgSettings | null;
  timezone: string | null;
  enableStaff: boolean;
  enabledModules: Record<string, boolean>;
  role: string | null;
  linkedStaffId: string | null;
  linkedStaffName: string | null;
  linkedStaffAccess: Record<string, unknown> | null;
  linkedStaffCanViewAttendance: boolean;
  isPlatformAdmin: boolean;
  defaultBranchId: string | null;
  defaultBranchCode: string | null;
  /** ISO time of writing; a record without it counts as absent. */
  cachedAt: string;
}

function readJson(key: string): unknown {
  try {
    const text = globalThis.localStorage?.getItem(key);
    return text ? (JSON.parse(text) as unknown) : null;
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    globalThis.localStorage?.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or blocked: the device simply cannot start offline later.
  }
}

function remove(key: string): void {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    // Unreadable storage holds nothing that could be used either.
  }
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

// ---------------------------------------------------------------------------
// Offline session ticket

/** The ticket length for this device: 90 days, 7 in the warehouse app mode. */
export function offlineTicketDays(): number {
  return isWarehouseAppMode() ? WAREHOUSE_OFFLINE_TICKET_DAYS : OFFLINE_TICKET_DAYS;
}

export function writeOfflineSessionTicket(userId: string, days = 30, now: number = Date.now()): OfflineSessionTicket {
  const ticket: OfflineSessionTicket = {
    userId,
    verifiedAt: new Date(now).toISOString(),
    expiresAt: new Date(now + days * DAY_MS).toISOString(),
  };
  writeJson(OFFLINE_SESSION_TICKET_KEY, ticket);
  return ticket;
}

/** The stored ticket whatever its expiry; unreadable or incomplete counts as absent. */
export function readOfflineSessionTicket(): OfflineSessionTicket | null {
  const value = readJson(OFFLINE_SESSION_TICKET_KEY);
  if (!isJsonObject(value)) return null;
  const { userId, verifiedAt, expiresAt } = value;
  if (typeof userId !== "string" || userId === "" || typeof expiresAt !== "string" || Number.isNaN(Date.parse(expiresAt))) {
    return null;
  }
  return { userId, verifiedAt: typeof verifiedAt === "string" ? verifiedAt : "", expiresAt };
}

export function readValidOfflineTicket(now: number = Date.now()): OfflineSessionTicket | null {
  const ticket = readOfflineSessionTicket();
  return ticket && Date.parse(ticket.expiresAt) > now ? ticket : null;
}

export function clearOfflineSessionTicket(): void {
  remove(OFFLINE_SESSION_TICKET_KEY);
}

/** Whole days left, rounded up; 0 once expired; null without a ticket. */
export function offlineTicketDaysLeft(now: number = Date.now()): number | null {
  const ticket = readOfflineSessionTicket();
  if (!ticket) return null;
  const left = Date.parse(ticket.expiresAt) - now;
  return left <= 0 ? 0 : Math.ceil(left / DAY_MS);
}

/** How long the held ticket was made for, in whole days; null without a ticket or its verification time. */
export function offlineTicketLengthDays(): number | null {
  const ticket = readOfflineSessionTicket();
  const verified = ticket ? Date.parse(ticket.verifiedAt) : Number.NaN;
  if (!ticket || Number.isNaN(verified)) return null;
  return Math.round((Date.parse(ticket.expiresAt) - verified) / DAY_MS);
}

/**
 * The offline period every screen states: the length of the ticket the
 * device holds, so the storage page and the expiry warning name the same
 * period; without a readable ticket, the length a sign-in here writes.
 */
export function heldTicketPeriodDays(lengthDays: number | null | undefined, modeDays: number): number {
  return lengthDays !== null && lengthDays !== undefined && lengthDays > 0 ? lengthDays : modeDays;
}

/** `heldTicketPeriodDays` of the stored ticket on this device. */
export function offlinePeriodDays(): number {
  return heldTicketPeriodDays(offlineTicketLengthDays(), offlineTicketDays());
}

/** "expired" also removes the ticket and the display cache: they can no longer start a session. */
export function offlineTicketStatus(now: number = Date.now()): OfflineTicketStatus {
  if (!isNativeShell()) return "none";
  const ticket = readOfflineSessionTicket();
  if (!ticket) return "none";
  if (Date.parse(ticket.expiresAt) > now) return "valid";
  clearOfflineSessionTicket();
  clearDisplayCache();
  return "expired";
}

// ---------------------------------------------------------------------------
// Display cache

function parseDisplayCache(value: unknown): NativeDisplayCache | null {
  if (!isJsonObject(value) || typeof value.cachedAt !== "string" || value.cachedAt === "") return null;
  const modules = isJsonObject(value.enabledModules) ? value.enabledModules : {};
  return {
    userName: typeof value.userName === "string" ? value.userName : "",
    userEmail: typeof value.userEmail === "string" ? value.userEmail : "",
    activeOrganizationId: textOrNull(value.activeOrganizationId),
    activeOrganizationName: textOrNull(value.activeOrganizationName),
    activeBusinessType: textOrNull(value.activeBusinessType),
    activeShopSector: textOrNull(value.activeShopSector),
    activeOrgSettings: isJsonObject(value.activeOrgSettings) ? value.activeOrgSettings : null,
    timezone: textOrNull(value.timezone),
    enableStaff: value.enableStaff === true,
    enabledModules: Object.fromEntries(Object.entries(modules).map(([key, flag]) => [key, flag === true])),
    role: textOrNull(value.role),
    linkedStaffId: textOrNull(value.linkedStaffId),
    linkedStaffName: textOrNull(value.linkedStaffName),
    linkedStaffAccess: isJsonObject(value.linkedStaffAccess) ? value.linkedStaffAccess : null,
    linkedStaffCanViewAttendance: value.linkedStaffCanViewAttendance === true,
    isPlatformAdmin: value.isPlatformAdmin === true,
    defaultBranchId: textOrNull(value.defaultBranchId),
    defaultBranchCode: textOrNull(value.defaultBranchCode),
    cachedAt: value.cachedAt,
  };
}

/** The display cache of a native host; null elsewhere or when absent. */
export function readDisplayCache(): NativeDisplayCache | null {
  if (!isNativeShell()) return null;
  return parseDisplayCache(readJson(NATIVE_DISPLAY_CACHE_KEY));
}

export type DisplayCacheFields = Omit<NativeDisplayCache, "cachedAt">;

/** Stores what the session shows, stamped now (native hosts only). */
export function writeDisplayCache(fields: DisplayCacheFields, now: number = Date.now()): void {
  if (!isNativeShell()) return;
  // Local storage is readable by anyone at the PC: the organisation's secrets
  // (the retail unlock password, card-machine keys) never go into the cache.
  writeJson(NATIVE_DISPLAY_CACHE_KEY, {
    ...fields,
    activeOrgSettings: redactOrgSettingsSecrets(fields.activeOrgSettings),
    cachedAt: new Date(now).toISOString(),
  });
}

/** Changes some fields of an existing display cache (native hosts only). */
export function updateDisplayCache(changes: Partial<DisplayCacheFields>, now: number = Date.now()): void {
  const current = readDisplayCache();
  if (!current) return;
  const { cachedAt: _previous, ...fields } = current;
  void _previous;
  writeDisplayCache({ ...fields, ...changes }, now);
}

export function clearDisplayCache(): void {
  remove(NATIVE_DISPLAY_CACHE_KEY);
}

// ---------------------------------------------------------------------------
// Starting offline

/** A native host with a valid ticket and a display cache naming an organisation. */
export function canStartOffline(now: number = Date.now()): boolean {
  if (!isNativeShell() || !readValidOfflineTicket(now)) return false;
  return !!readDisplayCache()?.activeOrganizationId;
}

export const canWorkOffline = canStartOffline;

/** Any sign that this device had a session: a ticket or a display cache in storage. */
export function hasOfflineSessionTraces(): boolean {
  return readOfflineSessionTicket() !== null || parseDisplayCache(readJson(NATIVE_DISPLAY_CACHE_KEY)) !== null;
}
