import { describe, expect, it } from "vitest";

import { ApiClientError } from "../api/api-errors";
import {
  EXIT_PIN_TEXTS,
  exitPinErrorCode,
  exitPinErrorText,
  exitPinFormError,
  exitPinRequest,
  modeAfterFailure,
  modeForStatus,
  pinFieldValue,
  type ExitPinForm,
} from "./cashier-exit-pin";

function form(overrides: Partial<ExitPinForm>): ExitPinForm {
  return { mode: "verify", pin: "", confirmPin: "", loginPassword: "", ...overrides };
}

describe("the PIN field", () => {
  it.each([
    ["1234", "1234"],
    ["12a3-4", "1234"],
    ["123456789", "12345678"],
    ["١٢٣٤", ""],
    [" 12 34 ", "1234"],
  ])("keeps %j as %j", (typed, kept) => {
    expect(pinFieldValue(typed)).toBe(kept);
  });
});

describe("sending the form", () => {
  it.each<[string, Partial<ExitPinForm>, string | null]>([
    ["a three-digit PIN", { pin: "123" }, EXIT_PIN_TEXTS.pinFormat],
    ["nine digits", { pin: "123456789" }, EXIT_PIN_TEXTS.pinFormat],
    ["a PIN to verify", { pin: "1234" }, null],
    ["a new PIN without its confirmation", { mode: "create", pin: "1234", confirmPin: "1243" }, EXIT_PIN_TEXTS.pinMismatch],
    ["a confirmed new PIN", { mode: "create", pin: "12345678", confirmPin: "12345678" }, null],
    ["a reset without the login password", { mode: "reset", pin: "1234", confirmPin: "1234", loginPassword: "   " }, EXIT_PIN_TEXTS.loginPasswordRequired],
    ["a reset with the login password", { mode: "reset", pin: "1234", confirmPin: "1234", loginPassword: "pw" }, null],
  ])("%s", (_name, overrides, error) => {
    expect(exitPinFormError(form(overrides))).toBe(error);
  });

  it.each([
    [{ pin: "1234" }, { method: "POST", body: { pin: "1234" } }],
    [{ mode: "create", pin: "1234", confirmPin: "1234", loginPassword: "left over" }, { method: "PUT", body: { pin: "1234" } }],
    [
      { mode: "reset", pin: "1234", confirmPin: "1234", loginPassword: "  s3cret " },
      { method: "PUT", body: { pin: "1234", loginPassword: "s3cret" } },
    ],
  ] as const)("%j sends %j", (overrides, request) => {
    expect(exitPinRequest(form(overrides))).toEqual(request);
  });
});

describe("the dialog's mode", () => {
  it("verifies an existing PIN and creates a missing one", () => {
    expect(modeForStatus(true)).toBe("verify");
    expect(modeForStatus(false)).toBe("create");
  });

  it.each([
    ["create", "LOGIN_PASSWORD_REQUIRED", "verify"],
    ["verify", "PIN_NOT_SET", "create"],
    ["verify", "INVALID_PIN", "verify"],
    ["reset", "INVALID_LOGIN_PASSWORD", "reset"],
    ["verify", null, "verify"],
  ] as const)("%s refused with %s turns to %s", (mode, code, next) => {
    expect(modeAfterFailure(mode, code)).toBe(next);
  });

  it("shows the server's message, else a fixed text", () => {
    const refused = new ApiClientError(400, "INVALID_PIN", "Incorrect PIN.");
    expect([exitPinErrorText(refused), exitPinErrorCode(refused)]).toEqual(["Incorrect PIN.", "INVALID_PIN"]);
    expect(exitPinErrorText("boom")).toBe("Something went wrong");
    expect(exitPinErrorCode(new Error("x"))).toBeNull();
  });
});
