// The session's state and the decisions the session store takes: which
// organisation becomes active, what a display cache turns into, and what a
// failed bootstrap leaves behind. Plain functions of their inputs, so the
// store (auth-store) only reads storage, asks the server and applies them.
import type { z } from "zod";

import type { NativeDisplayCache, OrgSettings } from "../offline/session/offline-session";
import { isWholesaleEdition } from "../vocabulary/edition";
import { defaultStaffAccess, parseStaffAccess, type StaffAccess } from "../access/staff-access";
import {
  isSessionInvalidStatus,
  ORG_ROLES,
  type linkedStaffSchema,
  type OrganizationListEntry,
  type SessionUser,
} from "../contract/server-contract";

export type { OrgSettings, StaffAccess };

export type AuthStatus = "idle" | "loading" | "authenticating" | "authenticated" | "unauthenticated" | "error";

export type OrgRole = (typeof ORG_ROLES)[number];

type LinkedStaff = z.infer<typeof linkedStaffSchema>;

export const DEFAULT_BUSINESS_TYPE = "CONTRACTOR";
export const DEFAULT_TIMEZONE = "Asia/Kolkata";

/** Organisations one account may belong to: one in the wholesale edition, three in the other. */
export const maxOrganizationsPerUser: number = isWholesaleEdition() ? 1 : 3;

/**
 * Account words that stand where a person's name was never given; a display
 * cache carrying one of these is not shown as if it named the user.
 */
export const PLACEHOLDER_USER_NAMES: readonly string[] = [
  "admin",
  "administrator",
  "owner",
  "partner",
  "user",
  "member",
  "staff",
  "cashier",
];

export const AUTH_TEXTS = {
  offlineContinue: "Could not refresh your session. Some actions are paused until you reconnect.",
  nativeRetry: "Could not refresh your session. Check your connection and try again.",
  loadFailed: "Could not load your session. Refresh and try again.",
} as const;

// ---------------------------------------------------------------------------
// State

/** The fields of the active organisation that the session keeps. */
export interface ActiveOrgFields {
  activeOrganizationId: string | null;
  activeOrganizationName: string | null;
  activeBusinessType: string;
  activeShopSector: string | null;
  activeOrgSettings: OrgSettings | null;
  timezone: string;
  enableStaff: boolean;
  enabledModules: Record<string, boolean>;
  role: OrgRole | null;
  linkedStaffId: string | null;
  linkedStaffName: string | null;
  linkedStaffAccess: StaffAccess;
  linkedStaffCanViewAttendance: boolean;
}

export interface AuthState extends ActiveOrgFields {
  /** The /auth/me answer; an offline start knows only name and e-mail. */
  user: SessionUser | null;
  /**
   * Organisations the signed-in user belongs to, as the server last said (or
   * the display cache's one after an offline start). Local data is opened
   * only for these.
   */
  memberOrganizationIds: string[];
  isPlatformAdmin: boolean;
  /** The server confirmed the session in this page's life (or a valid ticket stands in for it). */
  sessionVerified: boolean;
  status: AuthStatus;
  error: string | null;
  initialized: boolean;
}

export function emptyActiveOrgFields(): ActiveOrgFields {
  return {
    activeOrganizationId: null,
    activeOrganizationName: null,
    activeBusinessType: DEFAULT_BUSINESS_TYPE,
    activeShopSector: null,
    activeOrgSettings: null,
    timezone: DEFAULT_TIMEZONE,
    enableStaff: false,
    enabledModules: {},
    role: null,
    linkedStaffId: null,
    linkedStaffName: null,
    linkedStaffAccess: defaultStaffAccess(),
    linkedStaffCanViewAttendance: false,
  };
}

export function initialAuthState(): AuthState {
  return {
    ...emptyActiveOrgFields(),
    user: null,
    memberOrganizationIds: [],
    isPlatformAdmin: false,
    sessionVerified: false,
    status: "idle",
    error: null,
    initialized: false,
  };
}

export function toOrgRole(value: unknown): OrgRole | null {
  return typeof value === "string" && (ORG_ROLES as readonly string[]).includes(value) ? (value as OrgRole) : null;
}

/** The session as the display cache last showed it: authenticated, not verified. */
export function authStateFromDisplayCache(cache: NativeDisplayCache): AuthState {
  const role = toOrgRole(cache.role);
  return {
    user: {
      id: "",
      email: cache.userEmail,
      name: cache.userName,
      phone: null,
      isPlatformAdmin: cache.isPlatformAdmin,
      organizationMembers: [],
    },
    memberOrganizationIds: cache.activeOrganizationId ? [cache.activeOrganizationId] : [],
    activeOrganizationId: cache.activeOrganizationId,
    activeOrganizationName: cache.activeOrganizationName,
    activeBusinessType: cache.activeBusinessType ?? DEFAULT_BUSINESS_TYPE,
    activeShopSector: cache.activeShopSector,
    activeOrgSettings: cache.activeOrgSettings,
    timezone: cache.timezone ?? DEFAULT_TIMEZONE,
    enableStaff: cache.enableStaff,
    enabledModules: { ...cache.enabledModules },
    role,
    linkedStaffId: cache.linkedStaffId,
    linkedStaffName: cache.linkedStaffName,
    linkedStaffAccess: parseStaffAccess(cache.linkedStaffAccess),
    linkedStaffCanViewAttendance: cache.linkedStaffCanViewAttendance,
    isPlatformAdmin: cache.isPlatformAdmin,
    sessionVerified: false,
    status: "authenticated",
    error: null,
    initialized: true,
  };
}

/** A person's name: not blank, not an account word, not the member's role (any case). */
export function isPersonUserName(userName: string | null | undefined, role: string | null | undefined): boolean {
  const name = (userName ?? "").trim().toLowerCase();
  if (name === "" || PLACEHOLDER_USER_NAMES.includes(name)) return false;
  return name !== (role ?? "").trim().toLowerCase();
}

/**
 * Whether a loading bootstrap shows the display cache at once: in a native
 * host, for the organisation that becomes active, when the cache names a
 * person (a placeholder would greet the user by an account word).
 */
export function shouldApplyDisplayCacheWhileLoading(facts: {
  nativeHost: boolean;
  status: AuthStatus;
  cache: Pick<NativeDisplayCache, "activeOrganizationId" | "userName" | "role"> | null;
  activeOrganizationId: string | null;
}): boolean {
  const { nativeHost, status, cache, activeOrganizationId } = facts;
  if (!nativeHost || status !== "loading" || !cache) return false;
  if (cache.activeOrganizationId === null || cache.activeOrganizationId !== activeOrganizationId) return false;
  return isPersonUserName(cache.userName, cache.role);
}

// ---------------------------------------------------------------------------
// Organisations

/** The organisation list built from /auth/me's memberships, when the list itself cannot be had. */
export function organizationListFromMemberships(user: SessionUser): OrganizationListEntry[] {
  return user.organizationMembers.map((membership) => ({
    id: membership.organizationId,
    name: membership.organization.name,
    role: membership.role,
    businessType: membership.organization.businessType,
    shopSector: membership.organization.shopSector,
    enableStaff: membership.organization.enableStaff,
    enabledModules: { ...membership.organization.enabledModules },
    orgSettings: membership.organization.settings,
    timezone: membership.organization.timezone,
    linkedStaff: membership.linkedStaff,
    canDelete: false,
    canCancelScheduledDeletion: false,
    scheduledDeletionAt: null,
  }));
}

/** The user's organisations: memberships of /auth/me and entries of the list, both the server's word. */
export function memberOrganizationIdsOf(user: SessionUser, list: readonly OrganizationListEntry[]): string[] {
  const ids = new Set<string>();
  for (const membership of user.organizationMembers) ids.add(membership.organizationId);
  for (const entry of list) ids.add(entry.id);
  return [...ids];
}

/**
 * The active organisation: the stored one when the user belongs to it, else
 * the list's choice when the user belongs to that, else the first membership.
 */
export function pickActiveOrganizationId(input: {
  storedId: string | null;
  listActiveId: string | null;
  memberIds: readonly string[];
  firstMembershipId: string | null;
}): string | null {
  const { storedId, listActiveId, memberIds, firstMembershipId } = input;
  if (storedId && memberIds.includes(storedId)) return storedId;
  if (listActiveId && memberIds.includes(listActiveId)) return listActiveId;
  return firstMembershipId ?? memberIds[0] ?? null;
}

function linkedStaffFields(linkedStaff: LinkedStaff | null | undefined) {
  const access = linkedStaff?.access ?? null;
  return {
    linkedStaffId: linkedStaff?.id ?? null,
    linkedStaffName: linkedStaff?.name ?? null,
    linkedStaffAccess: parseStaffAccess(access),
    linkedStaffCanViewAttendance: access?.canViewOwnAttendance === true,
  };
}

/** The active organisation's fields from its list entry, else from the user's membership. */
export function activeOrgFieldsFor(
  organizationId: string | null,
  user: SessionUser,
  list: readonly OrganizationListEntry[],
): ActiveOrgFields {
  if (!organizationId) return emptyActiveOrgFields();
  const entry = list.find((candidate) => candidate.id === organizationId);
  if (entry) return orgFields(organizationId, entry, entry.orgSettings, entry.role, entry.linkedStaff);
  const membership = user.organizationMembers.find((candidate) => candidate.organizationId === organizationId);
  if (!membership) return { ...emptyActiveOrgFields(), activeOrganizationId: organizationId };
  const organization = membership.organization;
  return orgFields(organizationId, organization, organization.settings, membership.role, membership.linkedStaff);
}

type OrgSource = Pick<OrganizationListEntry, "name" | "businessType" | "shopSector" | "timezone" | "enableStaff" | "enabledModules">;

function orgFields(
  organizationId: string,
  org: OrgSource,
  settings: ActiveOrgFields["activeOrgSettings"],
  role: ActiveOrgFields["role"],
  linkedStaff: LinkedStaff | null | undefined,
): ActiveOrgFields {
  return {
    activeOrganizationId: organizationId,
    activeOrganizationName: org.name,
    activeBusinessType: org.businessType || DEFAULT_BUSINESS_TYPE,
    activeShopSector: org.shopSector,
    activeOrgSettings: settings,
    timezone: org.timezone || DEFAULT_TIMEZONE,
    enableStaff: org.enableStaff,
    enabledModules: { ...org.enabledModules },
    role,
    ...linkedStaffFields(linkedStaff),
  };
}

// ---------------------------------------------------------------------------
// A failed bootstrap

export interface BootstrapFailureFacts {
  nativeHost: boolean;
  /** HTTP status of the failure, null for a network failure or a non-HTTP error. */
  httpStatus: number | null;
  /** A token was found in storage (for 401/403: re-checked after the failure). */
  hadToken: boolean;
  hasDisplayCache: boolean;
  hasValidTicket: boolean;
}

export type BootstrapFailureOutcome =
  /** Start from the display cache, verified by the ticket (the server was never asked with a token). */
  | { kind: "offline-start" }
  /** Signed out; nothing stored is touched. */
  | { kind: "unauthenticated" }
  /** The server revoked the session: tokens, ticket, display cache and organisation are forgotten. */
  | { kind: "revoked" }
  /** Keep working from the display cache while the server cannot be reached. */
  | { kind: "offline-continue"; defaultMessage: string }
  | { kind: "error"; defaultMessage: string }
  /** A cache without ticket or token cannot start anything: forget it and sign out. */
  | { kind: "forget-offline-session" };

export function decideBootstrapFailure(facts: BootstrapFailureFacts): BootstrapFailureOutcome {
  const { nativeHost, httpStatus, hadToken, hasDisplayCache, hasValidTicket } = facts;
  if (httpStatus !== null && isSessionInvalidStatus(httpStatus)) {
    if (nativeHost && !hadToken) {
      return hasDisplayCache && hasValidTicket ? { kind: "offline-start" } : { kind: "unauthenticated" };
    }
    return { kind: "revoked" };
  }
  if (nativeHost && hasDisplayCache) {
    if (hasValidTicket) return { kind: "offline-continue", defaultMessage: AUTH_TEXTS.offlineContinue };
    return hadToken ? { kind: "error", defaultMessage: AUTH_TEXTS.nativeRetry } : { kind: "forget-offline-session" };
  }
  return { kind: "error", defaultMessage: AUTH_TEXTS.loadFailed };
}

/** Whether two values read from JSON (or built like them) hold the same data. */
export function sameData(left: unknown, right: unknown): boolean {
  if (Object.is(left, right)) return true;
  if (typeof left !== "object" || typeof right !== "object" || left === null || right === null) return false;
  if (Array.isArray(left) !== Array.isArray(right)) return false;
  if (Array.isArray(left) && Array.isArray(right)) {
    return left.length === right.length && left.every((item, index) => sameData(item, right[index]));
  }
  const leftRecord = left as Record<string, unknown>;
  const rightRecord = right as Record<string, unknown>;
  const leftKeys = Object.keys(leftRecord).filter((key) => leftRecord[key] !== undefined);
  const rightKeys = Object.keys(rightRecord).filter((key) => rightRecord[key] !== undefined);
  return leftKeys.length === rightKeys.length && leftKeys.every((key) => sameData(leftRecord[key], rightRecord[key]));
}

/**
 * `next` with each field that holds the same data as in `current` taken from
 * `current`: a bootstrap that confirms what the page already shows (started
 * from the display cache, or a page before's answers) then changes no value a
 * component selects, and the page is not rendered again for it.
 */
export function keepUnchangedFields<T extends object>(current: Readonly<Partial<T>>, next: T): T {
  const kept = { ...next };
  for (const key of Object.keys(next) as (keyof T)[]) {
    if (key in current && sameData(current[key], next[key])) kept[key] = current[key] as T[keyof T];
  }
  return kept;
}
