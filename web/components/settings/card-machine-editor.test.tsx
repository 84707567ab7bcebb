// @vitest-environment jsdom
// The "Card machine" editor on a settings form: a typed key never reaches the
// form's settings (only the save reads it, once), a stored key shows as the
// mask, the provider "none" turns the machine off, the connection test shows
// the server's answer, and wholesale organisations are not offered it.
import { act, createRef, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  normalizePaymentTerminalConfig,
  redactPaymentTerminalConfig,
  SECRET_MASK,
  type RedactedPaymentTerminalConfig,
} from "@/lib/settings/payment-terminal-config";

import { CardMachineEditor, type CardMachineEditorHandle } from "./card-machine-editor";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const changes = vi.fn<(next: RedactedPaymentTerminalConfig) => void>();
const testConnection = vi.fn<() => Promise<string>>();
const handle = createRef<CardMachineEditorHandle>();

const STORED = redactPaymentTerminalConfig(
  normalizePaymentTerminalConfig({ enabled: true, provider: "paytm", mid: "MID1", clientId: "CL1", hasMerchantKey: true }),
);

function Form({ initial, businessType }: { initial: RedactedPaymentTerminalConfig; businessType: string }) {
  const [value, setValue] = useState(initial);
  return (
    <CardMachineEditor
      businessType={businessType}
      value={value}
      onChange={(next) => {
        changes(next);
        setValue(next);
      }}
      testConnection={testConnection}
      ref={handle}
    />
  );
}

function mount(initial: RedactedPaymentTerminalConfig = STORED, businessType = "SHOPKEEPER"): void {
  act(() => root.render(<Form initial={initial} businessType={businessType} />));
}

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  changes.mockReset();
  testConnection.mockReset();
});

function press(label: string): void {
  const found = [...container.querySelectorAll("button")].find((element) => element.textContent === label);
  if (!found) throw new Error(`no button "${label}"`);
  act(() => found.click());
}

function input(name: string): HTMLInputElement {
  const found = container.querySelector<HTMLInputElement>(`input[name="${name}"]`);
  if (!found) throw new Error(`no input ${name}`);
  return found;
}

/** Types into an input the way React notices. */
function type(element: HTMLInputElement, text: string): void {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  act(() => {
    setter?.call(element, text);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const text = () => container.textContent ?? "";

describe("the card machine editor", () => {
  it("keeps a typed key out of the settings and hands it only to the save", () => {
    mount();
    expect(input("merchantKey").placeholder).toBe(SECRET_MASK);
    expect(input("merchantKey").type).toBe("password");

    type(input("mid"), "MID2");
    type(input("merchantKey"), "mk-live-991");
    expect(changes).toHaveBeenCalledTimes(1);
    expect(JSON.stringify(changes.mock.calls)).not.toContain("mk-live-991");
    expect(handle.current?.typedSecrets()).toEqual({ merchantKey: "mk-live-991", bridgeApiKey: "" });

    act(() => handle.current?.clearTypedSecrets());
    expect(input("merchantKey").value).toBe("");
    expect(handle.current?.typedSecrets().merchantKey).toBe("");
  });

  it("shows each provider's fields, with the placeholder for a key not stored yet", () => {
    mount({ ...STORED, hasMerchantKey: false });
    expect([...container.querySelectorAll("input")].map((element) => element.name)).toEqual(["mid", "merchantKey", "clientId", "terminalId"]);
    expect(input("merchantKey").placeholder).toBe("Paste merchant key");
    expect(text()).toContain("Wireless Payment Request — amount is pushed to Paytm card machines on your MID. Wireless");

    press("Generic bridge");
    expect([...container.querySelectorAll("input")].map((element) => element.name)).toEqual(["bridgeUrl", "bridgeApiKey", "terminalId"]);
    expect(input("bridgeApiKey").placeholder).toBe("Bearer token");
    expect(text()).toContain("Local middleware for wired USB or vendor SDK (Pine Labs, Razorpay, etc.).");
  });

  it("turns the machine off when the provider becomes none", () => {
    mount();
    expect(text()).toContain("Save or Save & print sends the bill amount to the card machine first.");
    press("None (manual)");
    expect(changes.mock.lastCall?.[0]).toMatchObject({ provider: "none", enabled: false });
    expect(text()).toContain("Select a provider above to connect a card machine, or keep None and record Card/UPI manually.");
    expect(container.querySelector('[role="switch"]')).toBeNull();
  });

  it("sets both the switch and automatic collection from the one switch", () => {
    mount({ ...STORED, enabled: false, autoCollect: false });
    expect(text()).not.toContain("Test connection");
    const toggle = container.querySelector<HTMLButtonElement>('[role="switch"]');
    act(() => toggle?.click());
    expect(changes.mock.lastCall?.[0]).toMatchObject({ enabled: true, autoCollect: true });
  });

  it.each([
    ["the server's message", () => Promise.resolve("Connected to Paytm EDC (production)"), "Connected to Paytm EDC (production)"],
    ["the error's message", () => Promise.reject(new Error("Bridge did not answer")), "Bridge did not answer"],
    ["the fallback for an empty error", () => Promise.reject(new Error("")), "Connection test failed"],
  ])("shows %s after Test connection", async (_name, answer, shown) => {
    testConnection.mockImplementation(answer);
    mount();
    press("Test connection");
    await act(async () => {});
    expect(container.querySelector('[role="status"]')?.textContent).toBe(shown);
  });

  it("is not offered to a wholesale organisation", () => {
    mount(STORED, "WHOLESALE");
    expect(container.innerHTML).toBe("");
  });
});
