import { describe, expect, it } from "vitest";

import { allocationRequest, attemptLine, certificateRequest, cleanHsnCode, einvoiceLine, ewayDistanceKm, foundBillLine, ewayThresholdRupees, hsnDecision, makerCheckerRequest, tdsRecordRequest } from "./books-requests";

describe("what the books sections send", () => {
  it.each([
    ["150.25", { amountPaise: "15025" }],
    ["1,00,000", { amountPaise: "10000000" }],
    ["0", { error: "Enter a valid amount" }],
    ["-5", { error: "Enter a valid amount" }],
    ["abc", { error: "Enter a valid amount" }],
  ])("a payment of %s", (amount, expected) => {
    expect(allocationRequest("item-1", amount, "manual:1")).toMatchObject(expected);
  });

  it("needs a bill and keeps the attempt's source id", () => {
    expect(allocationRequest("", "10", "manual:1")).toEqual({ error: "Select a bill" });
    expect(allocationRequest("item-1", "10", "manual:42")).toEqual({ openItemId: "item-1", amountPaise: "1000", settlementSourceType: "MANUAL_PAYMENT", settlementSourceId: "manual:42" });
  });

  it.each([
    ["6109-10", "610910"],
    ["6109", "6109"],
    ["61034200", "61034200"],
    ["123", null],
    ["123456789", null],
    ["", null],
  ])("the HSN code %s", (typed, sent) => {
    expect(cleanHsnCode(typed)).toBe(sent);
  });

  it("sends the defaults for e-way boxes that are not numbers", () => {
    expect([ewayDistanceKm(""), ewayDistanceKm("x"), ewayDistanceKm("120")]).toEqual([50, 50, 120]);
    expect([ewayThresholdRupees("lots"), ewayThresholdRupees(""), ewayThresholdRupees("75000")]).toEqual([50000, 50000, 75000]);
  });

  it("refuses a TDS base or a certificate amount of 0, and sends paise texts", () => {
    const now = new Date("2026-12-01T00:00:00Z");
    expect(tdsRecordRequest("194J", "0", "", now)).toEqual({ error: "Enter a valid base amount in rupees" });
    expect(tdsRecordRequest("194J", "30000.5", " fees ", now)).toEqual({ action: "record", sectionCode: "194J", basePaise: "3000050", eventDate: now.toISOString(), postJournal: true, narration: "fees" });
    expect(certificateRequest("194J", " ", "10", "2026-11", now)).toEqual({ error: "Certificate number required" });
    expect(certificateRequest("194J", "C1", "0", "2026-11", now)).toEqual({ error: "Enter valid certificate amount" });
    expect(certificateRequest("194J", " C1 ", "2500", "2026-11", now)).toMatchObject({ certificateNo: "C1", amountPaise: "250000", formType: "16A" });
  });

  it("saves the maker-checker threshold in paise", () => {
    expect(makerCheckerRequest(true, false, "50000")).toEqual({ enabled: true, allowSelfApprove: false, journalThresholdPaise: "5000000" });
    expect(makerCheckerRequest(true, false, "fifty")).toEqual({ error: "Enter a valid amount" });
  });
});

describe("HSN decisions and the e-invoice lines", () => {
  const row = { entityType: "inventory_item", entityId: "p1", hsnSac: null, suggestion: { code: "87083000", description: "Brakes", confidence: 0.92 } };

  it.each([
    ["ACCEPT", "", { decisionAction: "ACCEPT", newCode: "87083000", reason: "User confirmed HSN/SAC suggestion" }],
    ["CHANGE", "6109-10", { decisionAction: "CHANGE", newCode: "610910", reason: "User entered HSN/SAC manually" }],
    ["REJECT", "", { decisionAction: "REJECT", reason: "User declined HSN/SAC suggestion" }],
    ["CHANGE", "123", { error: "Enter 4–8 digits (numbers only)." }],
  ] as const)("%s %s", (action, typed, expected) => {
    const decision = hsnDecision(row, action, typed);
    expect(decision).toMatchObject(expected);
    if (action === "REJECT") expect(decision).not.toHaveProperty("newCode");
  });

  it("names the found bill by its number, else the sale's first 8 characters", () => {
    const texts = { foundBill: (label: string) => `Found bill ${label}`, findFirst: "Find a B2B tax invoice first." };
    expect(foundBillLine({ id: "67cde941-aaaa", billNumber: "TT/2026/000201" }, texts)).toBe("Found bill TT/2026/000201");
    expect(foundBillLine({ id: "67cde941-aaaa", billNumber: null }, texts)).toBe("Found bill 67cde941");
    expect(foundBillLine(null, texts)).toBe("Find a B2B tax invoice first.");
  });

  it("marks sandbox numbers in the list and the log", () => {
    const irn = "a".repeat(64);
    expect(einvoiceLine({ shopSale: { billNumber: "INV-0041" }, status: "ISSUED", irn, provider: "SANDBOX" })).toBe(`INV-0041 · ISSUED · ${"a".repeat(16)}… (sandbox)`);
    expect(einvoiceLine({ shopSale: null, status: "PENDING", irn: null, errorMessage: "IRN not generated yet", provider: "SANDBOX" })).toBe("Sale · PENDING · IRN not generated yet");
    expect(attemptLine({ operation: "GENERATE_IRN", provider: "SANDBOX", status: "SUCCESS" }, "14 Dec")).toBe("GENERATE_IRN · Sandbox · SUCCESS · 14 Dec");
    expect(attemptLine({ operation: "GENERATE_IRN", provider: "GSP_STUB", status: "SUCCESS" }, "14 Dec")).toBe("GENERATE_IRN · GSP test connection (sandbox) · SUCCESS · 14 Dec");
  });
});
