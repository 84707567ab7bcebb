import { describe, expect, it } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";

import {
  addReceiveResults,
  planReceive,
  receiveFailureText,
  receivePanel,
  receiveRequestBody,
  recentLine,
  splitReceiveCodes,
  type ReceiveBoard,
  type ReceiveResult,
} from "./receive-stock";

function result(barcode: string, overrides: Partial<ReceiveResult> = {}): ReceiveResult {
  return {
    success: true,
    reason: "RECEIVED",
    barcode,
    product: { name: "Brake Pad Set", partNumber: "BPS-100", supplierName: "Mehta Brake Works" },
    quantityReceived: 10,
    currentStock: 50,
    printBatch: { batchCode: null, printed: 3, received: 2, pending: 1 },
    totals: { printed: 5, received: 3, pending: 2 },
    unit: { printedAt: "2026-12-14T04:30:00.000Z", printedByName: "Owner", receivedAt: "2026-12-14T05:00:00.000Z", staffName: "Mohan Das", receivedByName: "Mohan" },
    ...overrides,
  };
}

const EMPTY: ReceiveBoard = { shown: null, recent: [] };

describe("what a scan or paste sends", () => {
  it.each([
    ["A1, A2;A3", ["A1", "A2", "A3"], { barcodes: ["A1", "A2", "A3"] }],
    [" 100 01 \r\n\r\n;,", ["10001"], { barcode: "10001" }],
    ["A1\nA1", ["A1", "A1"], { barcodes: ["A1", "A1"] }],
  ])("%j", (text, codes, body) => {
    expect(splitReceiveCodes(text)).toEqual(codes);
    expect(receiveRequestBody(codes)).toEqual(body);
  });

  it("sends nothing without codes or while busy, and only the offline text while offline", () => {
    expect(planReceive(" ,; ", { online: true, busy: false, language: "en" })).toEqual({ kind: "nothing" });
    expect(planReceive("A1", { online: true, busy: true, language: "en" })).toEqual({ kind: "nothing" });
    expect(planReceive("A1;A2", { online: false, busy: false, language: "en" })).toEqual({
      kind: "offline",
      text: "No connection. Receiving stays on the server — scan again when you are online.",
    });
    expect(planReceive("A1;A2", { online: true, busy: false, language: "en" })).toEqual({ kind: "send", codes: ["A1", "A2"] });
  });
});

describe("a receive that failed", () => {
  const OFFLINE_EN = "No connection. Receiving stays on the server — scan again when you are online.";
  const OFFLINE_HINGLISH = "Internet nahi hai. Receive server par hota hai — online hone par phir scan karo.";
  it.each([
    ["a request WebKit could not send", new TypeError("Load failed"), "en", OFFLINE_EN],
    ["a fetch that failed in the board's Hinglish", new TypeError("Failed to fetch"), "hinglish", OFFLINE_HINGLISH],
    ["a time-out", new ApiClientError(408, "REQUEST_TIMEOUT", "Request timed out"), "en", OFFLINE_EN],
    ["a server refusal", new ApiClientError(403, "FORBIDDEN", "Not allowed here"), "en", "Not allowed here"],
    ["a failure without words", new Error(""), "en", "Invalid barcode"],
  ] as const)("%s", (_case, error, language, text) => {
    expect(receiveFailureText(error, language)).toBe(text);
  });
});

describe("the shown result and the recent list", () => {
  it("shows the last of a batch and lists the batch newest first above the earlier ones", () => {
    const board = addReceiveResults(addReceiveResults(EMPTY, [result("A0")]), [result("A1"), result("A2"), result("A3")]);
    expect(board.shown?.barcode).toBe("A3");
    expect(board.recent.map((entry) => entry.barcode)).toEqual(["A3", "A2", "A1", "A0"]);
  });

  it("keeps twelve: the 13th result pushes the oldest out", () => {
    let board = EMPTY;
    for (let index = 1; index <= 13; index += 1) board = addReceiveResults(board, [result(`C${index}`)]);
    expect(board.recent).toHaveLength(12);
    expect(board.recent[0]?.barcode).toBe("C13");
    expect(board.recent.at(-1)?.barcode).toBe("C2");
  });

  it("reads a received and a refused result in their lines", () => {
    const received = receivePanel(result("10004"), { language: "en", suppliersOn: true, timeZone: "Asia/Kolkata" });
    expect(received).toEqual({
      tone: "success",
      title: "Received +1",
      barcode: "10004",
      product: "Brake Pad Set · BPS-100",
      supplier: "Mehta Brake Works",
      lines: [
        "Added 10 pcs to godown",
        "Current stock: 50",
        "Batch · Printed 3 · Received 2 · Pending 1",
        "Product labels · Printed 5 · Received 3 · Pending 2",
        "Printed 14 Dec 2026, 10:00 AM · Owner",
        "Received 14 Dec 2026, 10:30 AM · Mohan Das",
      ],
    });
    const refused = receivePanel(
      result("X9", { success: false, reason: "NOT_FOUND", product: null, quantityReceived: 0, currentStock: null, printBatch: null, totals: null, unit: null }),
      { language: "en", suppliersOn: false, timeZone: "Asia/Kolkata" },
    );
    expect(refused).toMatchObject({ tone: "warning", title: "Invalid barcode", product: null, supplier: null, lines: ["Stock was not changed."] });
    expect(receivePanel(result("A", { success: false, reason: "ALREADY_RECEIVED", quantityReceived: 0 }), { language: "en", suppliersOn: false, timeZone: "Asia/Kolkata" }).title).toBe(
      "Already received",
    );
  });

  it.each([
    [result("10004"), true, "+10 10004 · Brake Pad Set · Mehta Brake Works"],
    [result("R1", { quantityReceived: 0 }), false, "+1 R1 · Brake Pad Set"],
    [result("X9", { success: false, reason: "BARCODE_CANCELLED", product: null }), true, "Barcode cancelled X9"],
    [result("10005", { success: false, reason: "ALREADY_RECEIVED" }), false, "Already received 10005 · Brake Pad Set"],
    [result("X7", { success: false, reason: "NOT_FOUND", product: null }), false, "Invalid barcode X7"],
  ])("an older result reads as one line, a refusal in words", (entry, suppliersOn, line) => {
    expect(recentLine(entry, suppliersOn, "en")).toBe(line);
  });
});
