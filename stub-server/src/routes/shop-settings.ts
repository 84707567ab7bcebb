// The shop's invoice settings routes: the per-kind settings, the bill
// counters, the checkout rules, the wholesale A4 columns, branch and staff
// UPI ids and the messaging integration.
//
// Like the real server, the stub keeps secrets out of the organisation
// settings that every answer carries: card-machine keys live in a store of
// their own (the settings keep only has-flags), and a retail unlock password
// is kept only as the hash that the unlock check compares. Writes need the
// manager right, except that a staff member manages their own UPI accounts.
//
// This area's records hang off the fixture data object, which a reset
// replaces, so a reset forgets them with it.
import { randomUUID } from "node:crypto";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import { recordOf } from "../../../web/lib/money/loose-numbers.js";
import { SECRET_MASK } from "../../../web/lib/settings/payment-terminal-config.js";
import { DEFAULT_CHECKOUT_SETTINGS } from "../../../web/lib/settings/shop-checkout-settings.js";
import {
  checkoutSettingsPatchRequestSchema,
  counterSetRequestSchema,
  invoiceApiBase,
  invoiceSettingsPatchRequestSchema,
  SETTINGS_PATHS,
  staffUpiDeleteRequestSchema,
  staffUpiSaveRequestSchema,
  UPI_QR_LABEL_MAX,
  whatsappConfigPatchRequestSchema,
  wholesaleColumnsPatchRequestSchema,
  branchUpiPatchRequestSchema,
  BILL_CASHIER_CODE_MAX,
  type SettingsInvoiceKind,
  type StaffUpiAccount,
  type StaffUpiResolved,
  type WhatsAppConfig,
} from "../../../web/lib/settings/settings-contract.js";
import { z } from "zod";

import { cleanBillCode } from "../../../web/lib/vocabulary/bill-number-template.js";
import { FIXTURE_IDS, type FixtureData, type StubBranch, type StubOrganization } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type OrganizationScope, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";
import { setRetailUnlockPassword } from "./onboarding-invites.js";

const TEXTS = {
  branchNotFound: "Branch not found",
  staffNotFound: "Staff not found",
  organizationNotFound: "Organization not found",
  accountNotFound: "UPI account not found",
  staffIdRequired: "staffId is required",
  notYourAccount: "You can only change your own UPI accounts",
  branchUnavailable: "Branch is not available to you",
  whatsappNotProvisioned: "WhatsApp is not provisioned for this shop",
  counterReadRefused: "Only the owner or the branch head can view bill numbering",
  counterSetRefused: "Only the owner or the branch head can set the next retail number",
  taxCounterOwnerOnly: "Tax bill numbering can only be changed by the owner.",
  numberAlreadyUsed: (issued: number) =>
    `Bill number ${issued} is already used — the next number must be ${issued + 1} or more`,
} as const;

/** Members holding the manager right ("org.manage"). */
const MANAGER_ROLES = rolesHolding("org.manage");

const TERMINAL_SECRETS = [
  ["merchantKey", "hasMerchantKey"],
  ["bridgeApiKey", "hasBridgeApiKey"],
] as const;

const INVOICE_SETTINGS_KEYS = ["invoice", "taxInvoice", "retailInvoice"] as const;

interface BranchUpi {
  defaultUpiVpa: string | null;
  defaultShowUpiQrOnInvoice: boolean;
}

interface StoredStaffUpi {
  id: string;
  organizationId: string;
  staffId: string;
  branchId: string | null;
  upiVpa: string;
  label: string | null;
  isDefault: boolean;
}

interface SettingsStore {
  /** Card-machine keys by organisation and invoice settings key; never part of the settings. */
  terminalSecrets: Map<string, Record<string, string>>;
  /** Next bill number by organisation, kind and branch. */
  counters: Map<string, number>;
  branchUpi: Map<string, BranchUpi>;
  staffUpi: StoredStaffUpi[];
  whatsapp: Map<string, WhatsAppConfig>;
}

const stores = new WeakMap<FixtureData, SettingsStore>();

function storeOf(state: StubState): SettingsStore {
  let store = stores.get(state.data);
  if (!store) {
    store = { terminalSecrets: new Map(), counters: new Map(), branchUpi: new Map(), staffUpi: [], whatsapp: new Map() };
    stores.set(state.data, store);
  }
  return store;
}

function shopOf(organization: StubOrganization): Record<string, unknown> {
  const shop = { ...recordOf(organization.settings.shop) };
  organization.settings = { ...organization.settings, shop };
  return shop;
}

function isManager(scope: OrganizationScope): boolean {
  return MANAGER_ROLES.includes(scope.membership.role);
}

// ---------------------------------------------------------------------------
// Secrets

/** The card-machine keys a test may check were kept (and never answered). */
export function storedTerminalSecretsOf(state: StubState, organizationId: string, settingsKey: string): Record<string, string> {
  return { ...storeOf(state).terminalSecrets.get(`${organizationId}|${settingsKey}`) };
}

/** The terminal settings without their keys; a typed key is kept apart, the mask or a blank keeps the stored one. */
function absorbTerminal(state: StubState, secretKey: string, current: unknown, patch: Record<string, unknown>): Record<string, unknown> {
  const secrets = storeOf(state).terminalSecrets;
  const kept = { ...secrets.get(secretKey) };
  const terminal: Record<string, unknown> = { ...recordOf(current), ...patch };
  for (const [secret, flag] of TERMINAL_SECRETS) {
    const typed = patch[secret];
    if (typeof typed === "string" && typed.trim() !== "" && typed !== SECRET_MASK) kept[secret] = typed.trim();
    delete terminal[secret];
    terminal[flag] = kept[secret] !== undefined || recordOf(current)?.[flag] === true;
  }
  secrets.set(secretKey, kept);
  return terminal;
}

/**
 * Moves every secret out of an organisation's settings: a retail unlock
 * password into the unlock check's hash, card-machine keys into their store.
 */
export function absorbSettingsSecrets(state: StubState, organization: StubOrganization): void {
  const shop = recordOf(organization.settings.shop);
  if (!shop) return;
  const cleaned = { ...shop };
  if ("retailUnlockPassword" in cleaned) {
    const password = cleaned.retailUnlockPassword;
    if (typeof password === "string" && password.trim() !== "") {
      setRetailUnlockPassword(state, organization.id, password.trim());
      cleaned.hasRetailUnlockPassword = true;
    }
    delete cleaned.retailUnlockPassword;
  }
  for (const key of INVOICE_SETTINGS_KEYS) {
    const invoice = recordOf(cleaned[key]);
    const terminal = recordOf(invoice?.paymentTerminal);
    if (invoice && terminal) {
      cleaned[key] = { ...invoice, paymentTerminal: absorbTerminal(state, `${organization.id}|${key}`, {}, terminal) };
    }
  }
  organization.settings = { ...organization.settings, shop: cleaned };
}

// ---------------------------------------------------------------------------
// Invoice settings

function kindPrefix(kind: SettingsInvoiceKind): "tax" | "retail" {
  return kind === "RETAIL" ? "retail" : "tax";
}

function setOrDelete(target: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined || value === null || value === "") delete target[key];
  else target[key] = value;
}

function mergeInvoice(state: StubState, secretKey: string, current: unknown, patch: Record<string, unknown>): Record<string, unknown> {
  const merged: Record<string, unknown> = { ...recordOf(current) };
  for (const [field, value] of Object.entries(patch)) {
    if (value === undefined) continue;
    if (field === "paymentTerminal") {
      const terminal = recordOf(value);
      if (terminal) merged[field] = absorbTerminal(state, secretKey, merged[field], terminal);
      else delete merged[field];
    } else if (typeof value === "string") {
      setOrDelete(merged, field, value.trim());
    } else {
      setOrDelete(merged, field, value);
    }
  }
  return merged;
}

function patchInvoiceSettings(kind: SettingsInvoiceKind) {
  return (context: RouteContext) => {
    const { state, request } = context;
    const { organization } = scopeOf(context);
    const body = parseBody(invoiceSettingsPatchRequestSchema, request.body);
    const shop = shopOf(organization);
    const prefix = kindPrefix(kind);
    const invoiceKey = `${prefix}Invoice`;
    if (body.invoice) shop[invoiceKey] = mergeInvoice(state, `${organization.id}|${invoiceKey}`, shop[invoiceKey], body.invoice);
    if (body.billNumberScheme !== undefined) setOrDelete(shop, `${prefix}BillNumberScheme`, body.billNumberScheme);
    if (body.billNumberCustomFormat !== undefined) setOrDelete(shop, `${prefix}BillNumberCustomFormat`, body.billNumberCustomFormat?.trim());
    if (body.billNumberScope !== undefined) setOrDelete(shop, `${prefix}BillNumberScope`, body.billNumberScope);
    if (body.continuousReset !== undefined) setOrDelete(shop, `${prefix}ContinuousReset`, body.continuousReset);
    if (body.printers !== undefined) setOrDelete(shop, "printers", body.printers);
    if (body.defaultUpiQrLabel !== undefined) setOrDelete(shop, "defaultUpiQrLabel", body.defaultUpiQrLabel.trim().slice(0, UPI_QR_LABEL_MAX));
    if (body.defaultInvoiceBillingView !== undefined) setOrDelete(shop, "defaultInvoiceBillingView", body.defaultInvoiceBillingView);
    if (body.billCashierCode !== undefined) {
      setOrDelete(shop, "billCashierCode", cleanBillCode(body.billCashierCode).slice(0, BILL_CASHIER_CODE_MAX));
    }
    if (body.invoiceAdminPolicy !== undefined) {
      setOrDelete(shop, "invoiceAdminPolicy", body.invoiceAdminPolicy && { ...recordOf(shop.invoiceAdminPolicy), ...body.invoiceAdminPolicy });
    }
    absorbSettingsSecrets(state, organization);
    return ok({ settings: structuredClone(organization.settings) });
  };
}

// ---------------------------------------------------------------------------
// Counters

function defaultBranchOf(state: StubState, organization: StubOrganization): StubBranch | null {
  const branches = state.data.branches.filter((branch) => branch.organizationId === organization.id);
  return branches.find((branch) => branch.isDefault) ?? branches[0] ?? null;
}

/** The branch whose series the request edits: the default branch for an org-wide series, else the request's. */
function counterBranch(state: StubState, scope: OrganizationScope, kind: SettingsInvoiceKind): StubBranch | null {
  const scopeKey = `${kindPrefix(kind)}BillNumberScope`;
  const global = recordOf(scope.organization.settings.shop)?.[scopeKey] === "global";
  if (!global && scope.branch !== null && scope.branch !== "all") return scope.branch;
  return defaultBranchOf(state, scope.organization);
}

function counterKey(organization: StubOrganization, kind: SettingsInvoiceKind, branch: StubBranch | null): string {
  return `${organization.id}|${kind}|${branch?.id ?? "-"}`;
}

function counterAnswer(kind: SettingsInvoiceKind, branch: StubBranch | null, next: number) {
  const code = (branch?.code ?? "main").toUpperCase();
  return { next, previewNumber: `${code}/${kind === "RETAIL" ? "R" : "T"}/${String(next).padStart(4, "0")}` };
}

/** The request's own branch (not the series' branch): its head may work its retail series. */
function headsRequestBranch(scope: OrganizationScope): boolean {
  const branch = scope.branch;
  const staffId = scope.membership.linkedStaffId;
  return branch !== null && branch !== "all" && staffId !== null && branch.headStaffId === staffId;
}

/** Managers read every series; a branch head reads the series of the branch they head. */
function assertMayReadCounter(scope: OrganizationScope): void {
  if (!isManager(scope) && !headsRequestBranch(scope)) throw new ApiFailure(403, "FORBIDDEN", TEXTS.counterReadRefused);
}

/** Managers set every series; a branch head only the retail one, as the page offers it. */
function assertMaySetCounter(scope: OrganizationScope, kind: SettingsInvoiceKind): void {
  if (isManager(scope)) return;
  if (kind === "RETAIL" && headsRequestBranch(scope)) return;
  throw new ApiFailure(403, "FORBIDDEN", kind === "RETAIL" ? TEXTS.counterSetRefused : TEXTS.taxCounterOwnerOnly);
}

/** The trailing number of a bill number ("INV-0041" -> 41), or 0 without one. */
function billSequence(billNumber: string): number {
  const digits = /(\d+)\D*$/.exec(billNumber)?.[1];
  return digits === undefined ? 0 : Number(digits);
}

/**
 * The highest sequence already issued in the series: bills of the kind at the
 * series' branch (any branch for an org-wide series). A number at or below it
 * would print a second bill with the same number.
 */
function highestIssued(state: StubState, scope: OrganizationScope, kind: SettingsInvoiceKind, branch: StubBranch | null): number {
  const global = recordOf(scope.organization.settings.shop)?.[`${kindPrefix(kind)}BillNumberScope`] === "global";
  let highest = 0;
  for (const sale of state.data.sales) {
    if (sale.organizationId !== scope.organization.id || sale.invoiceKind !== kind) continue;
    if (!global && branch !== null && sale.branchId !== branch.id) continue;
    highest = Math.max(highest, billSequence(sale.billNumber));
  }
  return highest;
}

function nextOf(state: StubState, scope: OrganizationScope, kind: SettingsInvoiceKind, branch: StubBranch | null): number {
  const stored = storeOf(state).counters.get(counterKey(scope.organization, kind, branch));
  return Math.max(stored ?? 1, highestIssued(state, scope, kind, branch) + 1);
}

function counterRoutes(kind: SettingsInvoiceKind): Route[] {
  const path = `${invoiceApiBase(kind)}${SETTINGS_PATHS.counterSuffix}`;
  return [
    {
      method: "GET",
      path,
      access: "organization",
      handle: (context) => {
        const scope = scopeOf(context);
        assertMayReadCounter(scope);
        const branch = counterBranch(context.state, scope, kind);
        return ok(counterAnswer(kind, branch, nextOf(context.state, scope, kind, branch)));
      },
    },
    {
      method: "POST",
      path,
      access: "organization",
      handle: (context) => {
        const scope = scopeOf(context);
        assertMaySetCounter(scope, kind);
        const { nextNumber } = parseBody(counterSetRequestSchema, context.request.body);
        const branch = counterBranch(context.state, scope, kind);
        const issued = highestIssued(context.state, scope, kind, branch);
        if (nextNumber <= issued) {
          // As a field issue, so the page shows the server's own words.
          const message = TEXTS.numberAlreadyUsed(issued);
          throw new ApiFailure(400, "VALIDATION_ERROR", message, [{ path: ["nextNumber"], code: "custom", message }]);
        }
        storeOf(context.state).counters.set(counterKey(scope.organization, kind, branch), nextNumber);
        return ok(counterAnswer(kind, branch, nextNumber));
      },
    },
  ];
}

// ---------------------------------------------------------------------------
// Checkout

export function checkoutOf(organization: StubOrganization) {
  const stored = recordOf(recordOf(organization.settings.shop)?.checkout) ?? {};
  const checkout: Record<string, unknown> = { ...DEFAULT_CHECKOUT_SETTINGS };
  for (const key of Object.keys(DEFAULT_CHECKOUT_SETTINGS)) {
    if (typeof stored[key] === typeof checkout[key]) checkout[key] = stored[key];
  }
  return checkout;
}

// ---------------------------------------------------------------------------
// Branch and staff UPI

/** A branch's UPI id and QR switch as the branch list shows them. */
export function branchUpiOf(state: StubState, branchId: string): BranchUpi {
  return { ...(storeOf(state).branchUpi.get(branchId) ?? { defaultUpiVpa: null, defaultShowUpiQrOnInvoice: false }) };
}

function branchOfOrganization(state: StubState, organization: StubOrganization, branchId: string): StubBranch {
  const branch = state.data.branches.find((candidate) => candidate.id === branchId && candidate.organizationId === organization.id);
  if (!branch) throw new ApiFailure(404, "NOT_FOUND", TEXTS.branchNotFound);
  return branch;
}

/** Only the staff member themself, or a manager, may change a staff member's UPI accounts. */
function assertMayManageStaffUpi(state: StubState, scope: OrganizationScope, staffId: string): void {
  const staff = state.data.staff.find((candidate) => candidate.id === staffId && candidate.organizationId === scope.organization.id);
  if (!staff) throw new ApiFailure(404, "NOT_FOUND", TEXTS.staffNotFound);
  if (!isManager(scope) && scope.membership.linkedStaffId !== staffId) throw new ApiFailure(403, "FORBIDDEN", TEXTS.notYourAccount);
}

function accountOf(state: StubState, scope: OrganizationScope, id: string): StoredStaffUpi {
  const account = storeOf(state).staffUpi.find((candidate) => candidate.id === id && candidate.organizationId === scope.organization.id);
  if (!account) throw new ApiFailure(404, "NOT_FOUND", TEXTS.accountNotFound);
  return account;
}

function makeDefault(state: StubState, account: StoredStaffUpi): void {
  for (const other of storeOf(state).staffUpi) {
    if (other.staffId === account.staffId) other.isDefault = other === account;
  }
}

/**
 * The UPI account a bill's payment QR uses: the one asked for, else the
 * staff member's default for the branch; billing reads it, so no management
 * right is needed.
 */
function resolveStaffUpi(state: StubState, scope: OrganizationScope, staffId: string, staffUpiId: string | null): StaffUpiResolved {
  const branchId = scope.branch !== null && scope.branch !== "all" ? scope.branch.id : null;
  const options = storeOf(state).staffUpi.filter(
    (account) =>
      account.organizationId === scope.organization.id &&
      account.staffId === staffId &&
      (branchId === null || account.branchId === null || account.branchId === branchId),
  );
  const chosen = options.find((account) => account.id === staffUpiId) ?? options.find((account) => account.isDefault) ?? options[0];
  if (chosen) {
    return {
      vpa: chosen.upiVpa,
      payeeName: null,
      upiQrLabel: chosen.label ?? null,
      source: "STAFF",
      options: options.map(accountView),
      defaultShowUpiQrOnInvoice: true,
    };
  }
  // Without a personal account the branch's own UPI id takes the payment,
  // printed as the branch's switch says.
  const branchUpi = branchId === null ? null : branchUpiOf(state, branchId);
  const branchVpa = branchUpi?.defaultUpiVpa ?? null;
  return {
    vpa: branchVpa,
    payeeName: null,
    upiQrLabel: null,
    source: branchVpa ? "BRANCH" : "NONE",
    options: options.map(accountView),
    defaultShowUpiQrOnInvoice: branchVpa ? branchUpi?.defaultShowUpiQrOnInvoice === true : true,
  };
}

function accountView(account: StoredStaffUpi): StaffUpiAccount {
  const { organizationId: _organization, ...view } = account;
  void _organization;
  return { ...view };
}

// ---------------------------------------------------------------------------
// Messaging integration

const UNPROVISIONED_WHATSAPP: WhatsAppConfig = {
  configured: false,
  enabled: false,
  templateName: null,
  displaySenderLabel: null,
  usage: { used: 0, quota: null },
  autoSendInvoices: false,
};

/** Connects the messaging integration of an organisation (the operations team's step). */
export function provisionWhatsApp(state: StubState, organizationId: string, config: Partial<WhatsAppConfig>): void {
  storeOf(state).whatsapp.set(organizationId, { ...UNPROVISIONED_WHATSAPP, configured: true, enabled: true, ...config });
}

export function whatsappOf(state: StubState, organizationId: string): WhatsAppConfig {
  return structuredClone(storeOf(state).whatsapp.get(organizationId) ?? UNPROVISIONED_WHATSAPP);
}

// ---------------------------------------------------------------------------
// Routes

export const shopSettingsRoutes: Route[] = [
  ...(["TAX", "RETAIL"] as const).flatMap((kind): Route[] => [
    {
      method: "PATCH",
      path: `${invoiceApiBase(kind)}${SETTINGS_PATHS.settingsSuffix}`,
      access: "organization",
      roles: MANAGER_ROLES,
      handle: patchInvoiceSettings(kind),
    },
    ...counterRoutes(kind),
  ]),
  {
    method: "GET",
    path: SETTINGS_PATHS.checkoutSettings,
    access: "organization",
    // Every bill screen reads the checkout rules.
    handle: (context) => ok(checkoutOf(scopeOf(context).organization)),
  },
  {
    method: "PATCH",
    path: SETTINGS_PATHS.checkoutSettings,
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const { organization } = scopeOf(context);
      const body = parseBody(checkoutSettingsPatchRequestSchema, context.request.body);
      const shop = shopOf(organization);
      shop.checkout = { ...recordOf(shop.checkout), ...body, requireCustomerAddress: body.collectCustomerAddress && body.requireCustomerAddress };
      return ok(checkoutOf(organization));
    },
  },
  {
    method: "PATCH",
    path: SETTINGS_PATHS.wholesaleInvoiceSettings,
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const { organization } = scopeOf(context);
      const body = parseBody(wholesaleColumnsPatchRequestSchema, context.request.body);
      const wholesale = recordOf(organization.settings.wholesale) ?? {};
      const invoice = { ...recordOf(wholesale.invoice), ...body };
      organization.settings = { ...organization.settings, wholesale: { ...wholesale, invoice } };
      return ok({ invoice: structuredClone(invoice) });
    },
  },
  {
    method: "PATCH",
    path: `${SETTINGS_PATHS.branchPrefix}:branchId`,
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const { state, params } = context;
      const branch = branchOfOrganization(state, scopeOf(context).organization, params.branchId ?? "");
      const body = parseBody(branchUpiPatchRequestSchema, context.request.body);
      const updated = { ...branchUpiOf(state, branch.id), ...body };
      storeOf(state).branchUpi.set(branch.id, updated);
      return ok({ id: branch.id, ...updated });
    },
  },
  {
    method: "GET",
    path: SETTINGS_PATHS.staffUpi,
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const scope = scopeOf(context);
      const staffId = request.query.get("staffId")?.trim() ?? "";
      // A bill made by someone without a staff profile (the owner) still takes
      // its payment on the branch's UPI id.
      if (request.query.get("resolve") === "1") return ok(resolveStaffUpi(state, scope, staffId, request.query.get("staffUpiId")));
      if (staffId === "") throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.staffIdRequired);
      assertMayManageStaffUpi(state, scope, staffId);
      const branchId = scope.branch !== null && scope.branch !== "all" ? scope.branch.id : null;
      const accounts = storeOf(state).staffUpi.filter(
        (account) =>
          account.organizationId === scope.organization.id &&
          account.staffId === staffId &&
          (branchId === null || account.branchId === null || account.branchId === branchId),
      );
      return ok(accounts.map(accountView));
    },
  },
  {
    method: "POST",
    path: SETTINGS_PATHS.staffUpi,
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const scope = scopeOf(context);
      const body = parseBody(staffUpiSaveRequestSchema, request.body);
      if (body.id !== undefined) {
        // Whose account it is comes from the stored account, never from the body.
        const account = accountOf(state, scope, body.id);
        assertMayManageStaffUpi(state, scope, account.staffId);
        if (body.isDefault) makeDefault(state, account);
        return ok(accountView(account));
      }
      assertMayManageStaffUpi(state, scope, body.staffId);
      if (body.branchId !== null) {
        const branch = branchOfOrganization(state, scope.organization, body.branchId);
        if (scope.membership.branchIds !== null && !scope.membership.branchIds.includes(branch.id)) {
          throw new ApiFailure(403, "INVALID_BRANCH", TEXTS.branchUnavailable);
        }
      }
      const accounts = storeOf(state).staffUpi;
      const first = !accounts.some((account) => account.organizationId === scope.organization.id && account.staffId === body.staffId);
      const account: StoredStaffUpi = {
        id: randomUUID(),
        organizationId: scope.organization.id,
        staffId: body.staffId,
        branchId: body.branchId,
        upiVpa: body.upiVpa,
        label: body.label?.trim() || null,
        isDefault: false,
      };
      accounts.push(account);
      if (first || body.isDefault) makeDefault(state, account);
      return ok(accountView(account), 201);
    },
  },
  {
    method: "DELETE",
    path: SETTINGS_PATHS.staffUpi,
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const scope = scopeOf(context);
      const body = parseBody(staffUpiDeleteRequestSchema, request.body);
      const account = accountOf(state, scope, body.id);
      assertMayManageStaffUpi(state, scope, account.staffId);
      const accounts = storeOf(state).staffUpi;
      accounts.splice(accounts.indexOf(account), 1);
      const next = accounts.find((other) => other.staffId === account.staffId);
      if (account.isDefault && next) makeDefault(state, next);
      return ok({ id: account.id });
    },
  },
  {
    method: "GET",
    path: SETTINGS_PATHS.whatsappConfig,
    access: "organization",
    // The settings page shows the integration's state to every member; only managers change it.
    handle: (context) => ok(whatsappOf(context.state, scopeOf(context).organization.id)),
  },
  {
    method: "PATCH",
    path: SETTINGS_PATHS.whatsappConfig,
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const { autoSendInvoices } = parseBody(whatsappConfigPatchRequestSchema, request.body);
      const current = storeOf(state).whatsapp.get(organization.id);
      if (!current) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.whatsappNotProvisioned);
      current.autoSendInvoices = autoSendInvoices;
      return ok(whatsappOf(state, organization.id));
    },
  },
];

// ---------------------------------------------------------------------------
// Test surface

const shopSettingsChangeSchema = z.object({
  organizationId: z.string().min(1).optional(),
  shop: z.record(z.string(), z.unknown()),
});

export const shopSettingsTestRoutes: Route[] = [
  {
    // Sets keys of an organisation's shop settings (default Test Traders),
    // e.g. the card-printing switch the operations team turns on; the other keys stay.
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/shop-settings`,
    access: "public",
    handle: ({ state, request }) => {
      const change = parseBody(shopSettingsChangeSchema, request.body);
      const id = change.organizationId ?? FIXTURE_IDS.testTraders;
      const organization = state.data.organizations.find((candidate) => candidate.id === id);
      if (!organization) throw new ApiFailure(404, "NOT_FOUND", TEXTS.organizationNotFound);
      Object.assign(shopOf(organization), change.shop);
      absorbSettingsSecrets(state, organization);
      return ok({ shop: structuredClone(organization.settings.shop) });
    },
  },
];
