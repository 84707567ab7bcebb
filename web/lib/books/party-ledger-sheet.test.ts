import { describe, expect, it } from "vitest";

import { buildLedgerSheet, indianAmount, type PartyLedgerLine, type PartyRole } from "./party-ledger-sheet";

const line = (n: number, debit: string, credit: string, balance: string): PartyLedgerLine => ({
  id: `l${n}`,
  date: "2026-11-05T06:00:00.000Z",
  narration: `Bill ${n}`,
  sourceType: "PURCHASE",
  voucherType: "JV",
  voucherNumber: String(n),
  debitPaise: debit,
  creditPaise: credit,
  balancePaise: balance,
});

const sheet = (role: PartyRole, opening: string, lines: PartyLedgerLine[]) =>
  buildLedgerSheet({ role, name: "Ravi Traders", gstin: null, accountCode: "AP:Ravi Traders", openingBalancePaise: opening, lines, month: new Date("2026-11-15T00:00:00Z") });

describe("the general ledger sheet", () => {
  it.each([
    ["supplier -500.00 sits in the debit column", "SUPPLIER", "-50000", { balanceDebit: "500.00", balanceCredit: "" }],
    ["supplier +500.00 sits in the credit column", "SUPPLIER", "50000", { balanceDebit: "", balanceCredit: "500.00" }],
    ["customer +500.00 sits in the debit column", "CUSTOMER", "50000", { balanceDebit: "500.00", balanceCredit: "" }],
    ["a zero balance sits nowhere", "SUPPLIER", "0", { balanceDebit: "", balanceCredit: "" }],
  ] as const)("%s", (_name, role, balance, columns) => {
    const built = sheet(role, "0", [line(1, "0", "0", balance)]);
    expect(built.rows[0]).toMatchObject(columns);
  });

  it.each([
    ["3 lines and an opening row", "10000", 3, 10],
    ["20 lines", "0", 20, 0],
    ["no lines", "0", 0, 14],
  ])("pads %s to 14 rows", (_name, opening, count, fillers) => {
    const lines = Array.from({ length: count }, (_, n) => line(n, "100", "0", String(100 * (n + 1))));
    const built = sheet("CUSTOMER", opening, lines);
    expect(built.fillerRows).toBe(fillers);
    expect(built.folio).toBe(Math.max(1, count));
  });

  it("writes the opening row, amounts from paise with Indian grouping, and the totals", () => {
    const built = sheet("SUPPLIER", "10000000", [line(1, "0", "15000050", "25000050"), line(2, "25000050", "0", "0")]);
    expect(built.rows[0]).toMatchObject({ description: "Balance b/d", reference: "Opening", balanceCredit: "1,00,000.00" });
    expect(built.rows[1]).toMatchObject({ date: "05 Nov 2026", description: "Bill 1 — Bill 1", reference: "JV 1", debit: "", credit: "1,50,000.50", balanceCredit: "2,50,000.50" });
    expect(built.totals).toEqual({ debit: "2,50,000.50", credit: "1,50,000.50", closingDebit: "0.00", closingCredit: "0.00" });
    expect(built.month).toBe("November 2026");
    expect(built.account).toBe("Ravi Traders — Sundry creditors");
    expect(built.emptyNote).toBeNull();
  });

  it("says the ledger stays open when it has neither lines nor an opening balance", () => {
    const built = sheet("CUSTOMER", "0", []);
    expect(built.totals).toEqual({ debit: "0.00", credit: "0.00", closingDebit: "0.00", closingCredit: "0.00" });
    expect(built.emptyNote).toBe("No posted bills or payments yet. This party ledger stays open.");
  });

  it("groups exactly beyond the range of doubles", () => {
    expect(indianAmount(123456789012345678n)).toBe("1,23,45,67,89,01,23,456.78");
    expect(indianAmount(-5n)).toBe("0.05");
  });
});
