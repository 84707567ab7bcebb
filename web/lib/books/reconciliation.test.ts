import { describe, expect, it, vi } from "vitest";

import {
  auditActions,
  auditRequest,
  canResolve,
  issueRow,
  loanRequest,
  parsePortalJson,
  purchaseMatchPath,
  recordAsset,
  visiblePurchaseRows,
  type AssetFlowDeps,
  type PurchaseRow,
} from "./reconciliation";

describe("purchase match", () => {
  it('"Needs fix" sends no matchStatus and keeps only MISMATCH rows; a status filter is sent', () => {
    expect(purchaseMatchPath("NEEDS_FIX")).toBe("/api/v1/procurement/reconciliation?limit=100");
    expect(purchaseMatchPath("ALL")).toBe("/api/v1/procurement/reconciliation?limit=100");
    expect(purchaseMatchPath("PENDING")).toBe("/api/v1/procurement/reconciliation?limit=100&matchStatus=PENDING");
    const rows: PurchaseRow[] = ["MISMATCH", "PENDING", "MATCHED", "MISMATCH", "APPROVED"].map((matchStatus, index) => ({ id: `p${index}`, matchStatus }));
    expect(visiblePurchaseRows(rows, "NEEDS_FIX").map((row) => row.id)).toEqual(["p0", "p3"]);
    expect(visiblePurchaseRows(rows, "ALL")).toHaveLength(5);
  });
});

describe("input-tax issues", () => {
  it("shows the books member, else the portal member, and its tax or a dash", () => {
    const booksNoTax = issueRow({
      id: "1",
      status: "MISSING_EXTERNAL",
      members: [
        { side: "right", recordJson: { documentNumber: "P-9", taxPaise: "900" } },
        { side: "left", recordJson: { documentNumber: "B-1", gstin: "27AAPFU0939F1ZV", documentDate: "2025-04-02" } },
      ],
    });
    expect(booksNoTax).toEqual({
      party: "B-1 · 27AAPFU0939F1ZV · 2025-04-02",
      taxPaise: null,
      status: "MISSING EXTERNAL",
      remediation: "Wait for 2B refresh, verify supplier filing, or follow up with vendor.",
    });
    const portalOnly = issueRow({ id: "2", status: "MISSING_IN_BOOKS", members: [{ side: "right", recordKey: "k", recordJson: { documentNumber: "P-9", taxPaise: "1800" } }] });
    expect([portalOnly.party, portalOnly.taxPaise]).toEqual(["P-9", "1800"]);
    expect(issueRow({ id: "3", status: "MATCHED", members: [{ side: "right", recordKey: "row-7" }] }).party).toBe("row-7");
  });

  it("reports text that is not JSON without a value to send", () => {
    expect(parsePortalJson('{"b2b": []}')).toEqual({ ok: true, value: { b2b: [] } });
    expect(parsePortalJson("not json").ok).toBe(false);
  });
});

describe("fixed assets", () => {
  function fakeServer(failJournalTimes: number) {
    const assets: unknown[] = [];
    const journals: unknown[] = [];
    let failures = failJournalTimes;
    const deps: AssetFlowDeps = {
      categories: vi.fn(async () => []),
      createCategory: vi.fn(async () => ({ id: "cat-1" })),
      createAsset: vi.fn(async (body) => {
        assets.push(body);
        return { id: `asset-${assets.length}` };
      }),
      postJournal: vi.fn(async (body) => {
        if (failures-- > 0) throw new Error("Ledger locked");
        journals.push(body);
      }),
      now: () => new Date("2025-04-10T10:00:00Z"),
    };
    return { assets, journals, deps };
  }

  it("keeps the asset when its journal fails and posts only the journal on the retry", async () => {
    const server = fakeServer(1);
    const draft = { name: "  AC ", amount: "45000.5", paidVia: "BANK" as const };
    const first = await recordAsset(draft, null, server.deps);
    expect(first.ok).toBe(false);
    const pending = first.ok ? null : first.pending;
    expect(pending).toEqual({ id: "asset-1", name: "AC", costPaise: "4500050", paidVia: "BANK" });
    expect(await recordAsset(draft, pending, server.deps)).toEqual({ ok: true });
    expect(server.assets).toEqual([{ kind: "asset", categoryId: "cat-1", name: "AC", acquisitionDate: "2025-04-10T10:00:00.000Z", costPaise: "4500050" }]);
    expect(server.journals).toEqual([
      {
        narration: "Fixed asset: AC",
        lines: [
          { code: "FIXED_ASSETS", debitRupees: 45000.5, creditRupees: 0 },
          { code: "BANK", debitRupees: 0, creditRupees: 45000.5 },
        ],
      },
    ]);
  });
});

describe("loans", () => {
  it.each([
    ["", "", 1200, 12],
    ["0", "0", 1200, 12],
    ["10.125", "24", 1013, 24],
    ["abc", "x", 1200, 12],
  ])("rate %j and tenure %j are sent as %i bps over %i months", (rate, tenure, bps, months) => {
    const request = loanRequest({ lender: " HDFC ", principal: "250000.75", rate, tenure }, new Date("2025-04-01T00:00:00Z"));
    expect(request).toMatchObject({ lenderName: "HDFC", principalPaise: "25000075", annualRateBps: bps, tenureMonths: months, postReceipt: true, receiptMethod: "BANK" });
  });
});

describe("audit findings", () => {
  it("resolves from three characters and dismisses with the fixed note", () => {
    expect(["", "ab", "  ab  ", "abc"].map(canResolve)).toEqual([false, false, false, true]);
    expect(auditRequest("dismiss", "f1", "ignored")).toEqual({ action: "dismiss", findingId: "f1", resolutionNote: "Dismissed without fix" });
    expect(auditRequest("resolve", "f1", " fixed GSTIN ")).toEqual({ action: "resolve", findingId: "f1", resolutionNote: "fixed GSTIN" });
    expect(auditActions("OPEN")).toEqual(["assign", "resolve", "dismiss", "comment"]);
    expect(auditActions("RESOLVED")).toEqual(["close", "reopen"]);
  });
});
