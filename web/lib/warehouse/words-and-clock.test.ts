// What the floor and the office show for the server's codes and moments:
// words for every code (a code outside the tables is spelt out, never shown
// raw), and every moment on the organisation's clock in the one format.
import { describe, expect, it } from "vitest";

import { orderActivityLabel } from "@/lib/wholesale/order-activity";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";

import { packerRoleText } from "./packers";
import { receiveTitle, recentLine } from "./receive-stock";
import { formatTraceTime, orderStatusWords, statusWords } from "./warehouse-trace";
import { accessRoleWords, allowlistEntryStatus } from "./warehouse-access-settings";

describe("codes in words", () => {
  it.each([
    ["bundle status", statusWords, "IN_CARTON", "Packed"],
    ["bundle status", statusWords, "AVAILABLE", "In stock"],
    ["packaging status", statusWords, "OPEN", "Open"],
    ["packaging status", statusWords, "LOADED", "Loaded on truck"],
    ["an unknown status, spelt out", statusWords, "ALREADY_RECEIVED", "Already received"],
    ["order status", orderStatusWords, "OPEN", "At godown"],
    ["order status", orderStatusWords, "LOADED", "Loaded"],
    ["order status", orderStatusWords, "DRAFT", "Draft slip"],
    ["staff role", packerRoleText, "CASHIER", "Cashier"],
    ["staff role", packerRoleText, "MANAGER", "Manager"],
    ["staff role", packerRoleText, "CUSTOM", "Custom role"],
    ["an unknown staff role, spelt out", packerRoleText, "STORE_KEEPER", "Store keeper"],
    ["warehouse access role", accessRoleWords, "CASHIER", "Warehouse operator (scan & pack)"],
    ["warehouse access role", accessRoleWords, "PARTNER", "Supervisor (wholesale modules)"],
    ["receiving refusal", (code: string) => receiveTitle("en", code), "ALREADY_RECEIVED", "Already received"],
    ["receiving refusal", (code: string) => receiveTitle("hinglish", code), "ALREADY_RECEIVED", "Pehle se receive hai"],
    ["activity", (code: string) => orderActivityLabel({ eventType: code, reason: null, payloadJson: { action: "set_order_truck" } }, "en"), "TRUCK_NUMBER", "Truck number set"],
    ["activity", (code: string) => orderActivityLabel({ eventType: code, reason: null, payloadJson: null }, "en"), "ORDER_CREATED", "Order created"],
  ] as const)("%s %s", (_what, words, code, text) => {
    expect(words(code)).toBe(text);
  });

  it("lines that carry a code say it in words", () => {
    expect(allowlistEntryStatus({ role: "LABEL_PRINTER", status: "ACTIVE", joinedAt: null })).toBe("Label printer · pending");
    const refused = { success: false, reason: "ALREADY_RECEIVED", barcode: "10005", product: null, quantityReceived: 0, currentStock: null, printBatch: null, totals: null, unit: null };
    expect(recentLine(refused, false, "en")).toBe("Already received 10005");
  });
});

describe("one clock", () => {
  const MOMENT = "2026-12-14T02:12:58Z";
  it.each([
    ["Asia/Kolkata", "14 Dec 2026, 07:42 AM"],
    ["America/New_York", "13 Dec 2026, 09:12 PM"],
    ["Not/AZone", "14 Dec 2026, 07:42 AM"],
  ])("a moment in %s reads %s, on the floor and in the office alike", (zone, text) => {
    expect(zonedDateTimeText(MOMENT, zone)).toBe(text);
    expect(formatTraceTime(MOMENT, zone)).toBe(text);
  });

  it("an unreadable moment reads as a dash", () => {
    expect(formatTraceTime("not a date", "Asia/Kolkata")).toBe("—");
  });
});
