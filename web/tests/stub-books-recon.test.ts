// The stub's accounts routes beside the ledger: a fixed asset whose journal
// fails once is posted by a retry without a second asset; statement lines
// import and auto-match to bank journals; GSTR-2B text is verified against
// the purchase register; loans post their receipt and accrue interest once;
// audit findings move through their states with the right notes.
import { describe, expect, it } from "vitest";

import { ledgerOf } from "../../stub-server/src/routes/books-ledger";
import { recordAsset, type AssetFlowDeps } from "../lib/books/reconciliation";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply<Data> {
  status: number;
  body: { data: Data; error?: { code: string; message: string } };
}

function call<Data>(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply<Data>> {
  return callAs<Reply<Data>["body"]>(stub, { method, path, body, email }) as Promise<Reply<Data>>;
}

async function data<Data>(method: string, path: string, body?: unknown): Promise<Data> {
  const reply = await call<Data>(method, path, body);
  if (reply.status >= 300) throw new Error(reply.body.error?.message ?? `HTTP ${reply.status}`);
  return reply.body.data;
}

const ledger = () => ledgerOf(stub.server.state.data, FIXTURE_IDS.testTraders);
const PERIOD = "2025-04";

describe("the stub's reconciliation, assets, loans and audit", () => {
  it("posts only the journal on a retry after the asset's journal failed", async () => {
    await stub.fault({ method: "POST", path: "/api/v1/books/journals", status: 503, code: "UNAVAILABLE", message: "Ledger busy", times: 1 });
    const deps: AssetFlowDeps = {
      categories: () => data("GET", "/api/v1/assets?view=categories"),
      createCategory: (name) => data("POST", "/api/v1/assets", { kind: "category", name }),
      createAsset: (body) => data("POST", "/api/v1/assets", body),
      postJournal: (body) => data("POST", "/api/v1/books/journals", body),
      now: () => new Date("2025-04-05T06:00:00Z"),
    };
    const draft = { name: "Display fridge", amount: "38500.25", paidVia: "CASH" as const };
    const first = await recordAsset(draft, null, deps);
    expect(first.ok).toBe(false);
    const pending = first.ok ? null : first.pending;
    expect(pending?.costPaise).toBe("3850025");
    expect(await recordAsset(draft, pending, deps)).toEqual({ ok: true });

    const register = await data<{ rows: { name: string; costPaise: string }[] }>("GET", `/api/v1/assets?periodKey=${PERIOD}`);
    expect(register.rows.map((row) => [row.name, row.costPaise])).toEqual([["Display fridge", "3850025"]]);
    const journals = ledger().journals.filter((journal) => journal.narration === "Fixed asset: Display fridge");
    expect(journals).toHaveLength(1);
    expect(journals[0]?.lines.map((line) => [line.code, line.debitPaise, line.creditPaise])).toEqual([
      ["FIXED_ASSETS", 3850025n, 0n],
      ["CASH", 0n, 3850025n],
    ]);

    // Depreciation: a tenth of the cost a year, posted once a month.
    const preview = await data<{ totalDepreciation: string }>("GET", `/api/v1/assets?view=depreciation&periodKey=${PERIOD}`);
    expect(preview.totalDepreciation).toBe(String(3850025n / 120n));
    await data("POST", "/api/v1/assets", { kind: "post-depreciation", periodKey: PERIOD });
    expect((await call("POST", "/api/v1/assets", { kind: "post-depreciation", periodKey: PERIOD })).status).toBe(409);
  });

  it("imports a statement, auto-matches it to the bank journal and ties out", async () => {
    await data("POST", "/api/v1/books/journals", { narration: "Cash deposit", entryDate: "2025-04-03T06:00:00Z", lines: [{ code: "BANK", debitRupees: 500.5 }, { code: "CASH", creditRupees: 500.5 }] });
    const account = await data<{ id: string }>("POST", "/api/v1/books/bank-accounts", { name: "HDFC current" });
    const bad = await call("POST", `/api/v1/books/bank-accounts/${account.id}`, { csv: "Date, Narration, Amount, Balance\nsoon, x, y, z" });
    expect(bad.status).toBe(400);
    expect(await data("POST", `/api/v1/books/bank-accounts/${account.id}`, { csv: "Date, Narration, Amount, Balance\n2025-04-03, Deposit, 500.50, 500.50" })).toEqual({ imported: 1 });
    const [session] = await data<{ id: string }[]>("GET", `/api/v1/reconciliation/bank-sessions?bankAccountId=${account.id}&periodKey=${PERIOD}`);
    const before = await data<{ tieOut: { reconciled: boolean }; unmatchedStatementLines: unknown[] }>("GET", `/api/v1/reconciliation/bank-sessions/${session!.id}`);
    expect([before.tieOut.reconciled, before.unmatchedStatementLines.length]).toEqual([false, 1]);
    expect(await data("POST", `/api/v1/reconciliation/bank-sessions/${session!.id}`, { action: "auto-match" })).toEqual({ matched: 1 });
    const after = await data<{ tieOut: { reconciled: boolean; differencePaise: string } }>("GET", `/api/v1/reconciliation/bank-sessions/${session!.id}`);
    expect(after.tieOut).toMatchObject({ reconciled: true, differencePaise: "0" });
    await data("POST", `/api/v1/reconciliation/bank-sessions/${session!.id}`, { action: "close" });
    expect((await call("POST", `/api/v1/reconciliation/bank-sessions/${session!.id}`, { action: "auto-match" })).status).toBe(409);
  });

  it("verifies imported GSTR-2B against the purchase register", async () => {
    const imported = await data<{ recordCount: number }>("POST", "/api/v1/reconciliation/gstr2b", {
      action: "import-gstr2b",
      periodKey: PERIOD,
      fileName: "gstr2b-upload.json",
      json: { data: { docdata: { b2b: [{ ctin: "29AABCU9603R1ZM", inv: [{ inum: "S-77", dt: "04-04-2025", txval: 1000, igst: 180 }] }] } } },
    });
    expect(imported.recordCount).toBe(1);
    expect((await call("POST", "/api/v1/reconciliation/gstr2b", { action: "import-gstr2b", periodKey: PERIOD, fileName: "x", json: "text" })).status).toBe(400);
    await data("POST", "/api/v1/reconciliation/gstr2b", { action: "verify", periodKey: PERIOD });
    const issues = await data<{ issues: { status: string; members: { side: string; recordJson: { taxPaise: string } }[] }[]; run: { summaryJson: { missingInBooks: number } } }>("GET", `/api/v1/reconciliation/gstr2b?view=issues&periodKey=${PERIOD}`);
    expect(issues.issues).toEqual([expect.objectContaining({ status: "MISSING_IN_BOOKS", members: [expect.objectContaining({ side: "right", recordJson: expect.objectContaining({ taxPaise: "18000" }) })] })]);
    expect(issues.run.summaryJson.missingInBooks).toBe(1);
    expect((await data<{ summaryJson: { total: number } }[]>("GET", `/api/v1/reconciliation/gstr2b?view=verification-runs&periodKey=${PERIOD}`))[0]?.summaryJson.total).toBe(1);
  });

  it("creates a loan with its receipt and accrues the month's interest once", async () => {
    await data("POST", "/api/v1/loans", { kind: "loan", lenderName: "SBI", principalPaise: "12000000", annualRateBps: 1200, startDate: "2025-03-01T00:00:00Z", tenureMonths: 12, postReceipt: true, receiptMethod: "BANK" });
    expect(ledger().journals.at(-1)?.lines.map((line) => [line.code, line.debitPaise, line.creditPaise])).toEqual([
      ["BANK", 12000000n, 0n],
      ["LOANS_PAYABLE", 0n, 12000000n],
    ]);
    const interest = await data<{ totalInterestPaise: string; alreadyPosted: boolean }>("GET", `/api/v1/loans?view=interest-accrual&periodKey=${PERIOD}`);
    expect(interest).toEqual({ periodKey: PERIOD, totalInterestPaise: "120000", alreadyPosted: false });
    await data("POST", "/api/v1/loans", { kind: "accrue-interest", periodKey: PERIOD });
    expect((await call("POST", "/api/v1/loans", { kind: "accrue-interest", periodKey: PERIOD })).status).toBe(409);
    expect((await call("POST", "/api/v1/loans", { kind: "loan", lenderName: "X", principalPaise: "100", annualRateBps: 1200, startDate: "2025-03-01T00:00:00Z", tenureMonths: 12 }, FIXTURE_EMAILS.cashier)).status).toBe(403);
  });

  it("scans, then assigns, resolves with a note and reopens a finding", async () => {
    // A shop without its GSTIN gives the scan something to find.
    const organization = stub.server.state.data.organizations.find((org) => org.id === FIXTURE_IDS.testTraders)!;
    (organization.settings.shop as { taxInvoice: { gstin: string } }).taxInvoice.gstin = "";
    const scan = await data<{ _count: { findings: number } }>("POST", "/api/v1/audit/runs", { scope: "ORG", periodKey: PERIOD });
    expect(scan._count.findings).toBeGreaterThan(0);
    const [finding] = await data<{ id: string; status: string }[]>("GET", `/api/v1/audit/findings?periodKey=${PERIOD}`);
    const act = (body: Record<string, unknown>) => call<{ status: string; resolutionNote: string | null }>("POST", "/api/v1/audit/findings", { findingId: finding!.id, ...body });
    expect((await act({ action: "assign" })).body.data.status).toBe("ASSIGNED");
    expect((await act({ action: "resolve", resolutionNote: "ok" })).status).toBe(400);
    expect((await act({ action: "resolve", resolutionNote: "Posted the bills" })).body.data).toMatchObject({ status: "RESOLVED", resolutionNote: "Posted the bills" });
    expect((await act({ action: "assign" })).status).toBe(409);
    expect((await act({ action: "reopen" })).body.data).toMatchObject({ status: "OPEN", resolutionNote: null });
    expect((await act({ action: "dismiss", resolutionNote: "Dismissed without fix" })).body.data.status).toBe("DISMISSED");
    const board = await data<{ openCount: number; lastRun: unknown }>("GET", `/api/v1/audit/findings?view=dashboard&periodKey=${PERIOD}`);
    expect(board.lastRun).not.toBeNull();
    const schedule = await data<{ enabled: boolean; nextRunAt: string | null }>("PUT", "/api/v1/audit/schedule", { enabled: true, cadence: "DAILY", scope: "ORG", periodKey: PERIOD });
    expect(schedule.enabled).toBe(true);
    expect(schedule.nextRunAt).not.toBeNull();
  });
});
