import { describe, expect, it } from "vitest";

import {
  ERROR_CODE_TEXTS,
  friendlySyncErrorMessage,
  isCloudStorageDisabledError,
  isDatabaseBusyError,
  isNetworkFailureMessage,
  isStockConflictError,
  SERVER_MESSAGE_TEXTS,
  SHOP_DB_BUSY_MESSAGE,
  STOCK_CONFLICT_MESSAGE,
  stockConflictHint,
  toFriendlyErrorMessage,
  type ServerErrorParts,
} from "./api-errors";

const GENERIC = "Something went wrong. Please try again.";

describe("toFriendlyErrorMessage", () => {
  it.each<[string, ServerErrorParts, string]>([
    // Validation details come first, whatever the code and message.
    [
      "a missing field",
      {
        code: "VALIDATION_ERROR",
        message: "Invalid",
        details: [{ code: "invalid_type", path: ["customerName"], received: "undefined", message: "Required" }],
      },
      "Please fill in customer name",
    ],
    [
      "a null field",
      { details: [{ code: "invalid_type", path: ["lines", 0, "unitPrice"], received: "null", message: "x" }] },
      "Please fill in unit price",
    ],
    [
      "a field of the wrong type",
      { details: [{ code: "invalid_type", path: ["quantity"], received: "string", message: "x" }] },
      "Please enter a valid quantity",
    ],
    [
      "a short text",
      { details: [{ code: "too_small", path: ["name"], type: "string", message: "x" }] },
      "name is too short",
    ],
    [
      "a small number",
      { details: [{ code: "too_small", path: ["amountPaise"], origin: "number", message: "x" }] },
      "amount paise must be greater than zero",
    ],
    [
      "a malformed email",
      { details: [{ code: "invalid_format", path: ["email"], message: "Invalid email address" }] },
      "Please enter a valid email address",
    ],
    [
      "another issue with its own message",
      { details: [{ code: "custom", path: ["gstin"], message: "GSTIN must be 15 characters" }] },
      "GSTIN must be 15 characters",
    ],
    [
      "another issue with a technical message",
      { details: [{ code: "custom", path: [], message: "Invalid input: expected object" }] },
      "Please check this field",
    ],
    // Rate limits.
    ["one second", { code: "RATE_LIMITED", message: "Slow down", details: { retryAfterSec: 1 } }, "Too many attempts. Try again in 1 second."],
    ["59 seconds", { code: "RATE_LIMITED", details: { retryAfterSec: 59 } }, "Too many attempts. Try again in 59 seconds."],
    ["60 seconds", { code: "RATE_LIMITED", details: { retryAfterSec: 60 } }, "Too many attempts. Try again in 1 minute."],
    ["61 seconds", { code: "RATE_LIMITED", details: { retryAfterSec: 61 } }, "Too many attempts. Try again in 2 minutes."],
    [
      "the daily mail limit",
      { code: "RATE_LIMITED", message: "Daily email limit reached for today", details: { retryAfterSec: 30 } },
      "Daily email limit reached for today",
    ],
    [
      "the server's own wait",
      { code: "RATE_LIMITED", message: "TOO MANY REQUESTS. Try again in 5 minutes." },
      "Too many attempts. Try again in 5 minutes.",
    ],
    ["no wait at all", { code: "RATE_LIMITED", message: "Slow down" }, "Too many attempts. Please wait a minute and try again."],
    // Exact messages, then patterns, then codes.
    ["an exact message", { code: "FORBIDDEN", message: " Owner access required " }, "Only the business owner can do this."],
    ["a Hinglish message", { message: "Galat saman — ye item is slip par nahi hai" }, "Wrong item — it is not on this slip"],
    ["the packing board's code", { message: "SLIP_LINE_FULL" }, "This item is already complete on the slip. Add extra quantity anyway?"],
    [
      "a stock pattern",
      { code: "BUSINESS_RULE", message: 'Insufficient stock for "Brake Pad Set"' },
      "Not enough stock for Brake Pad Set. Reduce quantity or restock.",
    ],
    [
      "a source-branch stock pattern",
      { message: 'Insufficient stock for "Spark Plug" at source branch' },
      "Not enough stock for Spark Plug at the source branch.",
    ],
    [
      "the organisation limit pattern",
      { message: "You can belong to at most 3 organizations" },
      "You can join up to 3 businesses. Leave one before joining another.",
    ],
    [
      "the packed quantity pattern",
      { message: "Brake Pad Set: required qty cannot be below already packed/loaded (12 pcs)" },
      "Brake Pad Set: required quantity cannot be less than already packed or loaded (12 pcs).",
    ],
    ["a code's own text", { code: "ORG_REQUIRED", message: "Organization context required" }, "Please select a business first."],
    ["this edition's organisation limit", { code: "ORG_LIMIT" }, "Wholesale Vantrel supports one business per account. You can't add another organization."],
    // Messages without a table entry.
    ["a plain server sentence", { code: "BUSINESS_RULE", message: "Close the day first" }, "Close the day first"],
    ["a raw validation text", { code: "SOMETHING", message: "Invalid input: expected string" }, "Please check your input and try again."],
    ["a zod type mark", { message: 'path: [] invalid_type at "x"' }, "Please check your input and try again."],
    ["a database text", { message: "UNIQUE constraint failed: Sale.billNumber" }, GENERIC],
    ["a connection text", { message: "connect ECONNREFUSED 10.0.0.1:5432" }, GENERIC],
    ["a 200-character text", { message: "x".repeat(200) }, GENERIC],
    ["a 199-character text", { message: "y".repeat(199) }, "y".repeat(199)],
    ["the client's fallback message", { code: "UNKNOWN", message: "Request failed" }, GENERIC],
    ["nothing at all", {}, GENERIC],
  ])("turns %s into its user text", (_case, parts, expected) => {
    expect(toFriendlyErrorMessage(parts)).toBe(expected);
  });

  it("has a user text for every server message key, none of them blank", () => {
    expect(Object.keys(SERVER_MESSAGE_TEXTS)).toHaveLength(192);
    for (const [message, text] of Object.entries(SERVER_MESSAGE_TEXTS)) {
      expect(text.trim(), message).not.toBe("");
      expect(toFriendlyErrorMessage({ code: "UNKNOWN", message })).toBe(text);
    }
  });

  it("gives every code of the code table its text", () => {
    for (const [code, text] of Object.entries(ERROR_CODE_TEXTS)) {
      expect(toFriendlyErrorMessage({ code }), code).toBe(text);
    }
  });
});

describe("sync error texts", () => {
  it.each([
    ["database is locked", true],
    ["SQLITE_BUSY: busy", true],
    ["Transaction already closed: timeout", true],
    ["Server error code: 5", true],
    ["Server error code: `5`", true],
    ["Sale total must be greater than zero", false],
  ])("isDatabaseBusyError(%j) is %s", (message, expected) => {
    expect(isDatabaseBusyError({ message })).toBe(expected);
  });

  it("isDatabaseBusyError reads the code when the message says nothing", () => {
    expect(isDatabaseBusyError({ code: "P1008", message: "Operations timed out" })).toBe(true);
    expect(isDatabaseBusyError({ code: "NOT_FOUND" })).toBe(false);
  });

  it.each([
    ["Failed to fetch", true],
    [" failed to fetch ", true],
    ["NetworkError when attempting to fetch resource.", true],
    ["Load failed", true],
    ["Network request failed", true],
    ["fetch failed because the server said no", false],
    ["", false],
  ])("isNetworkFailureMessage(%j) is %s", (text, expected) => {
    expect(isNetworkFailureMessage(text)).toBe(expected);
  });

  it.each([
    [{ code: "STOCK_CONFLICT", message: "Stock was updated on another device" }, true, STOCK_CONFLICT_MESSAGE],
    [
      { code: "BUSINESS_RULE", message: "Not enough stock for Brake Pad Set" },
      true,
      "Not enough stock on the server. Refresh inventory from cloud, adjust quantities, then retry.",
    ],
    [{ code: "NOT_FOUND", message: "Customer not found" }, false, null],
  ])("a stock conflict of %j is %s with its hint", (error, conflict, hint) => {
    expect(isStockConflictError(error)).toBe(conflict);
    expect(stockConflictHint(error)).toBe(hint);
  });

  it.each([
    [{ code: "STORAGE_FULL" }, true],
    [{ message: "Cloud storage is off for this plan" }, true],
    [{ message: "Photo backup disabled" }, true],
    [{ message: "Quota exceeded for photos" }, true],
    [{ message: "Quota exceeded" }, false],
  ])("isCloudStorageDisabledError(%j) is %s", (error, expected) => {
    expect(isCloudStorageDisabledError(error)).toBe(expected);
  });

  it.each<[Parameters<typeof friendlySyncErrorMessage>[0], boolean, string | null]>([
    [{ message: "Cloud backup is full" }, true, null],
    [{ message: "SQLITE_BUSY" }, true, SHOP_DB_BUSY_MESSAGE],
    [{ message: "Invalid `prisma.sale.create()` invocation" }, true, "Could not save shop data right now. Sync will retry automatically."],
    [
      { message: "Failed to fetch" },
      true,
      "Could not reach Orvane servers (Wi‑Fi looks connected). Sync will retry — or use Settings → Storage → Sync.",
    ],
    [{ message: "Failed to fetch" }, false, "Could not reach the cloud. Check your internet connection and try Retry sync."],
    [{ message: "  Bill number clash  " }, true, "Bill number clash"],
    [{}, true, null],
  ])("friendlySyncErrorMessage(%j, online %s)", (error, online, expected) => {
    expect(friendlySyncErrorMessage(error, online)).toBe(expected);
  });
});
