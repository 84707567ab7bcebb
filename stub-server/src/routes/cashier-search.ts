// The application frame's own routes: the cashier-mode exit PIN (status,
// set, verify), the command palette's search, and the dismissal of the
// owner's tour. Plus two /__test routes that make the fixture organisation a
// shop and give the search something to find.
//
// The PIN is kept only as a salted scrypt hash, compared in constant time,
// and guessing is limited: five wrong PINs (or five wrong login passwords on
// a replacement) lock that path of the organisation for five minutes.
//
// This area's records hang off the fixture data object, which a reset
// replaces, so a reset forgets PINs, lockouts and search records with it.
import { randomBytes, scryptSync, timingSafeEqual } from "node:crypto";

import { z } from "zod";

import {
  CASHIER_EXIT_PIN_PATH,
  EXIT_PIN_ERROR_CODES,
  exitPinSetRequestSchema,
  exitPinVerifyRequestSchema,
  isValidExitPin,
  SEARCH_PATH,
  TOUR_DISMISS_PATH,
} from "../../../web/lib/contract/cashier-search-contract.js";
import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import type { FixtureData, OrgRole, StubOrganization } from "../fixture.js";
import { FIXTURE_IDS } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";

export const MAX_FAILED_ATTEMPTS = 5;
export const LOCKOUT_MS = 5 * 60_000;
const SEARCH_LIMIT = 10;
const SCRYPT_KEY_BYTES = 32;
const SALT_BYTES = 16;

const TEXTS = {
  pinFormat: "PIN must be 4–8 digits",
  wrongPin: "Incorrect PIN.",
  pinNotSet: "No cashier mode PIN is set yet.",
  passwordRequired: "A cashier mode PIN is already set. Enter your login password to replace it.",
  wrongPassword: "Login password is incorrect.",
  pinLocked: "Too many wrong PINs. Try again later or reset the PIN with your login password.",
  passwordLocked: "Too many wrong passwords. Try again later.",
  organizationNotFound: "Organization not found",
} as const;

/** The members who may preview the counter and so hold its exit PIN. */
const PIN_ROLES: readonly OrgRole[] = ["OWNER", "PARTNER"];

interface StoredPin {
  salt: Buffer;
  hash: Buffer;
}

interface AttemptLimit {
  failures: number;
  lockedUntil: number;
}

interface OrganizationCashierState {
  pin: StoredPin | null;
  pinAttempts: AttemptLimit;
  passwordAttempts: AttemptLimit;
}

interface SearchHit {
  id: string;
  name: string;
}

interface SearchRecords {
  projects: SearchHit[];
  vendors: SearchHit[];
}

interface AreaState {
  cashier: Map<string, OrganizationCashierState>;
  search: Map<string, SearchRecords>;
}

const areaStates = new WeakMap<FixtureData, AreaState>();

function areaOf(state: StubState): AreaState {
  let area = areaStates.get(state.data);
  if (!area) {
    area = { cashier: new Map(), search: new Map() };
    areaStates.set(state.data, area);
  }
  return area;
}

function cashierStateOf(state: StubState, organizationId: string): OrganizationCashierState {
  const area = areaOf(state);
  let cashier = area.cashier.get(organizationId);
  if (!cashier) {
    cashier = { pin: null, pinAttempts: { failures: 0, lockedUntil: 0 }, passwordAttempts: { failures: 0, lockedUntil: 0 } };
    area.cashier.set(organizationId, cashier);
  }
  return cashier;
}

function hashPin(pin: string, salt: Buffer): Buffer {
  return scryptSync(pin, salt, SCRYPT_KEY_BYTES);
}

function pinMatches(stored: StoredPin, pin: string): boolean {
  return timingSafeEqual(hashPin(pin, stored.salt), stored.hash);
}

function passwordMatches(expected: string, given: string): boolean {
  // Compared as digests so the comparison takes the same time whatever the lengths.
  const digest = (text: string) => scryptSync(text, "stub-login-password", SCRYPT_KEY_BYTES);
  return timingSafeEqual(digest(expected), digest(given));
}

/** Refuses while the limit is locked; a lock that has run out starts a fresh count. */
function checkNotLocked(limit: AttemptLimit, now: number, message: string): void {
  if (limit.lockedUntil > now) {
    throw new ApiFailure(429, "RATE_LIMITED", message, { retryAfterSec: Math.ceil((limit.lockedUntil - now) / 1000) });
  }
  if (limit.lockedUntil !== 0) {
    limit.failures = 0;
    limit.lockedUntil = 0;
  }
}

function noteFailure(limit: AttemptLimit, now: number): void {
  limit.failures += 1;
  if (limit.failures >= MAX_FAILED_ATTEMPTS) limit.lockedUntil = now + LOCKOUT_MS;
}

function requireValidPin(pin: string): void {
  if (!isValidExitPin(pin)) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.pinFormat);
}

/** Whether the organisation's exit PIN is stored, and only ever as a salted hash (for tests). */
export function storedExitPinOf(state: StubState, organizationId: string): { salt: string; hash: string } | null {
  const pin = areaOf(state).cashier.get(organizationId)?.pin;
  return pin ? { salt: pin.salt.toString("hex"), hash: pin.hash.toString("hex") } : null;
}

function searchRecordsOf(state: StubState, organizationId: string): SearchRecords {
  return areaOf(state).search.get(organizationId) ?? { projects: [], vendors: [] };
}

function matching(hits: readonly SearchHit[], query: string): SearchHit[] {
  return hits
    .filter((hit) => hit.name.toLowerCase().includes(query))
    .sort((left, right) => left.name.localeCompare(right.name))
    .slice(0, SEARCH_LIMIT)
    .map((hit) => ({ ...hit }));
}

export const cashierSearchRoutes: Route[] = [
  {
    method: "GET",
    path: CASHIER_EXIT_PIN_PATH,
    access: "organization",
    roles: PIN_ROLES,
    handle: (context) => {
      const { organization } = scopeOf(context);
      return ok({ configured: cashierStateOf(context.state, organization.id).pin !== null });
    },
  },
  {
    method: "POST",
    path: CASHIER_EXIT_PIN_PATH,
    access: "organization",
    roles: PIN_ROLES,
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const { pin } = parseBody(exitPinVerifyRequestSchema, request.body);
      const cashier = cashierStateOf(state, organization.id);
      const now = state.now();
      checkNotLocked(cashier.pinAttempts, now, TEXTS.pinLocked);
      if (cashier.pin === null) throw new ApiFailure(409, EXIT_PIN_ERROR_CODES.pinNotSet, TEXTS.pinNotSet);
      if (!isValidExitPin(pin) || !pinMatches(cashier.pin, pin)) {
        noteFailure(cashier.pinAttempts, now);
        throw new ApiFailure(400, EXIT_PIN_ERROR_CODES.wrongPin, TEXTS.wrongPin);
      }
      cashier.pinAttempts.failures = 0;
      return ok({ ok: true });
    },
  },
  {
    method: "PUT",
    path: CASHIER_EXIT_PIN_PATH,
    access: "organization",
    roles: PIN_ROLES,
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const { pin, loginPassword } = parseBody(exitPinSetRequestSchema, request.body);
      requireValidPin(pin);
      const cashier = cashierStateOf(state, organization.id);
      if (cashier.pin !== null) {
        // Replacing a PIN takes the account's password: whoever stands at an
        // unattended counter must not be able to set a PIN of their own.
        const now = state.now();
        checkNotLocked(cashier.passwordAttempts, now, TEXTS.passwordLocked);
        if (loginPassword === undefined || loginPassword === "") {
          throw new ApiFailure(403, EXIT_PIN_ERROR_CODES.loginPasswordRequired, TEXTS.passwordRequired);
        }
        if (!passwordMatches(sessionOf(context).user.password, loginPassword)) {
          noteFailure(cashier.passwordAttempts, now);
          throw new ApiFailure(403, EXIT_PIN_ERROR_CODES.wrongLoginPassword, TEXTS.wrongPassword);
        }
      }
      const salt = randomBytes(SALT_BYTES);
      cashier.pin = { salt, hash: hashPin(pin, salt) };
      cashier.pinAttempts = { failures: 0, lockedUntil: 0 };
      cashier.passwordAttempts = { failures: 0, lockedUntil: 0 };
      return ok({ ok: true });
    },
  },
  {
    method: "GET",
    path: SEARCH_PATH,
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const query = (request.query.get("q") ?? "").trim().toLowerCase();
      if (query === "") return ok({ projects: [], vendors: [] });
      const records = searchRecordsOf(state, organization.id);
      return ok({ projects: matching(records.projects, query), vendors: matching(records.vendors, query) });
    },
  },
  {
    method: "POST",
    path: TOUR_DISMISS_PATH,
    access: "organization",
    roles: rolesHolding("settings.manage"),
    handle: (context) => {
      const { state } = context;
      const { organization } = scopeOf(context);
      const onboarding = organization.settings.onboarding;
      const previous = typeof onboarding === "object" && onboarding !== null && !Array.isArray(onboarding) ? onboarding : {};
      organization.settings = {
        ...organization.settings,
        onboarding: { ...previous, tourDismissedAt: new Date(state.now()).toISOString() },
      };
      return ok({ settings: structuredClone(organization.settings) });
    },
  },
];

// ---------------------------------------------------------------------------
// Test surface

const organizationChangeSchema = z.object({
  organizationId: z.string().min(1).optional(),
  businessType: z.string().min(1).optional(),
  shopSector: z.string().nullable().optional(),
  enabledModules: z.record(z.string(), z.boolean()).optional(),
  settings: z.record(z.string(), z.unknown()).optional(),
});

const searchHitSchema = z.object({ id: z.string().min(1), name: z.string().min(1) });
const searchRecordsSchema = z.object({
  organizationId: z.string().min(1).optional(),
  projects: z.array(searchHitSchema).optional(),
  vendors: z.array(searchHitSchema).optional(),
});

function organizationOf(state: StubState, organizationId: string | undefined): StubOrganization {
  const id = organizationId ?? FIXTURE_IDS.testTraders;
  const organization = state.data.organizations.find((candidate) => candidate.id === id);
  if (!organization) throw new ApiFailure(404, "NOT_FOUND", TEXTS.organizationNotFound);
  return organization;
}

export const cashierSearchTestRoutes: Route[] = [
  {
    // Changes an organisation's business type, sector, modules or settings
    // (default Test Traders), e.g. to make it a shop for cashier mode.
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/organization`,
    access: "public",
    handle: ({ state, request }) => {
      const change = parseBody(organizationChangeSchema, request.body);
      const organization = organizationOf(state, change.organizationId);
      if (change.businessType !== undefined) organization.businessType = change.businessType;
      if (change.shopSector !== undefined) organization.shopSector = change.shopSector;
      if (change.enabledModules !== undefined) {
        organization.enabledModules = { ...change.enabledModules };
        organization.settings = { ...organization.settings, modules: { ...change.enabledModules } };
      }
      if (change.settings !== undefined) organization.settings = { ...organization.settings, ...change.settings };
      return ok({ organization: structuredClone(organization) });
    },
  },
  {
    // Replaces the projects and vendors the search finds (default Test Traders).
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/search-records`,
    access: "public",
    handle: ({ state, request }) => {
      const seed = parseBody(searchRecordsSchema, request.body);
      const organization = organizationOf(state, seed.organizationId);
      const current = searchRecordsOf(state, organization.id);
      const records = { projects: seed.projects ?? current.projects, vendors: seed.vendors ?? current.vendors };
      areaOf(state).search.set(organization.id, records);
      return ok({ projects: records.projects.length, vendors: records.vendors.length });
    },
  },
];
