// The settings calls of the invoice settings page against the stub server:
// what a manager may save and a cashier may not, the organisation settings
// answer reaching the session without a secret, the bill counters kept per
// kind and branch, and ids that travel URL-encoded.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { provisionWhatsApp, storedTerminalSecretsOf } from "../../stub-server/src/routes/shop-settings";
import type * as ApiClient from "../lib/api/api-client";
import type * as AuthStore from "../lib/session/auth-store";
import type * as SettingsClient from "../lib/settings/settings-client";
import { DEFAULT_CHECKOUT_SETTINGS, DEFAULT_INVOICE_ADMIN_POLICY } from "../lib/settings/shop-checkout-settings";

import { FakeShellStorage } from "./support/fake-shell-storage";
import { installBrowserLikeFetch, installPageHost, SHELL_USER_AGENT } from "./support/page-host";
import { installFreshHandoffs } from "./support/session-page";
import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const ORG = FIXTURE_IDS.testTraders;
const MERCHANT_KEY = "mk-live-7Q2x9";
const UNLOCK_PASSWORD = "Retail#2468";

const stub = useStub();
let client: typeof ApiClient;
let auth: typeof AuthStore;
let settings: typeof SettingsClient;

beforeEach(async () => {
  provisionWhatsApp(stub.server.state, ORG, { templateName: "invoice_pdf", usage: { used: 3, quota: 1000 } });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

/** A desktop page signed in as the account, on Test Traders' main branch, with fresh modules. */
async function signIn(email: string): Promise<void> {
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  const shell = new FakeShellStorage();
  installPageHost({ url: "vantrel://app.localhost/invoices/settings/index.html", userAgent: SHELL_USER_AGENT, shellInvoke: shell.handle });
  installBrowserLikeFetch();
  vi.stubGlobal("indexedDB", new IDBFactory());
  const tokens = await import("../lib/session/native-tokens");
  client = await import("../lib/api/api-client");
  auth = await import("../lib/session/auth-store");
  settings = await import("../lib/settings/settings-client");
  await installFreshHandoffs();
  await tokens.saveNativeTokens(await stub.tokens(email));
  client.setActiveOrganizationId(ORG);
  client.setActiveBranchId(FIXTURE_IDS.mainBranch);
  auth.useAuthStore.setState({ activeOrganizationId: ORG, activeOrgSettings: { shop: { brandName: "Test Traders" } } });
}

function saveInput(invoice: Record<string, unknown> = {}): SettingsClient.InvoiceSettingsSaveInput {
  return {
    invoice: { headerTitle: "Tax Invoice", ...invoice },
    numbering: { scheme: "continuous", reset: "never" },
    customFormat: "  ",
    scope: "per_branch",
    printers: { receipt: { printerName: "Counter TVS", port: 9100 }, label: { language: "ZPL" } },
    upiQrLabel: " ",
    billingView: "counter",
    cashierCode: " ",
    adminPolicy: { ...DEFAULT_INVOICE_ADMIN_POLICY },
  };
}

const COLUMNS = [
  { id: "description", label: "Description of Goods", source: "description", enabled: true },
  { id: "partNumber", label: "Part No.", source: "partNumber", enabled: false },
  { id: "qty", label: "Qty.", source: "qty", enabled: true },
] as const;

/** Each endpoint's call as the invoice settings page makes it. */
const ENDPOINTS: ReadonlyArray<[string, () => Promise<unknown>]> = [
  ["PATCH tax settings", () => settings.saveInvoiceSettings("TAX", saveInput())],
  ["PATCH retail QR label", () => settings.saveUpiQrLabel("RETAIL", "Scan to pay")],
  ["GET tax counter", () => settings.fetchInvoiceCounter("TAX")],
  ["POST retail counter", () => settings.setInvoiceCounter("RETAIL", "12")],
  ["PATCH checkout settings", () => settings.saveCheckoutSettings({ ...DEFAULT_CHECKOUT_SETTINGS, requireCustomerPhone: true })],
  ["PATCH wholesale columns", () => settings.saveWholesaleInvoiceColumns(ORG, [...COLUMNS])],
  ["PATCH branch UPI", () => settings.saveBranchUpi(FIXTURE_IDS.mainBranch, " shop@okaxis ")],
  ["PATCH branch QR flag", () => settings.saveBranchUpiQrFlag(FIXTURE_IDS.mainBranch, true)],
  ["GET another staff's UPI", () => settings.fetchStaffUpiAccounts(FIXTURE_IDS.packerStaff)],
  [
    "POST another staff's UPI",
    () => settings.addStaffUpiAccount({ staffId: FIXTURE_IDS.packerStaff, branchId: null, upiVpa: "suresh@ybl", label: null, isFirst: true }),
  ],
  ["GET messaging config", () => settings.fetchWhatsAppConfig()],
  ["PATCH messaging config", () => settings.saveWhatsAppAutoSend(true)],
];

describe("who may save", () => {
  it.each(ENDPOINTS)("%s: the owner may", async (_name, call) => {
    await signIn(FIXTURE_EMAILS.owner);
    await call();
  });

  // The fixture's cashier heads the main branch: the counters of that branch and
  // the messaging state are theirs to read, the retail series theirs to set.
  const OPEN_TO_THE_BRANCH_HEAD = new Set(["GET tax counter", "POST retail counter", "GET messaging config"]);

  it.each(ENDPOINTS.filter(([name]) => !OPEN_TO_THE_BRANCH_HEAD.has(name)))("%s: a cashier is refused", async (_name, call) => {
    await signIn(FIXTURE_EMAILS.cashier);
    await expect(call()).rejects.toMatchObject({ status: 403, code: "FORBIDDEN" });
  });

  it.each(ENDPOINTS.filter(([name]) => name.startsWith("PATCH")))("%s: a partner is refused", async (_name, call) => {
    await signIn(FIXTURE_EMAILS.partner);
    await expect(call()).rejects.toMatchObject({ status: 403, code: "FORBIDDEN" });
  });

  it("lets the head of the current branch read both series and set the retail one, never the tax one", async () => {
    await signIn(FIXTURE_EMAILS.cashier);
    expect((await settings.fetchInvoiceCounter("TAX")).next).toBe(44);
    expect(await settings.setInvoiceCounter("RETAIL", 15)).toMatchObject({ next: 15 });
    await expect(settings.setInvoiceCounter("TAX", 60)).rejects.toMatchObject({ status: 403, code: "FORBIDDEN" });
    expect(await settings.fetchWhatsAppConfig()).toMatchObject({ configured: true });
    await expect(settings.saveWhatsAppAutoSend(true)).rejects.toMatchObject({ status: 403 });
  });

  it("lets a cashier keep their own UPI accounts, but not another's, whatever staff id the body names", async () => {
    await signIn(FIXTURE_EMAILS.owner);
    await settings.addStaffUpiAccount({ staffId: FIXTURE_IDS.packerStaff, branchId: null, upiVpa: "suresh@ybl", label: null, isFirst: true });
    const [packerAccount] = await settings.fetchStaffUpiAccounts(FIXTURE_IDS.packerStaff);
    if (!packerAccount) throw new Error("the owner's add did not store an account");

    await signIn(FIXTURE_EMAILS.cashier);
    const own = FIXTURE_IDS.cashierStaff;
    await settings.addStaffUpiAccount({ staffId: own, branchId: FIXTURE_IDS.mainBranch, upiVpa: "ravi@okicici", label: " Personal ", isFirst: true });
    await settings.addStaffUpiAccount({ staffId: own, branchId: null, upiVpa: "+919812345671@paytm", label: "", isFirst: false });
    const accounts = await settings.fetchStaffUpiAccounts(own);
    expect(accounts.map((account) => [account.upiVpa, account.label, account.isDefault])).toEqual([
      ["ravi@okicici", "Personal", true],
      ["9812345671@paytm", null, false],
    ]);
    const second = accounts[1];
    if (!second) throw new Error("second account missing");
    await settings.setDefaultStaffUpiAccount(second);
    expect((await settings.fetchStaffUpiAccounts(own)).map((account) => account.isDefault)).toEqual([false, true]);

    const disguised = { ...packerAccount, staffId: own };
    await expect(settings.setDefaultStaffUpiAccount(disguised)).rejects.toMatchObject({ status: 403 });
    await expect(settings.removeStaffUpiAccount(disguised)).rejects.toMatchObject({ status: 403 });
    await settings.removeStaffUpiAccount(second);
    expect((await settings.fetchStaffUpiAccounts(own)).map((account) => [account.upiVpa, account.isDefault])).toEqual([["ravi@okicici", true]]);
  });

  it("lets every member read the checkout rules the bill screens need", async () => {
    await signIn(FIXTURE_EMAILS.cashier);
    expect(await settings.fetchCheckoutSettings()).toEqual(DEFAULT_CHECKOUT_SETTINGS);
  });
});

describe("the settings answer", () => {
  it("replaces the session's settings, and no secret is answered, kept in the settings or logged", async () => {
    const seeded = await fetch(`${stub.origin}/__test/organization`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ settings: { shop: { brandName: "Test Traders", retailUnlockPassword: UNLOCK_PASSWORD } } }),
    });
    expect(seeded.status).toBe(200);
    await signIn(FIXTURE_EMAILS.owner);
    const terminal = { provider: "paytm", enabled: true, mid: "MID1", clientId: "C1", merchantKey: MERCHANT_KEY };
    const saved = await settings.saveInvoiceSettings("TAX", saveInput({ gstin: " 27AAPFU0939F1ZV ", paymentTerminal: terminal }));

    const session = auth.useAuthStore.getState().activeOrgSettings;
    expect(session).toBe(saved);
    expect(session).toMatchObject({
      shop: {
        hasRetailUnlockPassword: true,
        defaultUpiQrLabel: "Pay via this",
        defaultInvoiceBillingView: "counter",
        taxBillNumberScheme: "continuous",
        taxContinuousReset: "never",
        taxInvoice: { gstin: "27AAPFU0939F1ZV", paymentTerminal: { provider: "paytm", hasMerchantKey: true } },
        printers: { receipt: { printerName: "Counter TVS" } },
      },
    });
    expect((session?.shop as Record<string, unknown>).billCashierCode).toBeUndefined();
    const everywhere = JSON.stringify([session, stub.server.state.data.organizations, await stub.requests()]);
    expect(everywhere).not.toContain(MERCHANT_KEY);
    expect(everywhere).not.toContain(UNLOCK_PASSWORD);
    expect(storedTerminalSecretsOf(stub.server.state, ORG, "taxInvoice")).toEqual({ merchantKey: MERCHANT_KEY });

    // The unlock check still knows the password, from its hash.
    const unlock = await client.apiFetch<{ ok: boolean }>("/api/v1/shop/retail-unlock", {
      method: "POST",
      body: JSON.stringify({ password: UNLOCK_PASSWORD }),
    });
    expect(unlock.ok).toBe(true);

    // Saving again with the mask keeps the stored key.
    await settings.saveInvoiceSettings("TAX", saveInput({ paymentTerminal: { ...terminal, merchantKey: "********" } }));
    expect(storedTerminalSecretsOf(stub.server.state, ORG, "taxInvoice")).toEqual({ merchantKey: MERCHANT_KEY });
  });

  it("is kept redacted in the session even when a server answers a secret", async () => {
    await signIn(FIXTURE_EMAILS.owner);
    auth.useAuthStore.getState().replaceActiveOrgSettings({
      shop: { retailUnlockPassword: UNLOCK_PASSWORD, retailInvoice: { paymentTerminal: { provider: "phonepe", bridgeApiKey: MERCHANT_KEY } } },
    });
    const session = auth.useAuthStore.getState().activeOrgSettings;
    expect(JSON.stringify(session)).not.toMatch(new RegExp(`${MERCHANT_KEY}|${UNLOCK_PASSWORD}`));
    expect(session).toMatchObject({ shop: { hasRetailUnlockPassword: true, retailInvoice: { paymentTerminal: { hasBridgeApiKey: true } } } });
  });

  it("merges the stored checkout answer into the session, requiring an address only while one is collected", async () => {
    await signIn(FIXTURE_EMAILS.owner);
    const stored = await settings.saveCheckoutSettings({ ...DEFAULT_CHECKOUT_SETTINGS, requireCustomerAddress: true, holdBillMaxMinutes: 90 });
    expect(stored.requireCustomerAddress).toBe(false);
    expect(auth.useAuthStore.getState().activeOrgSettings).toMatchObject({
      shop: { brandName: "Test Traders", checkout: { requireCustomerAddress: false, holdBillMaxMinutes: 30 } },
    });
  });
});

// The payment QR's account: the cashier's personal UPI id when set, otherwise
// the branch's own, printed as the branch's switch says.
describe("the payment QR's UPI account", () => {
  const resolve = (staffId: string) =>
    client.apiFetch<Record<string, unknown>>(`/api/v1/shop/staff-upi?resolve=1&branchId=${FIXTURE_IDS.mainBranch}${staffId ? `&staffId=${staffId}` : ""}`);

  it.each([
    { name: "the branch's id, switch on, for the owner without a staff profile", staff: "", personal: null, show: true, want: ["testtraders@okaxis", "BRANCH", true] },
    { name: "the branch's id, switch off", staff: "", personal: null, show: false, want: ["testtraders@okaxis", "BRANCH", false] },
    { name: "the branch's id for a cashier without a personal one", staff: FIXTURE_IDS.cashierStaff, personal: null, show: true, want: ["testtraders@okaxis", "BRANCH", true] },
    { name: "the cashier's personal id over the branch's", staff: FIXTURE_IDS.cashierStaff, personal: "ravi@okicici", show: false, want: ["ravi@okicici", "STAFF", true] },
  ])("$name", async ({ staff, personal, show, want }) => {
    await signIn(FIXTURE_EMAILS.owner);
    await settings.saveBranchUpi(FIXTURE_IDS.mainBranch, "testtraders@okaxis");
    await settings.saveBranchUpiQrFlag(FIXTURE_IDS.mainBranch, show);
    if (personal) await settings.addStaffUpiAccount({ staffId: staff, branchId: null, upiVpa: personal, label: null, isFirst: true });
    const answer = await resolve(staff);
    expect([answer.vpa, answer.source, answer.defaultShowUpiQrOnInvoice]).toEqual(want);
  });
});

describe("bill counters", () => {
  it("are kept per kind and branch: a POST is read back by the GET of the same series only", async () => {
    await signIn(FIXTURE_EMAILS.owner);
    expect(await settings.setInvoiceCounter("TAX", 50)).toEqual({ next: 50, previewNumber: "MAIN/T/0050" });
    expect(await settings.fetchInvoiceCounter("TAX")).toEqual({ next: 50, previewNumber: "MAIN/T/0050" });
    // The main branch has issued retail bill R-0007.
    expect((await settings.fetchInvoiceCounter("RETAIL")).next).toBe(8);
    client.setActiveBranchId(FIXTURE_IDS.godownBranch);
    expect((await settings.fetchInvoiceCounter("TAX")).next).toBe(1);
  });

  it("refuse a next number at or below one already issued, the fixture's bills included", async () => {
    await signIn(FIXTURE_EMAILS.owner);
    // The main branch's last tax bill is INV-0043.
    expect(await settings.fetchInvoiceCounter("TAX")).toMatchObject({ next: 44 });
    for (const taken of [43, 12]) {
      await expect(settings.setInvoiceCounter("TAX", taken)).rejects.toMatchObject({
        status: 400,
        message: "Bill number 43 is already used — the next number must be 44 or more",
      });
    }
    expect((await settings.fetchInvoiceCounter("TAX")).next).toBe(44);
  });

  it.each([0, -3, 2.5, "abc", ""])("refuses %j as the next number before sending it", async (value) => {
    await signIn(FIXTURE_EMAILS.owner);
    await expect(settings.setInvoiceCounter("TAX", value)).rejects.toThrow("Enter a whole number of 1 or more");
  });
});

describe("request paths", () => {
  it("carry ids URL-encoded", async () => {
    await signIn(FIXTURE_EMAILS.owner);
    await expect(settings.saveBranchUpi("main/../godown", null)).rejects.toMatchObject({ status: 404 });
    await expect(settings.fetchStaffUpiAccounts("x&staffId=" + FIXTURE_IDS.packerStaff)).rejects.toMatchObject({ status: 404 });
    const paths = (await stub.requests()).map((request) => `${request.path}?${request.query}`);
    expect(paths).toContain("/api/v1/shop/branches/main%2F..%2Fgodown?");
    expect(paths.some((path) => path.includes(`staffId=x%26staffId%3D${FIXTURE_IDS.packerStaff}`))).toBe(true);
  });

  it("refuse an invalid branch UPI id before sending", async () => {
    await signIn(FIXTURE_EMAILS.owner);
    await expect(settings.saveBranchUpi(FIXTURE_IDS.mainBranch, "not-an-id")).rejects.toThrow("Enter a valid UPI ID like name@bank");
  });
});
