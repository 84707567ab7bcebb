import { describe, expect, it, vi } from "vitest";

import { ApiClientError } from "./api-errors";
import {
  applyEnvelopeErrorToForm,
  applyErrorToForm,
  firstError,
  friendlyValidationMessage,
  requiredFieldError,
  validateGstinField,
  validatePersonNameField,
} from "./form-validation";

function recordingHandlers() {
  const calls: string[] = [];
  return {
    calls,
    handlers: {
      clear: vi.fn(() => calls.push("clear")),
      showWarning: vi.fn((message: string) => calls.push(`warning: ${message}`)),
      showError: vi.fn((message: string) => calls.push(`error: ${message}`)),
    },
  };
}

describe("form checks", () => {
  it("asks for a blank required field by its label", () => {
    expect(requiredFieldError("  ", "Shop Name")).toBe("Please fill in shop name");
    expect(requiredFieldError("x", "Shop Name")).toBeNull();
  });

  it("returns the first failing check in order", () => {
    expect(firstError([null, "", "second", "third"])).toBe("second");
    expect(firstError([null, undefined, false])).toBeNull();
  });

  it("capitalises the person-name label", () => {
    expect(validatePersonNameField("")).toBe("Please fill in name");
    expect(validatePersonNameField("A")).toBe("Name must be at least 2 characters");
    expect(validatePersonNameField("A", "staff name")).toBe("Staff name must be at least 2 characters");
    expect(validateGstinField("12")).toBe("GSTIN must be exactly 15 characters");
  });

  it("words a server validation issue for the user", () => {
    const details = [{ path: ["body", "customerName"], code: "invalid_type", received: "undefined" }];
    expect(friendlyValidationMessage("Invalid input", details)).toBe("Please fill in customer name");
  });
});

describe("applyErrorToForm", () => {
  it.each<[string, unknown, string | undefined, string[]]>([
    ["a validation refusal is a warning", new ApiClientError(400, "VALIDATION_ERROR", "Please check your input and try again."), undefined, ["clear", "warning: Please check your input and try again."]],
    ["another API error is an error", new ApiClientError(403, "FORBIDDEN", "You don't have permission to do this. Ask your owner or manager."), undefined, ["clear", "error: You don't have permission to do this. Ask your owner or manager."]],
    ["an API error without text takes the fallback", new ApiClientError(500, "UNKNOWN", ""), "Could not save", ["clear", "error: Could not save"]],
    ["a plain error keeps its message", new Error("Printer is offline"), undefined, ["clear", "error: Printer is offline"]],
    ["a text thrown by the shell is shown", "Desktop command timed out (print_raw_tcp)", undefined, ["clear", "error: Desktop command timed out (print_raw_tcp)"]],
    ["anything else takes the default fallback", { weird: true }, undefined, ["clear", "error: Something went wrong. Please try again."]],
  ])("%s", (_, error, fallback, expected) => {
    const { calls, handlers } = recordingHandlers();
    applyErrorToForm(error, handlers, fallback);
    expect(calls).toEqual(expected);
  });
});

describe("applyEnvelopeErrorToForm", () => {
  it.each<[string, Parameters<typeof applyEnvelopeErrorToForm>[0], string[]]>([
    [
      "a validation envelope is a warning in friendly words",
      { error: { code: "VALIDATION_ERROR", message: "Invalid input", details: [{ path: ["email"], code: "invalid_format" }] } },
      ["clear", "warning: Please enter a valid email address"],
    ],
    [
      "a known server message is translated",
      { error: { code: "NOT_FOUND", message: "Sale not found" } },
      ["clear", "error: Invoice not found."],
    ],
    ["an error without a message takes the fallback", { error: { code: "CONFLICT" } }, ["clear", "error: Request failed"]],
    ["no envelope takes the fallback", null, ["clear", "error: Request failed"]],
  ])("%s", (_, envelope, expected) => {
    const { calls, handlers } = recordingHandlers();
    applyEnvelopeErrorToForm(envelope, handlers);
    expect(calls).toEqual(expected);
  });
});
