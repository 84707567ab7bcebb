// @vitest-environment jsdom
// The exit-PIN dialog against a scripted server: it never offers to create a
// PIN when it could not learn whether one exists, a wrong PIN keeps the
// counter locked, and a passed PIN lets the caller leave exactly once.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";

const apiFetch = vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>();
vi.mock("@/lib/api/api-client", () => ({ apiFetch: (path: string, init?: RequestInit) => apiFetch(path, init) }));

const { CashierExitPinDialog } = await import("./cashier-exit-pin-dialog");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const onPassed = vi.fn();
const onOpenChange = vi.fn();

async function settle(): Promise<void> {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function dialogText(): string {
  return document.querySelector('[role="dialog"]')?.textContent ?? "";
}

function button(label: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find((element) => element.textContent === label);
  if (!found) throw new Error(`no button "${label}" in: ${dialogText()}`);
  return found;
}

function field(label: string): HTMLInputElement {
  const labelElement = [...document.querySelectorAll("label")].find((element) => element.textContent === label);
  const input = labelElement ? document.getElementById(labelElement.htmlFor) : null;
  if (!(input instanceof HTMLInputElement)) throw new Error(`no field "${label}"`);
  return input;
}

function type(input: HTMLInputElement, value: string): void {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  act(() => {
    setValue?.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function press(label: string): Promise<void> {
  await act(async () => button(label).click());
  await settle();
}

function requests(): Array<[string, unknown]> {
  return apiFetch.mock.calls.map(([, init]) => [init?.method ?? "GET", init?.body ? JSON.parse(String(init.body)) : null]);
}

beforeEach(async () => {
  apiFetch.mockReset();
  onPassed.mockReset();
  onOpenChange.mockReset();
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

async function open(): Promise<void> {
  act(() => root.render(<CashierExitPinDialog open onOpenChange={onOpenChange} onPassed={onPassed} />));
  await settle();
}

describe("the exit-PIN dialog", () => {
  it("says so when it cannot learn whether a PIN exists, and asks again on request", async () => {
    apiFetch.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await open();
    expect(dialogText()).toContain("Could not check whether a cashier mode PIN is set.");
    expect(dialogText()).not.toContain("Create cashier mode PIN");
    expect(document.querySelector('input[type="password"]')).toBeNull();

    apiFetch.mockResolvedValueOnce({ configured: true });
    await press("Try again");
    expect(dialogText()).toContain("Enter PIN to exit cashier mode");
    expect(onPassed).not.toHaveBeenCalled();
  });

  it("keeps the counter locked on a wrong PIN and lets it go once on the right one", async () => {
    apiFetch.mockResolvedValueOnce({ configured: true });
    await open();

    type(field("PIN"), "123");
    await press("Exit");
    expect(dialogText()).toContain("PIN must be 4–8 digits");

    apiFetch.mockRejectedValueOnce(new ApiClientError(400, "INVALID_PIN", "Incorrect PIN."));
    type(field("PIN"), "12x3456789");
    expect(field("PIN").value).toBe("12345678");
    await press("Exit");
    expect(document.querySelector('[role="alert"]')?.textContent).toBe("Incorrect PIN.");
    expect(onPassed).not.toHaveBeenCalled();

    apiFetch.mockResolvedValueOnce({ ok: true });
    type(field("PIN"), "2468");
    await press("Exit");
    expect(onPassed).toHaveBeenCalledTimes(1);
    expect(requests()).toEqual([
      ["GET", null],
      ["POST", { pin: "12345678" }],
      ["POST", { pin: "2468" }],
    ]);
  });

  it("creates the first PIN after a confirmation, and resets one only with the login password", async () => {
    apiFetch.mockResolvedValueOnce({ configured: false });
    await open();
    expect(dialogText()).toContain("Create cashier mode PIN");
    type(field("New PIN"), "2468");
    type(field("Confirm PIN"), "2469");
    await press("Save PIN");
    expect(dialogText()).toContain("PINs do not match");
    expect(apiFetch).toHaveBeenCalledTimes(1);

    // Someone set a PIN meanwhile: the server wants the password, the dialog turns to verify.
    apiFetch.mockRejectedValueOnce(new ApiClientError(403, "LOGIN_PASSWORD_REQUIRED", "A cashier mode PIN is already set."));
    type(field("Confirm PIN"), "2468");
    await press("Save PIN");
    expect(dialogText()).toContain("Enter PIN to exit cashier mode");

    await press("Forgot PIN? Reset with login password");
    expect(dialogText()).toContain("Reset cashier mode PIN");
    type(field("New PIN"), "1357");
    type(field("Confirm PIN"), "1357");
    await press("Save PIN");
    expect(dialogText()).toContain("Enter your login password to set a new PIN.");

    apiFetch.mockResolvedValueOnce({ ok: true });
    type(field("Login password"), " stub-password-1 ");
    await press("Save PIN");
    expect(onPassed).toHaveBeenCalledTimes(1);
    expect(requests().slice(1)).toEqual([
      ["PUT", { pin: "2468" }],
      ["PUT", { pin: "1357", loginPassword: "stub-password-1" }],
    ]);
  });
});
