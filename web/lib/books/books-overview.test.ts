import { describe, expect, it } from "vitest";

import { creditNoteBackfillToast, fixItemHref, overviewActionQueue, overviewBadgeText, recentExportLine, unpostedBannerText } from "./books-overview";

describe("the overview's action queue", () => {
  it("lists every raised entry in its fixed order", () => {
    const actions = overviewActionQueue({
      status: {
        currentPeriod: "042025",
        gstinConfigured: false,
        unpostedBooks: { unpostedSales: 2, unpostedPurchases: 1, unpostedExpenses: 0 },
        postingQueue: { pendingServerOutbox: 0, failedServerOutbox: 3, pendingApprovals: 1, unpostedTotal: 3 },
        accountingFlags: { complianceGuardEnabled: true },
        complianceTrust: { rolloutStage: "PILOT" },
        certification: { lastStatus: "FAILED" },
      },
      findings: [{ severity: "BLOCKER" }, { severity: "WARNING" }, { severity: "HUMAN_ERROR_LIKELY" }],
      openAuditFindings: 2,
      preparations: [{ returnType: "GSTR1", status: "FROZEN" }, { returnType: "GSTR3B", status: "DRAFT" }],
      period: "042025",
    });
    expect(actions.map((action) => [action.title, action.tone])).toEqual([
      ["3 unposted tax sources", "warning"],
      ["1 compliance blocker", "danger"],
      ["2 open audit findings", "warning"],
      ["1 journal awaiting approval", "warning"],
      ["3 failed posting items", "danger"],
      ["Freeze GSTR prep (GSTR3B)", "warning"],
      ["Books rollout: PILOT", "danger"],
      ["GSTIN missing", "warning"],
    ]);
    expect(actions[0]?.href).toBe("/books?area=accounts&section=posting-queue&period=042025");
    expect(overviewBadgeText(actions)).toBe("8 actions needed");
  });

  it("is empty for a production ledger with nothing waiting, and counts the default rollout stage", () => {
    const ready = { currentPeriod: "042025", gstinConfigured: true, complianceTrust: { rolloutStage: "PRODUCTION" } };
    const empty = overviewActionQueue({ status: ready, findings: [], openAuditFindings: 0, preparations: null, period: null });
    expect(overviewBadgeText(empty)).toBe("Ready for review");
    const shadow = overviewActionQueue({ status: { ...ready, complianceTrust: {} }, findings: [], openAuditFindings: 0, preparations: null, period: null });
    // The stage in the owner's words, never the server's code.
    expect(shadow.map((action) => action.title)).toEqual(["Books rollout: Trial (books kept beside sales)"]);
  });

  it("names only the non-zero unposted parts", () => {
    const status = (sales: number, purchases: number, expenses: number) => ({
      currentPeriod: "",
      gstinConfigured: true,
      unpostedBooks: { unpostedSales: sales, unpostedPurchases: purchases, unpostedExpenses: expenses },
    });
    expect(unpostedBannerText(status(1, 0, 2))).toBe("Unposted to ledger: 1 sale, 2 expenses.");
    expect(unpostedBannerText(status(0, 0, 0))).toBeNull();
  });
});

describe("recent GST exports", () => {
  it("shows when an export was made in India time, not as the server's ISO text", () => {
    expect(recentExportLine({ returnType: "GSTR1", period: "122026", createdAt: "2026-12-14T05:17:00.000Z" })).toBe("GSTR1 · 122026 · 14 Dec 2026, 10:47 am");
  });
});

describe("fix queue links", () => {
  it.each([
    ["/shop/invoices", "main", "/shop/b/_/invoices"],
    ["/books?area=accounts", "main", "/books?area=accounts"],
    ["https://evil.example/x", "main", null],
    ["//evil.example/x", "main", null],
    ["javascript:alert(1)", "main", null],
    [null, "main", null],
  ])("%j under branch %s links to %j", (href, branch, expected) => {
    expect(fixItemHref(href, branch)).toBe(expected);
  });
});

describe("the credit-note backfill's toast", () => {
  it.each([
    [{ created: 2, errors: [] }, { title: "Credit notes created", variant: "success" }],
    [{ created: 1, errors: ["Return RET-2: bill TT-1 is not in the books yet"] }, { title: "Credit notes created", description: "Return RET-2: bill TT-1 is not in the books yet", variant: "success" }],
    [{ created: 0, errors: ["Return RET-2: bill TT-1 is not in the books yet"] }, { title: "Could not create credit notes", description: "Return RET-2: bill TT-1 is not in the books yet", variant: "destructive" }],
  ])("%j", (answer, toast) => {
    expect(creditNoteBackfillToast(answer)).toEqual(toast);
  });
});
