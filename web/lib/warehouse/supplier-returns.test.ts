// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { getActiveOrganizationId, setActiveOrganizationId } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import { RETURN_PIN_TOO_MANY } from "@/lib/contract/warehouse-floor-contract";

import {
  keepSessionReturnPin,
  lockReturns,
  newSupplierReturnEventId,
  pinInput,
  prepareReturn,
  returnPanel,
  sessionReturnPin,
  setupPinProblem,
  SUPPLIER_RETURN_PIN_KEY,
  supplierChoice,
  unlockPinProblem,
  verifyReturnPin,
  type ReturnForm,
} from "./supplier-returns";

const apiFetch = vi.hoisted(() => vi.fn());
vi.mock("@/lib/api/api-client", async (original) => ({ ...(await original<typeof import("@/lib/api/api-client")>()), apiFetch }));

const FORM: ReturnForm = { code: " 100 02 ", reason: "DEFECTIVE", note: "", supplierId: "" };

afterEach(() => {
  apiFetch.mockReset();
  sessionStorage.clear();
});

describe("PIN checks before any request", () => {
  it.each([
    ["", "", "PIN must be 4–6 digits"],
    ["123", "124", "PIN must be 4–6 digits"],
    ["1234", "1235", "PIN and confirmation must match"],
    ["123456", "123456", null],
  ])("setup %s / %s", (pin, confirm, problem) => {
    expect(setupPinProblem(pin, confirm)).toBe(problem);
  });

  it("unlock needs 4 digits; the fields keep digits only, at most 6", () => {
    expect(unlockPinProblem("123")).toBe("Enter 4–6 digit supervisor or return PIN");
    expect(unlockPinProblem("1234")).toBeNull();
    expect(pinInput("12a 3-4567")).toBe("123456");
  });

  it("a refused unlock reads Invalid PIN, the attempt limit its own text", async () => {
    apiFetch.mockResolvedValueOnce({ ok: false });
    expect(await verifyReturnPin("1111")).toEqual({ ok: false, message: "Invalid PIN" });
    apiFetch.mockRejectedValueOnce(new ApiClientError(500, "UNKNOWN", "Something went wrong. Please try again."));
    expect(await verifyReturnPin("1111")).toEqual({ ok: false, message: "Invalid PIN" });
    apiFetch.mockRejectedValueOnce(new ApiClientError(429, "PIN_ATTEMPTS_EXCEEDED", RETURN_PIN_TOO_MANY));
    expect(await verifyReturnPin("1111")).toEqual({ ok: false, message: "Too many wrong PINs — wait 15 minutes." });
  });
});

describe("the unlocked PIN", () => {
  it("lives in session storage until Lock, and is forgotten when the organisation changes or the user signs out", () => {
    setActiveOrganizationId("org-a");
    keepSessionReturnPin("1357");
    expect(sessionStorage.getItem(SUPPLIER_RETURN_PIN_KEY)).toBe("1357");
    setActiveOrganizationId("org-a");
    expect(sessionReturnPin()).toBe("1357");
    lockReturns();
    expect(sessionReturnPin()).toBeNull();

    keepSessionReturnPin("1357");
    setActiveOrganizationId("org-b");
    expect(sessionReturnPin()).toBeNull();
    keepSessionReturnPin("2468");
    setActiveOrganizationId(null);
    expect(getActiveOrganizationId()).toBeNull();
    expect(sessionReturnPin()).toBeNull();
  });
});

describe("a return", () => {
  it("carries the cleaned code, the session PIN and its eventId; Other needs a note of 2 characters without a request", () => {
    const eventId = newSupplierReturnEventId(1_765_000_000_000, () => 0.5);
    expect(eventId).toBe("supplier-return:1765000000000:iiiiiiii");
    expect(prepareReturn(FORM, "1357", eventId)).toEqual({
      request: { bundleCode: "10002", supplierId: null, reason: "DEFECTIVE", note: null, eventId, supervisorPin: "1357" },
    });
    expect(prepareReturn({ ...FORM, reason: "OTHER", note: " torn box ", supplierId: "s2" }, "1357", eventId)).toMatchObject({
      request: { reason: "OTHER", note: "torn box", supplierId: "s2" },
    });
    expect(prepareReturn({ ...FORM, reason: "OTHER", note: " x " }, "1357", eventId)).toEqual({
      result: { success: false, reason: "INVALID", message: "Enter a note for Other (min 2 characters)", bundleCode: "10002", supplierName: null, qtyPcs: null, currentStock: null },
    });
    expect(prepareReturn({ ...FORM, code: "  " }, "1357", eventId)).toBeNull();
    expect(prepareReturn(FORM, null, eventId)).toBeNull();
  });

  it.each([
    [
      { success: true, reason: "RETURNED", message: "Returned to Mehta Brake Works", bundleCode: "10002", supplierName: "Mehta Brake Works", qtyPcs: 10, currentStock: 30 },
      { tone: "success", rows: ["Bundle serial|10002", "Supplier|Mehta Brake Works", "Stock|10 pcs returned to vendor · On hand now 30"], status: null },
    ],
    [
      { success: false, reason: "NOT_RECEIVED", message: "This bundle was never received into stock", bundleCode: "10001", supplierName: null, qtyPcs: 10, currentStock: 40 },
      { tone: "warning", rows: ["Bundle serial|10001", "Supplier|—"], status: "Status: not received" },
    ],
    [
      { success: false, reason: "INVALID", message: "Return failed", bundleCode: "10001", supplierName: null, qtyPcs: null, currentStock: null },
      { tone: "warning", rows: ["Bundle serial|10001", "Supplier|—"], status: null },
    ],
  ])("the result panel of %j", (result, expected) => {
    const panel = returnPanel(result);
    expect({ tone: panel.tone, rows: panel.rows.map((row) => `${row.label}|${row.value}`), status: panel.status }).toEqual(expected);
    expect(panel.message).toBe(result.message);
  });

  // A bundle without a supplier is refused until one is chosen: the choice is offered even with suppliers switched off.
  const noSupplier = { success: false, reason: "NO_SUPPLIER", message: "This bundle has no supplier — choose one", bundleCode: "10003", supplierName: null, qtyPcs: null, currentStock: null };
  const returned = { ...noSupplier, success: true, reason: "RETURNED", message: "Returned" };
  it.each([
    ["suppliers on, a directory", true, 2, null, "optional"],
    ["suppliers off", false, 2, returned, "hidden"],
    ["suppliers on, an empty directory", true, 0, null, "hidden"],
    ["refused for no supplier, suppliers off", false, 2, noSupplier, "list"],
    ["refused for no supplier, an empty directory", true, 0, noSupplier, "empty"],
  ] as const)("the supplier select: %s", (_case, suppliersEnabled, directorySize, lastResult, shown) => {
    expect(supplierChoice({ suppliersEnabled, directorySize, lastResult })).toBe(shown);
  });
});
