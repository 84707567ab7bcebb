// Who may join an organisation's warehouse: the owner's e-mail allowlist of
// floor workers, the organisation's join code, and the join itself.
//
// A join code is a secret that lets a stranger into the organisation, so the
// stub keeps only its SHA-256 and last four characters: once a new code has
// been shown to the owner it can never be read back, and the old one stops
// working at once. Wrong codes are counted per user, so a code cannot be
// found by trying. Like the onboarding store, this one lives beside the
// fixture data and is replaced with it on a reset.
import { createHash, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";

import { EMAIL_PATTERN } from "../../../web/lib/vocabulary/input-limits.js";
import { parseStaffAccess } from "../../../web/lib/access/staff-access.js";
import { warehouseJoinRequestSchema } from "../../../web/lib/contract/server-contract.js";
import {
  JOIN_CODE_LOCK_MS,
  JOIN_CODE_MAX_WRONG_TRIES,
  JOIN_CODE_TOO_MANY_TRIES,
  WAREHOUSE_ACCESS_PATHS,
  warehouseAllowlistAddSchema,
  type WarehouseAccessEntry,
  type WarehouseAccessRole,
} from "../../../web/lib/contract/warehouse-access-contract.js";
import { ACCESS_TEXTS } from "../access.js";
import { FIXTURE_IDS, type FixtureData } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type OrganizationScope, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { addMembership, ONBOARDING_FIXTURE } from "./onboarding-invites.js";

export const WAREHOUSE_ACCESS_TEXTS = {
  invalidJoinCode: "Invalid organization code",
  notOnAllowlist: "Your email is not on this organization's warehouse access list",
  invalidEmail: "Please enter a valid email address",
  entryNotFound: "Allowlist entry not found",
  entryIdRequired: "id is required",
  tooManyTries: JOIN_CODE_TOO_MANY_TRIES,
} as const;

// No I, O, 0 or 1: a code is read aloud and typed from a phone screen. 32
// letters, so a random byte maps onto one without bias.
const CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
const CODE_LENGTH = 8;

interface StoredEntry extends WarehouseAccessEntry {
  organizationId: string;
}

interface StoredJoinCode {
  hash: Buffer;
  last4: string;
}

interface WrongTries {
  count: number;
  lockedUntil: number | null;
}

interface WarehouseAccessStore {
  joinCodes: Map<string, StoredJoinCode>;
  allowlist: StoredEntry[];
  wrongTries: Map<string, WrongTries>;
}

/** What a member who joins in each role gets on the floor, and where they land. */
const JOIN_ROLE_FLOOR: Readonly<Record<WarehouseAccessRole, { access: Record<string, unknown>; landingPath: string }>> = {
  CASHIER: { access: { canUseWarehouse: true, warehouseRole: "WAREHOUSE_OPERATOR" }, landingPath: "/warehouse" },
  VIEWER: { access: { canUseWarehouse: true, warehouseRole: "HISTORY_VIEWER" }, landingPath: "/warehouse/trace" },
  PARTNER: { access: {}, landingPath: "/warehouse" },
  LABEL_PRINTER: { access: { canUseWarehouse: true, warehouseRole: "PRINT_ONLY" }, landingPath: "/warehouse/packaging" },
};

function sha256(text: string): Buffer {
  return createHash("sha256").update(text, "utf8").digest();
}

function storedCode(code: string): StoredJoinCode {
  return { hash: sha256(code), last4: code.slice(-4) };
}

export function normalizeEmail(text: string): string {
  return text.trim().toLowerCase();
}

/** The code as the client sends it and the stub keeps it: no white space, upper case. */
function normalizeCode(text: string): string {
  return text.replace(/\s+/g, "").toUpperCase();
}

function newJoinCode(): string {
  return [...randomBytes(CODE_LENGTH)].map((byte) => CODE_ALPHABET[byte % CODE_ALPHABET.length]).join("");
}

function initialStore(): WarehouseAccessStore {
  return {
    joinCodes: new Map([[FIXTURE_IDS.testTraders, storedCode(ONBOARDING_FIXTURE.warehouseJoinCode)]]),
    allowlist: [
      {
        id: "9a6c1f0e-3b2d-4e5f-8a7b-6c5d4e3f2a10",
        organizationId: FIXTURE_IDS.testTraders,
        emailNormalized: ONBOARDING_FIXTURE.warehouseAllowedEmail,
        displayName: null,
        role: "CASHIER",
        status: "ACTIVE",
        joinedAt: null,
      },
    ],
    wrongTries: new Map(),
  };
}

const stores = new WeakMap<FixtureData, WarehouseAccessStore>();

function storeOf(state: StubState): WarehouseAccessStore {
  let store = stores.get(state.data);
  if (!store) {
    store = initialStore();
    stores.set(state.data, store);
  }
  return store;
}

/** Owners, partners and warehouse supervisors manage who joins; hiding the page is not the check. */
function mayManageWarehouseAccess(state: StubState, scope: OrganizationScope): boolean {
  const { membership } = scope;
  if (membership.role === "OWNER" || membership.role === "PARTNER") return true;
  if (!membership.linkedStaffId) return false;
  const staff = state.data.staff.find(
    (candidate) => candidate.id === membership.linkedStaffId && candidate.organizationId === membership.organizationId,
  );
  return staff?.status === "ACTIVE" && parseStaffAccess(staff.access).warehouseRole === "WAREHOUSE_SUPERVISOR";
}

function managerScope(context: RouteContext): OrganizationScope {
  const scope = scopeOf(context);
  if (!mayManageWarehouseAccess(context.state, scope)) {
    throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
  }
  return scope;
}

function entryView(entry: StoredEntry): WarehouseAccessEntry {
  const { organizationId: _organizationId, ...view } = entry;
  return view;
}

/** The organisation whose current code this is; every stored hash is compared, in constant time each. */
function organizationOfCode(store: WarehouseAccessStore, code: string): string | null {
  const given = sha256(code);
  let found: string | null = null;
  for (const [organizationId, stored] of store.joinCodes) {
    if (timingSafeEqual(given, stored.hash)) found = organizationId;
  }
  return found;
}

/** Refuses a user whose wrong tries are used up until the pause has passed. */
function checkNotLocked(state: StubState, store: WarehouseAccessStore, userId: string): void {
  const tries = store.wrongTries.get(userId);
  if (!tries?.lockedUntil) return;
  if (tries.lockedUntil > state.now()) {
    const retryAfterSec = Math.ceil((tries.lockedUntil - state.now()) / 1000);
    throw new ApiFailure(429, "RATE_LIMITED", WAREHOUSE_ACCESS_TEXTS.tooManyTries, { retryAfterSec });
  }
  store.wrongTries.delete(userId);
}

function countWrongTry(state: StubState, store: WarehouseAccessStore, userId: string): void {
  const tries = store.wrongTries.get(userId) ?? { count: 0, lockedUntil: null };
  tries.count += 1;
  if (tries.count >= JOIN_CODE_MAX_WRONG_TRIES) tries.lockedUntil = state.now() + JOIN_CODE_LOCK_MS;
  store.wrongTries.set(userId, tries);
}

function join(context: RouteContext) {
  const { state, request } = context;
  const store = storeOf(state);
  const user = sessionOf(context).user;
  checkNotLocked(state, store, user.id);
  const code = normalizeCode(parseBody(warehouseJoinRequestSchema, request.body).code);
  const organizationId = organizationOfCode(store, code);
  if (!organizationId) {
    countWrongTry(state, store, user.id);
    throw new ApiFailure(400, "VALIDATION_ERROR", WAREHOUSE_ACCESS_TEXTS.invalidJoinCode);
  }
  const email = normalizeEmail(user.email);
  const entry = store.allowlist.find(
    (candidate) =>
      candidate.organizationId === organizationId && candidate.status === "ACTIVE" && candidate.emailNormalized === email,
  );
  if (!entry) throw new ApiFailure(403, "FORBIDDEN", WAREHOUSE_ACCESS_TEXTS.notOnAllowlist);
  store.wrongTries.delete(user.id);
  const floor = JOIN_ROLE_FLOOR[entry.role];
  addMembership(state, user, organizationId, entry.role, floor.access);
  entry.joinedAt ??= new Date(state.now()).toISOString();
  return ok({ organizationId, landingPath: floor.landingPath });
}

function addToAllowlist(context: RouteContext) {
  const { state, request } = context;
  const { organization } = managerScope(context);
  const body = parseBody(warehouseAllowlistAddSchema, request.body);
  const email = normalizeEmail(body.email);
  if (!EMAIL_PATTERN.test(email)) throw new ApiFailure(400, "VALIDATION_ERROR", WAREHOUSE_ACCESS_TEXTS.invalidEmail);
  const displayName = body.displayName ? body.displayName : null;
  const store = storeOf(state);
  // One entry per address: adding it again changes its role and lets a removed worker back in.
  const existing = store.allowlist.find(
    (candidate) => candidate.organizationId === organization.id && candidate.emailNormalized === email,
  );
  if (existing) {
    Object.assign(existing, { displayName, role: body.role, status: "ACTIVE" });
    return ok(entryView(existing));
  }
  const entry: StoredEntry = {
    id: randomUUID(),
    organizationId: organization.id,
    emailNormalized: email,
    displayName,
    role: body.role,
    status: "ACTIVE",
    joinedAt: null,
  };
  store.allowlist.push(entry);
  return ok(entryView(entry), 201);
}

function removeFromAllowlist(context: RouteContext) {
  const { state, request } = context;
  const { organization } = managerScope(context);
  const id = request.query.get("id")?.trim() ?? "";
  if (id === "") throw new ApiFailure(400, "VALIDATION_ERROR", WAREHOUSE_ACCESS_TEXTS.entryIdRequired);
  const entry = storeOf(state).allowlist.find((candidate) => candidate.id === id && candidate.organizationId === organization.id);
  if (!entry) throw new ApiFailure(404, "NOT_FOUND", WAREHOUSE_ACCESS_TEXTS.entryNotFound);
  // Kept as revoked, so the owner still sees who had access.
  entry.status = "REVOKED";
  return ok(entryView(entry));
}

export const warehouseAccessRoutes: Route[] = [
  {
    method: "GET",
    path: WAREHOUSE_ACCESS_PATHS.allowlist,
    access: "organization",
    handle: (context) => {
      const { organization } = managerScope(context);
      const allowlist = storeOf(context.state)
        .allowlist.filter((entry) => entry.organizationId === organization.id)
        .map(entryView);
      return ok({ allowlist });
    },
  },
  { method: "POST", path: WAREHOUSE_ACCESS_PATHS.allowlist, access: "organization", handle: addToAllowlist },
  { method: "DELETE", path: WAREHOUSE_ACCESS_PATHS.allowlist, access: "organization", handle: removeFromAllowlist },
  {
    method: "GET",
    path: WAREHOUSE_ACCESS_PATHS.joinCode,
    access: "organization",
    handle: (context) => {
      const { organization } = managerScope(context);
      return ok({ codeLast4: storeOf(context.state).joinCodes.get(organization.id)?.last4 ?? null });
    },
  },
  {
    method: "POST",
    path: WAREHOUSE_ACCESS_PATHS.joinCode,
    access: "organization",
    handle: (context) => {
      const { organization } = managerScope(context);
      const plainCode = newJoinCode();
      const stored = storedCode(plainCode);
      storeOf(context.state).joinCodes.set(organization.id, stored);
      return ok({ codeLast4: stored.last4, plainCode });
    },
  },
  { method: "POST", path: WAREHOUSE_ACCESS_PATHS.join, access: "user", handle: join },
];
