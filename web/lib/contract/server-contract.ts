// What the web application and the maker's server agree on: the answer
// envelope, the request headers, when a session counts as gone, idempotent
// writes, and the shapes of the sign-in, organisation, sync and update answers.
//
// The API client reads answers with these schemas and the stub server (a test
// double of the maker's server, in stub-server/) builds its answers from them,
// so the two cannot drift apart unnoticed. Keep this module free of browser
// and Node APIs and of path aliases: both sides compile it.
import { z } from "zod";

import { lazySchema } from "./lazy-schema.ts";

/** Every server route of the JSON API lives under this prefix. */
export const API_PATH_PREFIX = "/api/v1/";

// ---------------------------------------------------------------------------
// Headers

/** Request headers the client sets and the server reads. */
export const API_HEADERS = {
  authorization: "Authorization",
  organizationId: "X-Organization-Id",
  branchId: "X-Branch-Id",
  client: "X-Vantrel-Client",
  retailUnlockCode: "X-Retail-Unlock-Code",
  warehouseApp: "X-Warehouse-App",
  idempotencyKey: "Idempotency-Key",
  contentType: "Content-Type",
} as const;

/** Value of the client header in the desktop shell and the Android app. */
export const NATIVE_CLIENT_MARKER = "native";

/** Branch header value that asks for every branch of the organisation. */
export const ALL_BRANCHES_ID = "all";

/** Value of the warehouse-app header on sign-in and refresh calls. */
export const WAREHOUSE_APP_MARKER = "1";

export const BEARER_PREFIX = "Bearer ";

/** Answer header set when a write was answered from an earlier identical key. */
export const IDEMPOTENT_REPLAY_HEADER = "Idempotent-Replayed";

// ---------------------------------------------------------------------------
// Envelope and error codes

/** The server's error codes; each key equals its value. */
export const API_ERROR_CODES = {
  UNAUTHORIZED: "UNAUTHORIZED",
  INVALID_CREDENTIALS: "INVALID_CREDENTIALS",
  EMAIL_NOT_VERIFIED: "EMAIL_NOT_VERIFIED",
  EMAIL_EXISTS: "EMAIL_EXISTS",
  EMAIL_SEND_FAILED: "EMAIL_SEND_FAILED",
  ALREADY_VERIFIED: "ALREADY_VERIFIED",
  INVALID_TOKEN: "INVALID_TOKEN",
  INVALID_REFRESH: "INVALID_REFRESH",
  SESSION_STALE: "SESSION_STALE",
  SESSION_NOT_CREATED: "SESSION_NOT_CREATED",
  NO_PASSWORD: "NO_PASSWORD",
  OAUTH_NO_PASSWORD: "OAUTH_NO_PASSWORD",
  INVALID_PASSWORD: "INVALID_PASSWORD",
  RATE_LIMITED: "RATE_LIMITED",
  CONFIRM_MISMATCH: "CONFIRM_MISMATCH",
  NO_DATA: "NO_DATA",
  INVALID_PAIRING: "INVALID_PAIRING",
  PAIRING_EXPIRED: "PAIRING_EXPIRED",
  INTERNAL_ERROR: "INTERNAL_ERROR",
  UNKNOWN: "UNKNOWN",
  NO_FILE: "NO_FILE",
  INVALID_FILE: "INVALID_FILE",
  FILE_TOO_LARGE: "FILE_TOO_LARGE",
  STORAGE_UNAVAILABLE: "STORAGE_UNAVAILABLE",
  DATABASE_BUSY: "DATABASE_BUSY",
  CORS_FORBIDDEN: "CORS_FORBIDDEN",
  ORG_REQUIRED: "ORG_REQUIRED",
  ORG_LIMIT: "ORG_LIMIT",
  SHOP_SECTOR_REQUIRED: "SHOP_SECTOR_REQUIRED",
  INVALID_BRANCH: "INVALID_BRANCH",
  ORG_WRONG_VERTICAL: "ORG_WRONG_VERTICAL",
  ORG_SETUP_INCOMPLETE: "ORG_SETUP_INCOMPLETE",
  FORBIDDEN: "FORBIDDEN",
  NOT_FOUND: "NOT_FOUND",
  CONFLICT: "CONFLICT",
  VALIDATION_ERROR: "VALIDATION_ERROR",
  DUPLICATE_EXPENSE: "DUPLICATE_EXPENSE",
  UNKNOWN_KIND: "UNKNOWN_KIND",
  STOCK_CONFLICT: "STOCK_CONFLICT",
  BUSINESS_RULE: "BUSINESS_RULE",
  INVALID_TOTP: "INVALID_TOTP",
  MFA_TOKEN_EXPIRED: "MFA_TOKEN_EXPIRED",
  EXCHANGE_ALREADY_USED: "EXCHANGE_ALREADY_USED",
} as const;

export type ApiErrorCode = keyof typeof API_ERROR_CODES;

/** One issue of a VALIDATION_ERROR's details, as the server reports it. */
export const validationIssueSchema = lazySchema(() => z.looseObject({
  code: z.string(),
  path: z.array(z.union([z.string(), z.number()])),
  message: z.string(),
  /** Type name of the value that was sent ("undefined" and "null" for a missing one). */
  received: z.string().optional(),
  expected: z.string().optional(),
  /** Kind of value a size rule applies to ("string", "number", ...). */
  type: z.string().optional(),
  origin: z.string().optional(),
  format: z.string().optional(),
}));
export type ValidationIssue = z.infer<typeof validationIssueSchema>;

export const apiErrorSchema = lazySchema(() => z.object({
  code: z.string(),
  message: z.string(),
  details: z.unknown().optional(),
}));
export type ApiError = z.infer<typeof apiErrorSchema>;

/** Details of a RATE_LIMITED answer. */
export const rateLimitDetailsSchema = lazySchema(() => z.looseObject({ retryAfterSec: z.number().nonnegative() }));

/** A failed answer: a 4xx or 5xx status with this body. */
export const apiFailureEnvelopeSchema = lazySchema(() => z.looseObject({ error: apiErrorSchema }));

/**
 * A successful answer: a 2xx status with the payload under data; any other
 * top-level member (for example meta of a paged list) travels beside it.
 */
export function apiSuccessEnvelopeSchema<Data extends z.ZodType>(data: Data) {
  return z.looseObject({ data });
}

/** Every JSON answer of the server, as the client sees it before unwrapping. */
export interface ApiEnvelope<Data = unknown> {
  data?: Data;
  error?: { code?: string; message?: string; details?: unknown };
  [member: string]: unknown;
}

// ---------------------------------------------------------------------------
// Session validity

/**
 * On the session's own calls (who am I, my organisations) these statuses mean
 * the session is gone: revoked, expired beyond refresh, or never valid.
 */
export const SESSION_INVALID_STATUSES: readonly number[] = [401, 403];

export function isSessionInvalidStatus(status: number): boolean {
  return SESSION_INVALID_STATUSES.includes(status);
}

// ---------------------------------------------------------------------------
// Sign-in and session

export const ORG_ROLES = ["OWNER", "PARTNER", "ACCOUNTANT", "VIEWER", "CASHIER", "LABEL_PRINTER"] as const;
export const orgRoleSchema = lazySchema(() => z.enum(ORG_ROLES));

export const passwordLoginRequestSchema = lazySchema(() => z.object({
  email: z.string().trim().min(1),
  password: z.string().min(1),
  /** A browser asks first whether the account needs an authenticator code. */
  probe: z.boolean().optional(),
}));

export const authenticatorCodeLoginRequestSchema = lazySchema(() => z.object({
  mfaToken: z.string().min(1),
  totpCode: z.string().min(1),
}));

export const loginRequestSchema = lazySchema(() => z.union([authenticatorCodeLoginRequestSchema, passwordLoginRequestSchema]));
export type LoginRequest = z.infer<typeof loginRequestSchema>;

/** Bearer tokens for native hosts (`data.native` of a sign-in, data of a refresh). */
export const nativeTokensSchema = lazySchema(() => z.looseObject({
  accessToken: z.string().min(1),
  refreshToken: z.string().min(1),
  /** Seconds the access token stays valid from the moment of the answer. */
  accessExpiresIn: z.number().positive(),
}));
export type NativeTokens = z.infer<typeof nativeTokensSchema>;

export const refreshRequestSchema = lazySchema(() => z.object({ refreshToken: z.string().min(1) }));
export const refreshAnswerSchema = nativeTokensSchema;

/** The organisation as a membership or list entry describes it. */
export const organizationSummarySchema = lazySchema(() => z.looseObject({
  id: z.string(),
  name: z.string(),
  businessType: z.string(),
  shopSector: z.string().nullable(),
  enableStaff: z.boolean(),
  enabledModules: z.record(z.string(), z.boolean()),
  settings: z.record(z.string(), z.unknown()).nullable(),
  timezone: z.string(),
}));

export const linkedStaffSchema = lazySchema(() => z.looseObject({
  id: z.string(),
  name: z.string(),
  access: z.record(z.string(), z.unknown()).nullable(),
}));

/**
 * Where the shop's bill series stand in a fiscal year: the highest sequence
 * any bill of each kind was printed with in the shop's own series
 * ("STORE/FY/SEQ"), and the store code tax bills carry. A till takes its next
 * number from here, so it must have it before its first bill.
 */
export const billCounterSchema = lazySchema(() => z.looseObject({
  fiscalYear: z.string().regex(/^\d{2}-\d{2}$/),
  tax: z.number().int().nonnegative(),
  retail: z.number().int().nonnegative(),
  storeCode: z.string().nullable(),
}));
export type BillCounter = z.infer<typeof billCounterSchema>;

export const organizationMembershipSchema = lazySchema(() => z.looseObject({
  organizationId: z.string(),
  role: orgRoleSchema,
  organization: organizationSummarySchema,
  linkedStaff: linkedStaffSchema.nullable(),
  /**
   * The shop's bill counter as the session starts (an older server leaves it
   * out). One that does not read is taken as none: the till then waits for
   * the counter before numbering a bill, rather than the session failing.
   */
  billCounter: billCounterSchema.optional().catch(undefined),
}));

/** Data of GET /api/v1/auth/me, and the user of a completed sign-in. */
export const sessionUserSchema = lazySchema(() => z.looseObject({
  id: z.string(),
  email: z.string(),
  name: z.string(),
  phone: z.string().nullable(),
  isPlatformAdmin: z.boolean(),
  organizationMembers: z.array(organizationMembershipSchema),
}));
export type SessionUser = z.infer<typeof sessionUserSchema>;

/** The password was right and the account asks for its authenticator code next. */
export const loginCodeStepAnswerSchema = lazySchema(() => z.object({
  requiresTotp: z.literal(true),
  mfaToken: z.string().min(1),
}));

export const loginSignedInAnswerSchema = lazySchema(() => z.looseObject({
  user: sessionUserSchema,
  native: nativeTokensSchema.optional(),
}));

export const loginAnswerSchema = lazySchema(() => z.union([loginCodeStepAnswerSchema, loginSignedInAnswerSchema]));
export type LoginAnswer = z.infer<typeof loginAnswerSchema>;

// ---------------------------------------------------------------------------
// Organisations

export const organizationListEntrySchema = lazySchema(() => z.looseObject({
  id: z.string(),
  name: z.string(),
  role: orgRoleSchema,
  businessType: z.string(),
  shopSector: z.string().nullable(),
  enableStaff: z.boolean(),
  enabledModules: z.record(z.string(), z.boolean()),
  orgSettings: z.record(z.string(), z.unknown()).nullable(),
  timezone: z.string(),
  linkedStaff: linkedStaffSchema.nullable(),
  canDelete: z.boolean(),
  canCancelScheduledDeletion: z.boolean(),
  scheduledDeletionAt: z.string().nullable(),
}));
export type OrganizationListEntry = z.infer<typeof organizationListEntrySchema>;

/** Data of GET /api/v1/organizations/list. */
export const organizationListAnswerSchema = lazySchema(() => z.looseObject({
  organizations: z.array(organizationListEntrySchema),
  activeOrganizationId: z.string().nullable(),
  canCreateMore: z.boolean(),
  maxOrganizations: z.number().int().positive(),
}));

export const organizationSwitchRequestSchema = lazySchema(() => z.object({
  organizationId: z.string().min(1),
  returnTo: z.string().optional(),
}));

/** Data of POST /api/v1/organizations/switch. */
export const organizationSwitchAnswerSchema = lazySchema(() => z.looseObject({
  redirectTo: z.string(),
  organization: organizationListEntrySchema,
}));

// ---------------------------------------------------------------------------
// Branches and books status

export const BRANCH_SCOPES = ["SHARED", "ISOLATED"] as const;

/** How branches share customers, stock and credit. */
export const branchSharingSettingsSchema = lazySchema(() => z.looseObject({
  enabled: z.boolean(),
  preset: z.string(),
  customers: z.enum(BRANCH_SCOPES),
  inventory: z.enum(BRANCH_SCOPES),
  udhaar: z.enum(BRANCH_SCOPES),
}));

export const shopBranchSchema = lazySchema(() => z.looseObject({
  id: z.string(),
  code: z.string(),
  name: z.string().optional(),
  isDefault: z.boolean(),
}));

/**
 * Data of GET /api/v1/shop/branches: the organisation's branches; with
 * config=1 also the member's locked branch, whether the member may view all
 * branches, and the sharing settings.
 */
export const shopBranchListAnswerSchema = lazySchema(() => z.looseObject({ branches: z.array(shopBranchSchema) }));
export const shopBranchConfigAnswerSchema = lazySchema(() => z.looseObject({
  branches: z.array(shopBranchSchema),
  lockedBranchId: z.string().nullable(),
  canViewAllBranches: z.boolean(),
  settings: branchSharingSettingsSchema,
}));

/** Data of GET /api/v1/books/status; the client keeps it as received. */
export const booksStatusSchema = lazySchema(() => z.looseObject({
  currentPeriod: z.string(),
  gstinConfigured: z.boolean(),
  gstin: z.string().nullable().optional(),
  fixQueueCount: z.number().int().nonnegative().optional(),
  unpostedBooks: z.looseObject({
    unpostedSales: z.number(),
    unpostedPurchases: z.number(),
    unpostedExpenses: z.number(),
  }),
  postingQueue: z.looseObject({
    pendingServerOutbox: z.number(),
    failedServerOutbox: z.number(),
    pendingApprovals: z.number(),
    unpostedTotal: z.number(),
  }),
  booksHealth: z.looseObject({ unpostedTotal: z.number() }).nullable().optional(),
}));

// ---------------------------------------------------------------------------
// Health and versions

/** Data of GET /api/v1/health: the server's clock, as an ISO time. */
export const healthAnswerSchema = lazySchema(() => z.looseObject({ timestamp: z.string() }));

export const versionInfoSchema = lazySchema(() => z.looseObject({
  latest: z.string(),
  minRequired: z.string(),
  notes: z.string().optional(),
}));

/** GET /api/v1/app/version answers this, bare or under data. */
export const appVersionAnswerSchema = lazySchema(() => z.looseObject({
  desktop: versionInfoSchema,
  android: versionInfoSchema,
}));

// ---------------------------------------------------------------------------
// Idempotent writes
//
// A bill post carries the header Idempotency-Key (the bill's client id) and an
// outbox item carries its own id. A repeat of either must answer the record
// that the first request created, never create a second one: the client
// retries after lost answers and cannot tell a lost request from a lost answer.

// ---------------------------------------------------------------------------
// Sync

export const OUTBOX_KINDS = [
  "sale.create",
  "return.create",
  "stock.adjust",
  "customer.upsert",
  "purchase.create",
  "expense.create",
  "udhaar.payment",
  "attendance.check_in",
  "attendance.check_out",
  "attendance.correct",
  "wholesale.order.create",
  "wholesale.order.draft",
] as const;
export const outboxKindSchema = lazySchema(() => z.enum(OUTBOX_KINDS));

/** Body of POST /api/v1/sync/push. */
export const syncPushRequestSchema = lazySchema(() => z.object({
  deviceId: z.string().nullable(),
  items: z.array(
    z.object({
      id: z.string().min(1),
      kind: outboxKindSchema,
      payload: z.record(z.string(), z.unknown()),
    }),
  ),
}));

/** "applied" and "duplicate" settle an item; any other status is a failure. */
export const SYNC_PUSH_SETTLED_STATUSES = ["applied", "duplicate"] as const;

export const syncPushResultSchema = lazySchema(() => z.looseObject({
  id: z.string(),
  status: z.string(),
  billNumber: z.string().optional(),
  code: z.string().optional(),
  error: z.string().optional(),
}));

/** Data of POST /api/v1/sync/push. */
export const syncPushAnswerSchema = lazySchema(() => z.looseObject({
  results: z.array(syncPushResultSchema),
  /** Ids of changed records by record type, for the delta pull. */
  affected: z.record(z.string(), z.array(z.string())).optional(),
}));

export const syncStorageSchema = lazySchema(() => z.looseObject({
  usedBytes: z.number().nonnegative(),
  quotaBytes: z.number().nonnegative(),
  cloudEnabled: z.boolean(),
}));

const syncRows = lazySchema(() => z.array(z.looseObject({ id: z.union([z.string(), z.number()]) })));

/**
 * The record lists of a pull answer besides the inventory, in the order a
 * records page walks them (each list by id).
 */
export const SYNC_PULL_RECORD_LISTS = [
  "sales",
  "returns",
  "customers",
  "credits",
  "creditEntries",
  "purchases",
  "expenses",
  "staff",
  "attendance",
] as const;
export type SyncPullRecordList = (typeof SYNC_PULL_RECORD_LISTS)[number];

/**
 * The lists whose records the server deletes (an item or a product, a
 * customer, a bill and the return receipts it drops with it, an expense it
 * recorded and withdrew): a pull since a cursor names the ones deleted since
 * then in `deleted`, by list.
 */
export const SYNC_PULL_DELETED_LISTS = ["inventory", "sales", "returns", "customers", "expenses"] as const;
export type SyncPullDeletedList = (typeof SYNC_PULL_DELETED_LISTS)[number];

/**
 * Ids deleted on the server since the pull's `since`, by list, that are not
 * there now (a record deleted and made again is handed as a record, not
 * here). A device removes them before it writes the rows of the same answer,
 * and passes over a list it does not keep.
 */
const syncDeletedIds = lazySchema(() => z.record(z.string(), z.array(z.string())));

/**
 * Data of GET /api/v1/sync/pull; rows pass into the local store as they come.
 *
 * A pull is paged both ways. The inventory comes `inventoryLimit` rows a page
 * (`inventoryCursor` asks the next), the other records `recordsLimit` rows a
 * page across all their lists (`recordsCursor` asks the next). An answer to a
 * request with neither cursor starts both; one with a cursor continues only
 * that part, and its other part is empty, so no record is handed twice in one
 * pull. Without `recordsLimit` the records come whole, and without the two
 * records fields an answer has no more of them (an older server). The ids
 * deleted since the cursor (`deleted`) are paged with the records, after
 * their lists, by list and id. `cursor`
 * and the shop's settings are in every answer; the first answer's cursor is
 * where the next pull starts once every page is in.
 */
export const syncPullResultSchema = lazySchema(() => z.looseObject({
  sales: syncRows,
  returns: syncRows,
  inventory: syncRows,
  customers: syncRows,
  credits: syncRows,
  creditEntries: syncRows,
  purchases: syncRows,
  expenses: syncRows,
  staff: syncRows,
  attendance: syncRows.optional(),
  storage: syncStorageSchema.nullable(),
  cursor: z.string().nullable(),
  windowDays: z.number().int().positive(),
  invoiceSettings: z.record(z.string(), z.unknown()).nullable(),
  storeCode: z.string().nullable(),
  billSeq: z.number().int(),
  inventoryNextCursor: z.string().nullable(),
  inventoryHasMore: z.boolean(),
  recordsNextCursor: z.string().nullable().optional(),
  recordsHasMore: z.boolean().optional(),
  deleted: syncDeletedIds.optional(),
  /**
   * Announced by the first answer of a pull (neither cursor asked): how many
   * inventory rows, and how many records and deleted ids, the whole pull
   * hands. A device shows how far its first pull has come by them.
   */
  inventoryTotal: z.number().int().nonnegative().optional(),
  recordsTotal: z.number().int().nonnegative().optional(),
}));

/** Data of GET /api/v1/sync/changes, the manifest of a delta pull. */
export const syncChangesSchema = lazySchema(() => z.looseObject({
  hasChanges: z.boolean(),
  inventoryIds: z.array(z.string()).optional(),
  deleted: syncDeletedIds.optional(),
}));

/**
 * The lists of the wholesale pull's `deleted`: the items deleted since its
 * `since`, whose catalogue rows a device removes, and the party orders
 * deleted since, which leave its order list.
 */
export const WHOLESALE_PULL_DELETED_LISTS = ["inventory", "orders"] as const;
export type WholesalePullDeletedList = (typeof WHOLESALE_PULL_DELETED_LISTS)[number];

/**
 * Data of GET /api/v1/sync/wholesale/pull; `deleted` names, as the pull's,
 * what was deleted since `since`, by the lists of `WHOLESALE_PULL_DELETED_LISTS`.
 */
export const wholesalePullResultSchema = lazySchema(() => z.looseObject({
  orders: syncRows,
  profiles: z.array(z.looseObject({})),
  cursor: z.string().nullable(),
  deleted: syncDeletedIds.optional(),
}));

// ---------------------------------------------------------------------------
// Desktop updates
//
// The shell's updater asks the update endpoint with its target, architecture
// and running version filled in. "No update" is status 204 with no body; an
// update is status 200 with the manifest below (not enveloped: the updater
// reads it directly), whose signature is checked against the shell's key.

export const DESKTOP_UPDATE_PATH_TEMPLATE = "/api/desktop-updates/{{target}}/{{arch}}/{{current_version}}";

export const desktopUpdateManifestSchema = lazySchema(() => z.object({
  version: z.string().min(1),
  notes: z.string().optional(),
  pub_date: z.string().optional(),
  url: z.string().min(1),
  signature: z.string().min(1),
}));
export type DesktopUpdateManifest = z.infer<typeof desktopUpdateManifestSchema>;

// ---------------------------------------------------------------------------
// Accounts: registration, e-mail verification and password reset
//
// The password and name rules repeat the client's input rules, so that a
// request which skipped the form is refused the same way.

const accountPasswordSchema = lazySchema(() => z
  .string()
  .min(8, "Password must be at least 8 characters")
  .max(128, "Password must be at most 128 characters")
  .regex(/^\S+$/, "Password cannot contain spaces")
  .regex(/[a-z]/, "Password must include a lowercase letter")
  .regex(/[A-Z]/, "Password must include an uppercase letter")
  .regex(/[0-9]/, "Password must include a number"));

/** Body of POST /api/v1/auth/register. */
export const registerRequestSchema = lazySchema(() => z.object({
  name: z.string().trim().min(2).max(100),
  email: z.string().trim().min(1).max(160),
  password: accountPasswordSchema,
  phone: z.string().trim().max(20).optional(),
  inviteToken: z.string().trim().min(1).optional(),
}));

/** Data of the account routes that only report what happened (register, forgot, verify, resend). */
export const accountMessageAnswerSchema = lazySchema(() => z.looseObject({ message: z.string().optional() }));

/** Body of POST /api/v1/auth/forgot-password and POST /api/v1/auth/resend-verification. */
export const accountEmailRequestSchema = lazySchema(() => z.object({ email: z.string().trim().min(1).max(160) }));

/** Body of POST /api/v1/auth/reset-password. */
export const resetPasswordRequestSchema = lazySchema(() => z.object({
  token: z.string().min(1),
  email: z.string().trim().min(1).max(160),
  password: accountPasswordSchema,
}));

/** Body of POST /api/v1/auth/verify-email. */
export const verifyEmailRequestSchema = lazySchema(() => z.object({ token: z.string().min(1) }));

// ---------------------------------------------------------------------------
// Invitations

/** An invitation whose purpose is this (or that names a shop) lets staff sign in to one shop. */
export const STAFF_LOGIN_INVITATION_PURPOSE = "staff_login";

/** Data of GET /api/v1/invite/:token/accept. */
export const invitationSchema = lazySchema(() => z.looseObject({
  email: z.string(),
  organizationId: z.string(),
  organizationName: z.string(),
  role: orgRoleSchema,
  purpose: z.string().nullable(),
  shop: z.looseObject({ name: z.string() }).nullable(),
  invitedByName: z.string().nullable(),
}));
export type Invitation = z.infer<typeof invitationSchema>;

/** Data of POST /api/v1/invite/:token/accept. */
export const invitationAcceptAnswerSchema = lazySchema(() => z.looseObject({
  organizationId: z.string(),
  organizationName: z.string(),
  /** Where the new member starts; the client checks it like any target from outside. */
  landingPath: z.string().nullable(),
}));

/** One member of GET /api/v1/organizations/{orgId}/members. */
export const organizationMemberSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  userId: z.string().min(1),
  user: z.looseObject({ name: z.string().nullable(), email: z.string().nullable() }),
  role: orgRoleSchema,
  partnerProjectCount: z.number().int().min(0).optional(),
  partnerProjects: z.array(z.looseObject({ name: z.string().nullable().optional() })).optional(),
  inventoryBranchScope: z.enum(["ALL", "SINGLE"]).optional(),
  inventoryBranchId: z.string().nullable().optional(),
  canViewAllBranches: z.boolean().optional(),
}));
export type OrganizationMember = z.infer<typeof organizationMemberSchema>;

/**
 * An e-mail invitation to join the organisation that is neither accepted nor
 * expired. Its id names it on the list only; the token that accepts it never
 * leaves the mail.
 */
export const pendingInvitationSchema = lazySchema(() => z.looseObject({
  id: z.string().min(1),
  email: z.string().min(1),
  role: orgRoleSchema,
  /** Null for an invitation without a time limit. */
  expiresAt: z.string().nullable(),
}));
export type PendingInvitation = z.infer<typeof pendingInvitationSchema>;

/**
 * The whole answer of GET /api/v1/organizations/{orgId}/members: the members
 * as its data and the pending invitations beside them, so that a caller
 * reading only the data keeps working (a server that lists none sends none).
 */
export const membersAnswerSchema = lazySchema(() => apiSuccessEnvelopeSchema(z.array(organizationMemberSchema)).extend({
  invitations: z.array(pendingInvitationSchema).optional(),
}));

export const PROJECT_INVITE_STATUSES = ["joined", "pending_approval"] as const;

/** Data of POST /api/v1/project-invite/:token/accept. */
export const projectInviteAcceptAnswerSchema = lazySchema(() => z.looseObject({
  status: z.enum(PROJECT_INVITE_STATUSES),
  redirectTo: z.string().nullable(),
}));

// ---------------------------------------------------------------------------
// Creating an organisation, joining a warehouse, Developer Mode

export const GST_REGISTRATION_TYPES = ["regular", "unregistered"] as const;

/** Body of POST /api/v1/organizations. */
export const organizationCreateRequestSchema = lazySchema(() => z.object({
  name: z.string().trim().min(2).max(100),
  businessType: z.string().min(1),
  shopSector: z.string().nullable(),
  shopBusinessTypes: z.array(z.string().min(1)),
  shopCustomBusinessType: z.string().trim().max(120).nullable(),
  enableStaff: z.boolean().optional(),
  timezone: z.string().min(1),
  defaultCompletionDays: z.number().int().min(1),
  settings: z.looseObject({
    modules: z.record(z.string(), z.boolean()),
    shop: z.looseObject({
      brandName: z.string().trim().min(1).optional(),
      taxInvoice: z.looseObject({
        gstin: z.string().length(15).optional(),
        gstRegistrationType: z.enum(GST_REGISTRATION_TYPES),
      }),
    }),
  }),
}));
export type OrganizationCreateRequest = z.infer<typeof organizationCreateRequestSchema>;

/** Data of POST /api/v1/organizations: the new organisation as the list shows it. */
export const organizationCreateAnswerSchema = organizationListEntrySchema;

/** Body of POST /api/v1/wholesale/warehouse/join. */
export const warehouseJoinRequestSchema = lazySchema(() => z.object({ code: z.string().trim().min(4).max(32) }));

/** Data of POST /api/v1/wholesale/warehouse/join. */
export const warehouseJoinAnswerSchema = lazySchema(() => z.looseObject({
  organizationId: z.string(),
  landingPath: z.string().nullable(),
}));

/** Body of POST /api/v1/shop/retail-unlock: the Developer Mode code, sent under the name the server reads. */
export const retailUnlockRequestSchema = lazySchema(() => z.object({ password: z.string().min(1).max(32) }));

/** Data of POST /api/v1/shop/retail-unlock. */
export const retailUnlockAnswerSchema = lazySchema(() => z.looseObject({ ok: z.boolean() }));

// ---------------------------------------------------------------------------
// Google sign-in in native hosts

/** Body of POST /api/v1/auth/google/native/exchange: the one-time code of the return link. */
export const googleNativeExchangeRequestSchema = lazySchema(() => z.object({ code: z.string().min(1) }));

/** Data of POST /api/v1/auth/google/native/exchange; without native tokens no session was made. */
export const googleNativeExchangeAnswerSchema = lazySchema(() => z.looseObject({ native: nativeTokensSchema.optional() }));
