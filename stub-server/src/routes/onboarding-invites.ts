// Becoming a member: registration, e-mail verification, password reset,
// invitations (organisation, staff login and work-order partners), creating
// the first organisation, and the Developer Mode unlock of retail bills
// (joining a warehouse with its code lives in warehouse-access).
//
// What these routes remember beyond the fixture's records (tokens of the
// mails they "send", pending invitations, unlock codes) lives
// beside the fixture data and is replaced with it, so a reset of the stub
// starts it over too. Mails are not sent: they are kept in an outbox that
// in-process tests read with `sentMailOf`.
import { createHash, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";

import { EMAIL_PATTERN, GSTIN_PATTERN } from "../../../web/lib/vocabulary/input-limits.js";
import {
  accountEmailRequestSchema,
  organizationCreateRequestSchema,
  registerRequestSchema,
  resetPasswordRequestSchema,
  retailUnlockRequestSchema,
  STAFF_LOGIN_INVITATION_PURPOSE,
  verifyEmailRequestSchema,
  type Invitation,
  type PendingInvitation,
} from "../../../web/lib/contract/server-contract.js";
import { authenticate } from "../access.js";
import { blankStaffProfile, FIXTURE_IDS, type FixtureData, type OrgRole, type StubStaff, type StubUser } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { membershipsOf, organizationListEntryView } from "../views.js";
import { MAX_ORGANIZATIONS_PER_USER } from "./organizations.js";
import { markStaffChanged } from "./sync.js";

export const ONBOARDING_TEXTS = {
  registered: "Check your email to verify your account before logging in.",
  registeredWithInvite: "Account created. Log in to accept your invitation.",
  emailExists: "An account with this email already exists",
  invalidEmail: "Please enter a valid email address",
  resetSent: "If the email exists, a reset link has been sent.",
  passwordUpdated: "Password updated",
  invalidResetLink: "Invalid or expired link",
  emailVerified: "Email verified",
  invalidVerifyLink: "Invalid or expired link",
  verificationSent: "Verification email sent",
  invalidInvitation: "Invalid or expired invitation",
  loginToAccept: "Please log in to accept this invitation",
  invitationForAnotherEmail: "This invitation was sent to a different email address",
  invalidGstin: "Enter a valid GSTIN",
  orgLimit: "You already have the maximum number of organizations",
} as const;

/** How long a password reset link stays valid. */
export const RESET_TOKEN_TTL_MS = 60 * 60_000;

/** Invitations, join codes and unlock codes the stub starts with (test data of a test double). */
export const ONBOARDING_FIXTURE = {
  /** Test Traders invites an accountant. */
  organizationInvite: { token: "inv-tt-accountant-7c41d2", email: "accountant@testtraders.test" },
  /** Test Traders invites a cashier to sign in to its main shop as staff. */
  staffInvite: { token: "inv-tt-staff-9e03b8", email: "counter@testtraders.test" },
  projectInviteJoined: "pinv-joined-51af0c",
  projectInvitePending: "pinv-approval-2d7e93",
  /** The warehouse join code of Test Traders and the one e-mail on its access list. */
  warehouseJoinCode: "TTFLOOR8",
  warehouseAllowedEmail: "floor@testtraders.test",
  /** Developer Mode unlock code of Test Traders. */
  retailUnlockCode: "DEVTT2025",
} as const;

export type SentMailKind = "verify-email" | "reset-password" | "invitation";

export interface SentMail {
  kind: SentMailKind;
  to: string;
  token: string;
}

interface StoredInvitation extends Invitation {
  token: string;
  /** Set for staff invitations: the access the new staff profile gets. */
  staffAccess: Record<string, unknown> | null;
  acceptedBy: string | null;
  /** When the invitation stops working (ms); null for no limit. */
  expiresAt?: number | null;
  /** A shareable link: whoever signs in with it may take it up, once. */
  link?: boolean;
}

interface OnboardingStore {
  unverifiedUserIds: Set<string>;
  verifyTokens: Map<string, string>;
  resetTokens: Map<string, { userId: string; expiresAt: number }>;
  invitations: Map<string, StoredInvitation>;
  projectInvites: Map<string, "joined" | "pending_approval">;
  /** SHA-256 of each organisation's unlock code; the code itself is never kept. */
  retailUnlockHashes: Map<string, Buffer>;
  outbox: SentMail[];
}

function sha256(text: string): Buffer {
  return createHash("sha256").update(text, "utf8").digest();
}

function newToken(prefix: string): string {
  return `${prefix}-${randomBytes(20).toString("hex")}`;
}

function initialStore(): OnboardingStore {
  const { organizationInvite, staffInvite } = ONBOARDING_FIXTURE;
  const invitations: StoredInvitation[] = [
    {
      token: organizationInvite.token,
      email: organizationInvite.email,
      organizationId: FIXTURE_IDS.testTraders,
      organizationName: "Test Traders",
      role: "ACCOUNTANT",
      purpose: null,
      shop: null,
      invitedByName: "Asha Mehta",
      staffAccess: null,
      acceptedBy: null,
    },
    {
      token: staffInvite.token,
      email: staffInvite.email,
      organizationId: FIXTURE_IDS.testTraders,
      organizationName: "Test Traders",
      role: "CASHIER",
      purpose: STAFF_LOGIN_INVITATION_PURPOSE,
      shop: { name: "Main Shop" },
      invitedByName: "Asha Mehta",
      staffAccess: { canBill: true, canPlacePartyOrders: true, canViewOwnAttendance: true, warehouseRole: "NONE" },
      acceptedBy: null,
    },
  ];
  return {
    unverifiedUserIds: new Set(),
    verifyTokens: new Map(),
    resetTokens: new Map(),
    invitations: new Map(invitations.map((invitation) => [invitation.token, invitation])),
    projectInvites: new Map([
      [ONBOARDING_FIXTURE.projectInviteJoined, "joined"],
      [ONBOARDING_FIXTURE.projectInvitePending, "pending_approval"],
    ]),
    retailUnlockHashes: new Map([[FIXTURE_IDS.testTraders, sha256(ONBOARDING_FIXTURE.retailUnlockCode)]]),
    outbox: [],
  };
}

// Keyed by the fixture data object: a reset of the stub replaces that object,
// and with it everything remembered here.
const stores = new WeakMap<FixtureData, OnboardingStore>();

function storeOf(state: StubState): OnboardingStore {
  let store = stores.get(state.data);
  if (!store) {
    store = initialStore();
    stores.set(state.data, store);
  }
  return store;
}

/** Keeps an organisation's retail unlock password as its hash only; null removes it. */
export function setRetailUnlockPassword(state: StubState, organizationId: string, password: string | null): void {
  const hashes = storeOf(state).retailUnlockHashes;
  if (password === null) hashes.delete(organizationId);
  else hashes.set(organizationId, sha256(password));
}

/** Whether the organisation has a retail unlock password. */
export function hasRetailUnlockPassword(state: StubState, organizationId: string): boolean {
  return storeOf(state).retailUnlockHashes.has(organizationId);
}

export interface NewInvitation {
  /** The invited address; null for a shareable link. */
  email: string | null;
  organizationId: string;
  organizationName: string;
  role: OrgRole;
  invitedByName: string | null;
  expiresAt: number;
}

/** Stores an organisation invitation and mails it when it names an address; answers its token. */
export function createOrganizationInvitation(state: StubState, invitation: NewInvitation): string {
  const store = storeOf(state);
  const token = newToken("inv");
  store.invitations.set(token, {
    token,
    email: invitation.email ?? "",
    organizationId: invitation.organizationId,
    organizationName: invitation.organizationName,
    role: invitation.role,
    purpose: null,
    shop: null,
    invitedByName: invitation.invitedByName,
    staffAccess: null,
    acceptedBy: null,
    expiresAt: invitation.expiresAt,
    link: invitation.email === null,
  });
  if (invitation.email !== null) sendMail(store, "invitation", invitation.email, token);
  return token;
}

/**
 * The organisation's e-mail invitations nobody has accepted and that have
 * not expired, oldest first. Shareable links and staff sign-in invitations
 * are not people waiting to join; the token stays out of the answer (it is
 * what accepts the invitation), a digest of it names the entry.
 */
export function pendingOrganizationInvitations(state: StubState, organizationId: string): PendingInvitation[] {
  const now = state.now();
  return [...storeOf(state).invitations.values()]
    .filter((invitation) => invitation.organizationId === organizationId && !invitation.link && invitation.email !== "")
    .filter((invitation) => invitation.purpose === null && invitation.staffAccess === null && invitation.shop === null)
    .filter((invitation) => invitation.acceptedBy === null && (invitation.expiresAt ?? Number.POSITIVE_INFINITY) > now)
    .map((invitation) => ({
      id: sha256(invitation.token).toString("hex").slice(0, 16),
      email: invitation.email,
      role: invitation.role,
      expiresAt: invitation.expiresAt ? new Date(invitation.expiresAt).toISOString() : null,
    }));
}

/** The mails the stub would have sent since the last reset, oldest first. */
export function sentMailOf(state: StubState): readonly SentMail[] {
  return [...storeOf(state).outbox];
}

/** Whether the account still waits for its e-mail to be verified. */
export function isAwaitingVerification(state: StubState, email: string): boolean {
  const user = state.findUserByEmail(email);
  return user !== null && storeOf(state).unverifiedUserIds.has(user.id);
}

function normalizedEmail(text: string): string {
  const email = text.trim().toLowerCase();
  if (!EMAIL_PATTERN.test(email)) throw new ApiFailure(400, "VALIDATION_ERROR", ONBOARDING_TEXTS.invalidEmail);
  return email;
}

function sendMail(store: OnboardingStore, kind: SentMailKind, to: string, token: string): void {
  store.outbox.push({ kind, to, token });
}

function sendVerification(store: OnboardingStore, user: StubUser): void {
  const token = newToken("verify");
  store.verifyTokens.set(token, user.id);
  sendMail(store, "verify-email", user.email, token);
}

/** The invitation behind a token; unknown, expired and used-up invitations read the same. */
function openInvitation(store: OnboardingStore, token: string, now: number): StoredInvitation {
  const invitation = store.invitations.get(token);
  const expired = typeof invitation?.expiresAt === "number" && invitation.expiresAt <= now;
  if (!invitation || invitation.acceptedBy !== null || expired) throw new ApiFailure(404, "NOT_FOUND", ONBOARDING_TEXTS.invalidInvitation);
  return invitation;
}

function invitationView(invitation: StoredInvitation): Invitation {
  return {
    email: invitation.email,
    organizationId: invitation.organizationId,
    organizationName: invitation.organizationName,
    role: invitation.role,
    purpose: invitation.purpose,
    shop: invitation.shop ? { ...invitation.shop } : null,
    invitedByName: invitation.invitedByName,
  };
}

/** A staff profile for a new member whose role works through one (the route guard needs the link). */
function addLinkedStaff(state: StubState, organizationId: string, user: StubUser, access: Record<string, unknown>): StubStaff {
  const staff: StubStaff = {
    id: randomUUID(),
    organizationId,
    name: user.name,
    role: "Staff",
    phone: user.phone,
    status: "ACTIVE",
    branchId: null,
    access,
    ...blankStaffProfile(),
  };
  state.data.staff.push(staff);
  markStaffChanged(state, organizationId, staff.id);
  return staff;
}

const ROLES_WITH_STAFF_PROFILE: ReadonlySet<OrgRole> = new Set(["CASHIER", "VIEWER", "LABEL_PRINTER"]);

/** Adds the membership unless the user already has one there; answers whether one was added. */
export function addMembership(
  state: StubState,
  user: StubUser,
  organizationId: string,
  role: OrgRole,
  staffAccess: Record<string, unknown>,
): boolean {
  if (state.data.memberships.some((member) => member.userId === user.id && member.organizationId === organizationId)) {
    return false;
  }
  const linkedStaffId = ROLES_WITH_STAFF_PROFILE.has(role) ? addLinkedStaff(state, organizationId, user, staffAccess).id : null;
  state.data.memberships.push({ userId: user.id, organizationId, role, linkedStaffId, branchIds: null });
  return true;
}

function sameSecret(given: string, expectedHash: Buffer): boolean {
  return timingSafeEqual(sha256(given), expectedHash);
}

function createOrganization(context: RouteContext) {
  const { state, request } = context;
  const user = sessionOf(context).user;
  const body = parseBody(organizationCreateRequestSchema, request.body);
  if (membershipsOf(state, user).length >= MAX_ORGANIZATIONS_PER_USER) {
    throw new ApiFailure(403, "ORG_LIMIT", ONBOARDING_TEXTS.orgLimit);
  }
  const taxInvoice = body.settings.shop.taxInvoice;
  if (taxInvoice.gstRegistrationType === "regular" && !GSTIN_PATTERN.test(taxInvoice.gstin ?? "")) {
    throw new ApiFailure(400, "VALIDATION_ERROR", ONBOARDING_TEXTS.invalidGstin);
  }
  const organizationId = randomUUID();
  const organization = {
    id: organizationId,
    name: body.name,
    businessType: body.businessType,
    shopSector: body.shopSector,
    enableStaff: body.enableStaff ?? body.settings.modules.staff === true,
    enabledModules: { ...body.settings.modules },
    settings: {
      ...structuredClone(body.settings),
      shopBusinessTypes: [...body.shopBusinessTypes],
      shopCustomBusinessType: body.shopCustomBusinessType,
      defaultCompletionDays: body.defaultCompletionDays,
    },
    timezone: body.timezone,
  };
  state.data.organizations.push(organization);
  state.data.branches.push({ id: randomUUID(), organizationId, code: "main", name: "Main", isDefault: true });
  const membership = { userId: user.id, organizationId, role: "OWNER" as const, linkedStaffId: null, branchIds: null };
  state.data.memberships.push(membership);
  return ok(organizationListEntryView(state, membership, organization), 201);
}

export const onboardingInviteRoutes: Route[] = [
  {
    method: "POST",
    path: "/api/v1/auth/register",
    access: "public",
    handle: ({ state, request }) => {
      const store = storeOf(state);
      const body = parseBody(registerRequestSchema, request.body);
      const email = normalizedEmail(body.email);
      if (state.findUserByEmail(email)) throw new ApiFailure(409, "EMAIL_EXISTS", ONBOARDING_TEXTS.emailExists);
      const user: StubUser = {
        id: randomUUID(),
        email,
        name: body.name,
        phone: body.phone ? body.phone : null,
        password: body.password,
        totpSecret: null,
        isPlatformAdmin: false,
      };
      state.data.users.push(user);
      // An invitation was mailed to this address, so the address is proven.
      const invitation = body.inviteToken ? store.invitations.get(body.inviteToken) : undefined;
      if (invitation && invitation.acceptedBy === null && invitation.email === email) {
        return ok({ message: ONBOARDING_TEXTS.registeredWithInvite }, 201);
      }
      store.unverifiedUserIds.add(user.id);
      sendVerification(store, user);
      return ok({ message: ONBOARDING_TEXTS.registered }, 201);
    },
  },
  {
    method: "POST",
    path: "/api/v1/auth/forgot-password",
    access: "public",
    handle: ({ state, request }) => {
      const store = storeOf(state);
      const { email } = parseBody(accountEmailRequestSchema, request.body);
      // The same answer whether or not the account exists, so addresses cannot be probed.
      const user = state.findUserByEmail(email);
      if (user) {
        const token = newToken("reset");
        store.resetTokens.set(token, { userId: user.id, expiresAt: state.now() + RESET_TOKEN_TTL_MS });
        sendMail(store, "reset-password", user.email, token);
      }
      return ok({ message: ONBOARDING_TEXTS.resetSent });
    },
  },
  {
    method: "POST",
    path: "/api/v1/auth/reset-password",
    access: "public",
    handle: ({ state, request }) => {
      const store = storeOf(state);
      const { token, email, password } = parseBody(resetPasswordRequestSchema, request.body);
      const grant = store.resetTokens.get(token);
      const user = grant ? state.findUser(grant.userId) : null;
      if (!grant || !user || grant.expiresAt <= state.now() || user.email.toLowerCase() !== email.trim().toLowerCase()) {
        throw new ApiFailure(400, "INVALID_TOKEN", ONBOARDING_TEXTS.invalidResetLink);
      }
      store.resetTokens.delete(token);
      user.password = password;
      // Following the mailed link proves the address as well.
      store.unverifiedUserIds.delete(user.id);
      return ok({ message: ONBOARDING_TEXTS.passwordUpdated });
    },
  },
  {
    method: "POST",
    path: "/api/v1/auth/verify-email",
    access: "public",
    handle: ({ state, request }) => {
      const store = storeOf(state);
      const { token } = parseBody(verifyEmailRequestSchema, request.body);
      const userId = store.verifyTokens.get(token);
      if (!userId) throw new ApiFailure(400, "INVALID_TOKEN", ONBOARDING_TEXTS.invalidVerifyLink);
      store.verifyTokens.delete(token);
      store.unverifiedUserIds.delete(userId);
      return ok({ message: ONBOARDING_TEXTS.emailVerified });
    },
  },
  {
    method: "POST",
    path: "/api/v1/auth/resend-verification",
    access: "public",
    handle: ({ state, request }) => {
      const store = storeOf(state);
      const { email } = parseBody(accountEmailRequestSchema, request.body);
      const user = state.findUserByEmail(email);
      if (user && store.unverifiedUserIds.has(user.id)) sendVerification(store, user);
      return ok({ message: ONBOARDING_TEXTS.verificationSent });
    },
  },
  {
    method: "GET",
    path: "/api/v1/invite/:token/accept",
    access: "public",
    handle: ({ state, params }) => ok(invitationView(openInvitation(storeOf(state), params.token ?? "", state.now()))),
  },
  {
    method: "POST",
    path: "/api/v1/invite/:token/accept",
    // Checked here rather than by the dispatcher, so the refusal names the invitation.
    access: "public",
    handle: (context) => {
      const { state, params } = context;
      const store = storeOf(state);
      const invitation = openInvitation(store, params.token ?? "", state.now());
      let user: StubUser;
      try {
        user = authenticate(state, context.request).user;
      } catch {
        throw new ApiFailure(401, "UNAUTHORIZED", ONBOARDING_TEXTS.loginToAccept);
      }
      // Only the invited address may take the invitation up.
      if (invitation.link !== true && user.email.toLowerCase() !== invitation.email.toLowerCase()) {
        throw new ApiFailure(403, "FORBIDDEN", ONBOARDING_TEXTS.invitationForAnotherEmail);
      }
      addMembership(state, user, invitation.organizationId, invitation.role, invitation.staffAccess ?? {});
      invitation.acceptedBy = user.id;
      store.unverifiedUserIds.delete(user.id);
      return ok({
        organizationId: invitation.organizationId,
        organizationName: invitation.organizationName,
        landingPath: "/dashboard",
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/project-invite/:token/accept",
    access: "user",
    handle: ({ state, params }) => {
      const status = storeOf(state).projectInvites.get(params.token ?? "");
      if (!status) throw new ApiFailure(404, "NOT_FOUND", ONBOARDING_TEXTS.invalidInvitation);
      return ok({ status, redirectTo: status === "joined" ? "/dashboard" : null });
    },
  },
  {
    method: "POST",
    path: "/api/v1/organizations",
    access: "user",
    handle: createOrganization,
  },
  {
    method: "POST",
    path: "/api/v1/shop/retail-unlock",
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const { password } = parseBody(retailUnlockRequestSchema, request.body);
      const expected = storeOf(state).retailUnlockHashes.get(organization.id);
      return ok({ ok: expected !== undefined && sameSecret(password, expected) });
    },
  },
];
