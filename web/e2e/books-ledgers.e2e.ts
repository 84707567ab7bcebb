// The books' ledgers in Chromium against the stub: an accountant's journal
// above the maker-checker threshold waits in Approvals until the owner
// approves it, and then reaches the balanced trial balance; the monthly close
// downloads a CA pack ZIP that opens; the opening-balance import posts the
// parsed lines; a payment against a bill is recorded once however often it
// is sent.
import { readFile } from "node:fs/promises";

import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { FIXTURE_PASSWORD, ownerPage } from "./bill-page";
import { postToStub, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin, { resetAfter: true });

const BOOKS = `${origin}/books/index.html`;
const ORGANIZATION = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";

function poll<Value>(read: () => Promise<Value> | Value, timeout = 30_000) {
  return expect.poll(read, { timeout });
}

async function openBooks(page: Page, query: string): Promise<void> {
  await page.goto(`${BOOKS}${query}`);
  await page.getByTestId("books-workspace").waitFor({ timeout: 30_000 });
}

/** A call to the stub's API as the owner. */
async function ownerApi<Data>(path: string, init: { method?: string; body?: unknown } = {}): Promise<{ status: number; data: Data }> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: "owner@testtraders.test" });
  const response = await fetch(`${origin}${path}`, {
    method: init.method ?? "GET",
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORGANIZATION, "Content-Type": "application/json" },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  return { status: response.status, data: ((await response.json()) as { data: Data }).data };
}

/** The names of the entries of a ZIP archive, read from its central directory. */
function zipEntryNames(zip: Buffer): string[] {
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  expect(end).toBeGreaterThan(0);
  const count = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  const names: string[] = [];
  for (let index = 0; index < count; index += 1) {
    expect(zip.readUInt32LE(at)).toBe(0x02014b50);
    const nameLength = zip.readUInt16LE(at + 28);
    const extra = zip.readUInt16LE(at + 30);
    const comment = zip.readUInt16LE(at + 32);
    names.push(zip.subarray(at + 46, at + 46 + nameLength).toString("utf8"));
    at += 46 + nameLength + extra + comment;
  }
  return names;
}

interface TrialBalance {
  balanced: boolean;
  totalDebitPaise: string;
  rows: { code: string; debitPaise: string; creditPaise: string }[];
}

describe("the books' ledgers", () => {
  it("holds an accountant's large journal for the owner's approval, then posts it balanced", async () => {
    const { email } = await postToStub<{ email: string }>(origin, "/__test/books-accountant");
    const accountant = await signedInShellPage(chrome, origin, email, FIXTURE_PASSWORD);
    await openBooks(accountant, "?area=accounts&section=journals");
    const entry = accountant.getByTestId("journal-entry");
    await entry.getByLabel("Narration").fill("Capital brought in");
    const lines = entry.getByTestId("journal-line");
    await lines.nth(0).getByLabel("Debit ₹").fill("75000");
    await lines.nth(1).getByLabel("Account code").fill("CAPITAL");
    await lines.nth(1).getByLabel("Credit ₹").fill("75000");
    await entry.getByTestId("post-journal").click();
    await accountant.getByText("Journal sent for approval").first().waitFor();
    expect((await ownerApi<TrialBalance>("/api/v1/books/reports?report=trial-balance")).data.rows).toEqual([]);

    await openBooks(accountant, "?area=accounts&section=approvals");
    const waiting = accountant.getByTestId("approval-request");
    await poll(() => waiting.count()).toBe(1);
    expect(await waiting.textContent()).toContain("Waiting for an approver with accounts.approve.");
    expect(await waiting.textContent()).toContain("CAPITAL D 0.00 / C 75,000.00");

    const owner = await ownerPage(chrome, origin);
    await openBooks(owner, "?area=accounts&section=approvals");
    const request = owner.getByTestId("approval-request");
    await request.getByRole("button", { name: "Review" }).click();
    await request.getByTestId("approve-request").click();
    await owner.getByText("Approval decision recorded.").first().waitFor();
    await poll(() => owner.getByText("No pending approval requests.").count()).toBe(1);

    await openBooks(owner, "?area=accounts&section=trial-balance");
    await poll(() => owner.getByTestId("trial-balance-title").textContent()).toBe("Trial balance · balanced");
    await poll(() => owner.getByTestId("trial-balance-total-debit").textContent()).toBe("₹75,000");
  }, 120_000);

  it("closes the month and downloads the CA pack as a ZIP that opens", async () => {
    await ownerApi("/api/v1/books/journals", { method: "POST", body: { narration: "Till float", lines: [{ code: "CASH", debitRupees: 500 }, { code: "CAPITAL", creditRupees: 500 }] } });
    const page = await ownerPage(chrome, origin);
    await openBooks(page, "?area=overview");
    const card = page.getByTestId("monthly-close");
    await poll(() => card.getByText("Ready for CA review").count()).toBe(1);
    await card.getByTestId("close-month").click();
    await card.getByTestId("ca-pack-ready").waitFor();
    expect(await card.getByTestId("ca-pack-ready").textContent()).toContain("CA pack ready — download all 3 files as ZIP or open Export jobs.");
    const [download] = await Promise.all([page.waitForEvent("download"), card.getByTestId("ca-pack-zip").click()]);
    const zip = await readFile((await download.path())!);
    const names = zipEntryNames(zip);
    expect(names).toHaveLength(3);
    expect(names.some((name) => name.startsWith("trial-balance-"))).toBe(true);
    expect(zip.toString("utf8")).toContain('"CASH","Cash in hand","ASSET","500.00","0.00"');
  }, 120_000);

  it("posts an imported opening trial balance as parsed", async () => {
    const page = await ownerPage(chrome, origin);
    await openBooks(page, "?area=setup&section=periods");
    const card = page.getByTestId("opening-import");
    await card.getByLabel("Trial balance CSV").fill('Account,Debit,Credit\n"Cash","1,50,000","0"\nCapital\t0\t1,50,000\nNotes only,12');
    await card.getByRole("button", { name: "Preview rows" }).click();
    const rows = card.getByTestId("opening-row");
    await poll(() => rows.count()).toBe(2);
    await card.getByLabel("Ledger code Cash").fill("cash");
    await card.getByTestId("post-opening").click();
    await page.getByText("Map at least two account codes before posting").first().waitFor();
    await card.getByLabel("Ledger code Capital").fill("CAPITAL");
    await card.getByTestId("post-opening").click();
    await page.getByText("Opening balances posted.").first().waitFor();
    await poll(() => card.getByTestId("opening-row").count()).toBe(0);

    const trial = (await ownerApi<TrialBalance>("/api/v1/books/reports?report=trial-balance")).data;
    expect(trial.balanced).toBe(true);
    expect(trial.rows.map((row) => [row.code, row.debitPaise, row.creditPaise])).toEqual([
      ["CASH", "15000000", "0"],
      ["CAPITAL", "0", "15000000"],
    ]);

    // A hard-locked month offers no more locks and takes no journal dated in it.
    const today = new Date();
    const monthKey = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, "0")}`;
    const month = page.locator(`[data-testid="period-row"][data-period="${monthKey}"]`);
    await month.getByRole("button", { name: "Hard lock" }).click();
    await page.getByText("Period lock updated.").first().waitFor();
    await poll(() => month.getByRole("button", { name: "Soft lock" }).isDisabled()).toBe(true);
    expect(await month.getByRole("button", { name: "Hard lock" }).isDisabled()).toBe(true);
    const refused = await ownerApi<unknown>("/api/v1/books/journals", { method: "POST", body: { narration: "Late entry", lines: [{ code: "CASH", debitRupees: 1 }, { code: "CAPITAL", creditRupees: 1 }] } });
    expect(refused.status).toBe(409);
  }, 120_000);

  it("records a payment against a bill once, however often it is sent", async () => {
    await ownerApi("/api/v1/books/journals", { method: "POST", body: { narration: "Bill RT-9", lines: [{ code: "PURCHASE", debitRupees: 1000 }, { code: "AP:Ravi Textiles", creditRupees: 1000 }] } });
    const page = await ownerPage(chrome, origin);
    await openBooks(page, "?area=accounts&section=parties");
    const row = page.getByTestId("party-row");
    await poll(() => row.count()).toBe(1);
    await row.getByRole("button", { name: "View ledger" }).click();
    const payment = page.getByTestId("party-payment");
    await payment.getByLabel("Amount (₹)").fill("0");
    await payment.getByTestId("record-payment").click();
    await payment.getByText("Select a bill").waitFor();
    await payment.getByLabel("Bill").selectOption({ index: 1 });
    await payment.getByTestId("record-payment").click();
    await payment.getByText("Enter a valid amount").waitFor();
    await payment.getByLabel("Amount (₹)").fill("150.25");
    await payment.getByTestId("record-payment").dblclick();
    await page.getByText("Payment recorded against bill.").first().waitFor();
    await poll(() => page.getByTestId("open-bill").textContent()).toContain("PARTIAL");

    const [party] = (await ownerApi<{ partyId: string }[]>("/api/v1/accounting/parties/ledger-summary?role=SUPPLIER")).data;
    const ledger = await ownerApi<{ openItems: { id: string; balancePaise: string }[]; lines: { sourceType: string; debitPaise: string }[] }>(`/api/v1/accounting/parties/${party!.partyId}/ledger`);
    expect(ledger.data.lines.filter((line) => line.sourceType === "PAYMENT").map((line) => line.debitPaise)).toEqual(["15025"]);

    // The same attempt sent again is answered with its first allocation and posts nothing.
    const again = { openItemId: ledger.data.openItems[0]!.id, amountPaise: "1000", settlementSourceType: "MANUAL_PAYMENT", settlementSourceId: "manual:retry-1" };
    const first = await ownerApi<{ allocationId: string }>(`/api/v1/accounting/parties/${party!.partyId}/allocate`, { method: "POST", body: again });
    const second = await ownerApi<{ allocationId: string }>(`/api/v1/accounting/parties/${party!.partyId}/allocate`, { method: "POST", body: again });
    expect(second.data.allocationId).toBe(first.data.allocationId);
    const after = await ownerApi<{ balancePaise: string; lines: unknown[] }>(`/api/v1/accounting/parties/${party!.partyId}/ledger`);
    expect(after.data.lines).toHaveLength(3);
    expect(after.data.balancePaise).toBe(String(100000 - 15025 - 1000));
    await page.getByTestId("ledger-sheet-totals").waitFor();
  }, 120_000);

  it("keeps the tax tools in order: an HSN suggestion applied, TDS posted as a liability, the autopilot's switches locked while off, and a sandbox IRN marked", async () => {
    const page = await ownerPage(chrome, origin);
    await openBooks(page, "?area=gst&section=hsn");
    const brake = page.getByTestId("hsn-row").filter({ hasText: "Brake Pad Set" });
    await brake.getByRole("button", { name: "Review" }).click();
    await brake.getByText("Is Brake Pad Set classified under HSN/SAC code 87083000?").waitFor();
    await brake.getByRole("button", { name: "Yes, apply code" }).click();
    await page.getByText("HSN/SAC code saved for this item.").first().waitFor();
    await poll(() => brake.locator("td").nth(1).textContent()).toBe("87083000");

    await openBooks(page, "?area=gst&section=tds");
    const record = page.getByTestId("tds-record");
    await record.getByLabel("Base amount (₹)").fill("0");
    await record.getByTestId("tds-record-post").click();
    await record.getByText("Enter a valid base amount in rupees").waitFor();
    await record.getByLabel("Base amount (₹)").fill("30000");
    await record.getByTestId("tds-record-post").click();
    await page.getByText("TDS u/s 194J recorded: ₹3,000 on base ₹30,000.").first().waitFor();
    const trial = (await ownerApi<TrialBalance>("/api/v1/books/reports?report=trial-balance")).data;
    expect(trial.rows.find((row) => row.code === "TDS_PAYABLE")?.creditPaise).toBe("300000");

    await openBooks(page, "?area=setup&section=gst-autopilot");
    await page.getByTestId("autopilot-enabled").waitFor();
    expect(await page.getByTestId("autopilot-enabled").locator("input").isDisabled()).toBe(false);
    expect(await page.getByTestId("autopilot-autoDraft").locator("input").isDisabled()).toBe(true);
    expect(await page.getByTestId("autopilot-run").isDisabled()).toBe(true);
    await page.getByTestId("autopilot-enabled").locator("input").click();
    await poll(() => page.getByTestId("autopilot-run").isDisabled()).toBe(false);
    expect(await page.getByTestId("autopilot-autoDraft").locator("input").isDisabled()).toBe(false);

    await openBooks(page, "?area=setup&section=irp");
    await page.getByLabel("Bill number").fill("inv-0041");
    await page.getByRole("button", { name: "Find bill" }).click();
    await poll(() => page.getByTestId("einvoice-selected").textContent()).toBe("Found bill INV-0041");
    await page.getByTestId("generate-irn").click();
    await poll(() => page.getByTestId("einvoice-list").textContent()).toContain("(sandbox)");
    await poll(() => page.getByTestId("irp-attempts").textContent()).toContain("GENERATE_IRN · Sandbox · SUCCESS");
    const bill = await ownerApi<{ sale: { einvoice: { provider: string; irn: string } | null } }>("/api/v1/shop/tax-invoices/e0000000-0000-4000-8000-000000000041");
    expect(bill.data.sale.einvoice?.provider).toBe("SANDBOX");
  }, 120_000);
});
