// The office's pure rules: the party name confirmation and form body, the
// ledger rows in rupees from paise, the reports' lines and requests, and the
// settings save that reports each half.
import { describe, expect, it, vi } from "vitest";

import { partyBodyOf, partyContactLine, partyListPath, partyNameConfirmed, partySearchDelay, partySearchScheduler } from "./parties";
import { dispatchText, ledgerDate, ledgerParticulars, ledgerRows, orderLineText } from "./party-ledger";
import { opsTotalsLine, reportExportPath, reportFileName } from "./wholesale-reports";
import { halvesToSend, NOTHING_STORED, operationsSettingsOf, returnPinInput, saveReportOf, type HalfBodies } from "./wholesale-settings";

describe("party name confirmation", () => {
  it.each([
    ["Shree  Ganesh Traders", "shree ganesh traders", true],
    ["Shree Ganesh Traders", "  SHREE\tGANESH   TRADERS ", true],
    ["Shree Ganesh Traders", "Shree Ganesh Trader", false],
    ["Shree Ganesh Traders", "ShreeGanesh Traders", false],
    ["  ", "", false],
  ])("%j typed as %j: %s", (name, typed, confirmed) => {
    expect(partyNameConfirmed(typed, name)).toBe(confirmed);
  });
});

describe("party form body", () => {
  it.each([
    [{ displayName: " A ", phone: "", gstin: "", stateCode: "" }, { ok: false, message: "Enter party name (min 2 characters)" }],
    [{ displayName: "Mehta Motors", phone: "12345", gstin: "", stateCode: "" }, { ok: false, message: "Enter a valid 10-digit mobile number" }],
    [
      { displayName: "  Mehta   Motors ", phone: "98765 01234", gstin: " 27aapfm1234c1z5 ", stateCode: "27" },
      { ok: true, body: { displayName: "Mehta Motors", phone: "9876501234", gstin: "27AAPFM1234C1Z5", stateCode: "27" } },
    ],
    [{ displayName: "Mehta Motors", phone: "", gstin: "", stateCode: "" }, { ok: true, body: { displayName: "Mehta Motors", phone: null, gstin: null, stateCode: null } }],
  ])("%j", (draft, outcome) => {
    expect(partyBodyOf(draft)).toEqual(outcome);
  });

  it("shows what contact is on file", () => {
    expect(partyContactLine({ phone: "9876501234", gstin: null, stateCode: "27" })).toBe("9876501234 · 27");
    expect(partyContactLine({ phone: null, gstin: " ", stateCode: null })).toBe("No contact on file");
  });

  it("sends a typed search after the pause and an empty one at once", () => {
    expect(partyListPath("  mehta ")).toBe("/api/v1/wholesale/parties?limit=80&q=mehta");
    expect(partyListPath("   ")).toBe("/api/v1/wholesale/parties?limit=80");
    expect([partySearchDelay("m"), partySearchDelay("  ")]).toEqual([250, 0]);
  });
});

describe("ledger rows", () => {
  it("shows paise as rupees, a dash for nothing, and the running balance", () => {
    const rows = ledgerRows({
      openingBalancePaise: 500000,
      lines: [
        { id: "a", date: "2026-03-05", narration: "Sale", voucherType: "Invoice", voucherNumber: "WS-1", debitPaise: 123450, creditPaise: 0, balancePaise: 623450 },
        { id: "b", date: "not a date at all", narration: null, voucherType: null, voucherNumber: "R-9", debitPaise: 0, creditPaise: "1", balancePaise: "623449" },
      ],
    });
    expect(rows.map(({ date, particulars, debit, credit, balance }) => [date, particulars, debit, credit, balance])).toEqual([
      ["", "Opening balance", "", "", "₹5,000"],
      ["5 Mar 2026", "Sale · Invoice WS-1", "₹1,234.5", "—", "₹6,234.5"],
      ["not a date", "Voucher R-9", "—", "₹0.01", "₹6,234.49"],
    ]);
  });

  it.each([
    [{ narration: null, voucherType: null, voucherNumber: null }, "—"],
    [{ narration: "  ", voucherType: "Receipt", voucherNumber: " " }, "—"],
    [{ narration: "Cash", voucherType: null, voucherNumber: null }, "Cash"],
  ])("particulars of %j", (line, text) => {
    expect(ledgerParticulars(line)).toBe(text);
  });

  // One way of saying a day on every office page, on the organisation's calendar.
  it.each([
    ["2026-03-04T20:00:00.000Z", null, "5 Mar 2026"],
    ["2026-03-04T20:00:00.000Z", "UTC", "4 Mar 2026"],
    ["2026-03-04", "America/New_York", "4 Mar 2026"],
    ["soon", null, "soon"],
  ] as const)("reads %s on %s's calendar as %s", (text, zone, day) => {
    expect(ledgerDate(text, zone)).toBe(day);
  });

  it("writes order lines and dispatches", () => {
    expect(orderLineText({ productName: "Spark Plug", requiredQtyPcs: 100, loadedQtyPcs: 80 })).toBe("Spark Plug — 80/100 pcs loaded");
    expect(dispatchText({ loadedAt: "2026-11-02T08:30:00.000Z", cartonCode: "CTN-7", truckNumber: "MH12" })).toBe("2 Nov 2026, 02:00 PM · CTN CTN-7 · MH12");
    expect(dispatchText({ loadedAt: "2026-11-02T08:30:00.000Z", cartonCode: "CTN-7", truckNumber: null })).toBe("2 Nov 2026, 02:00 PM · CTN CTN-7");
  });
});

describe("reports", () => {
  it("words the totals line and builds the export requests", () => {
    expect(opsTotalsLine({ bundlesAdded: 17, pcsPacked: 170, cartonsLoaded: 3 })).toBe("Totals: 17 bundles · 170 pcs · 3 packaging loaded");
    expect(reportExportPath("ops", "csv", { from: "2026-11-01", to: "" })).toBe("/api/v1/wholesale/reports/export?format=csv&scope=ops&from=2026-11-01");
    expect(reportExportPath("orders", "xlsx", { from: "2026-11-01", to: "2026-11-30" })).toBe("/api/v1/wholesale/reports/export?format=xlsx&scope=orders");
    expect([reportFileName("ops", "xlsx"), reportFileName("orders", "csv")]).toEqual(["warehouse-ops.xlsx", "party-orders.csv"]);
  });
});

describe("saving the wholesale settings", () => {
  const bodies: HalfBodies = { invoice: { paperSize: "A4" }, operations: { barcodeIdentity: "part_pack", stockIssueTrigger: "on_load" } };

  it("says Saved only when both halves were stored", () => {
    const report = saveReportOf(bodies, NOTHING_STORED, { invoice: { ok: true }, operations: { ok: true } });
    expect(report.tone).toBe("success");
    expect(report.message).toBe("Saved");
    expect(halvesToSend(bodies, report.stored)).toEqual([]);
  });

  it("names the half that failed, and a second press sends only that one", () => {
    const report = saveReportOf(bodies, NOTHING_STORED, { invoice: { ok: true }, operations: { ok: false, message: "Network error" } });
    expect(report).toMatchObject({ tone: "error", message: "Invoice settings saved. Stock and barcode settings not saved: Network error" });
    expect(halvesToSend(bodies, report.stored)).toEqual(["operations"]);
    const changed = { ...bodies, invoice: { paperSize: "A4_HALF" } };
    expect(halvesToSend(changed, report.stored)).toEqual(["invoice", "operations"]);
  });

  it("says Save failed when neither was stored", () => {
    expect(saveReportOf(bodies, NOTHING_STORED, { invoice: { ok: false, message: "Denied" }, operations: { ok: false, message: "x" } }).message).toBe(
      "Save failed: Denied",
    );
  });

  it("reads the operations record with its defaults and never a PIN", () => {
    expect(operationsSettingsOf({ barcodeIdentity: "weird", supplierReturnPin: "1234", supplierReturnPinConfigured: true })).toEqual({
      barcodeIdentity: "part_pack",
      stockIssueTrigger: "manual",
      supplierReturnPinConfigured: true,
    });
    expect(returnPinInput("12a3-4567")).toBe("123456");
  });
});

describe("the party search pause", () => {
  it("runs a quickly typed search once, 250 ms after the last key, and a cleared one at once", () => {
    vi.useFakeTimers();
    try {
      const runs: string[] = [];
      const scheduler = partySearchScheduler((search) => runs.push(search));
      for (const text of ["m", "me", "meh", "mehta"]) {
        scheduler.typed(text);
        vi.advanceTimersByTime(100);
      }
      expect(runs).toEqual([]);
      vi.advanceTimersByTime(150);
      expect(runs).toEqual(["mehta"]);
      scheduler.typed("sha");
      scheduler.typed("");
      expect(runs).toEqual(["mehta", ""]);
      vi.advanceTimersByTime(1000);
      expect(runs).toEqual(["mehta", ""]);
    } finally {
      vi.useRealTimers();
    }
  });
});
