// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ToastProvider } from "@/components/providers/toast-provider";
import { useAuthStore } from "@/lib/session/auth-store";
import { DEVICE_BARCODE_LABEL_STORAGE_KEY, loadBarcodeLabelSettings } from "@/lib/settings/barcode-label-settings";

const patchOrganization = vi.hoisted(() => vi.fn());
vi.mock("@/lib/settings/organization-client", () => ({ patchOrganization, applySavedOrganization: vi.fn() }));

const { LabelFieldSettingsPopover, useLabelFieldSettings } = await import("./label-parts");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;

function Settings({ allowShopDefault }: { allowShopDefault: boolean }) {
  const [settings, setSettings] = useLabelFieldSettings();
  return <LabelFieldSettingsPopover size="small" settings={settings} onChange={setSettings} allowShopDefault={allowShopDefault} />;
}

function open(allowShopDefault: boolean) {
  act(() =>
    root.render(
      <ToastProvider>
        <Settings allowShopDefault={allowShopDefault} />
      </ToastProvider>,
    ),
  );
  const trigger = [...document.querySelectorAll("button")].find((button) => button.textContent?.includes("Label field settings"));
  act(() => trigger?.click());
}

const buttonNamed = (name: string) => [...document.querySelectorAll("button")].find((button) => button.textContent === name) ?? null;

beforeEach(() => {
  localStorage.clear();
  patchOrganization.mockReset();
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

// The first render loads the popover's parts, which takes a while on a busy machine.
describe("the label field settings", { timeout: 30_000 }, () => {
  it.each([
    ["OWNER", true, true],
    ["PARTNER", true, false],
    ["ACCOUNTANT", true, false],
    ["OWNER", false, false],
  ] as const)("as %s (shop default offered: %s) shows Save as shop default: %s", (role, allowShopDefault, shown) => {
    useAuthStore.setState({ role, activeOrgSettings: {} });
    open(allowShopDefault);
    expect(document.body.textContent).toContain("Small label fields");
    expect(buttonNamed("Save as shop default") !== null).toBe(shown);
  });

  it("keeps every change on this device at once and counts the fields", () => {
    useAuthStore.setState({ role: "OWNER", activeOrgSettings: { shop: { barcodeLabel: { small: { showPrice: false } } } } });
    open(false);
    expect(document.querySelector('[data-testid="label-field-count"]')?.textContent).toBe("3 fields enabled for small labels.");
    const sku = document.querySelector('[aria-label="SKU"]') as HTMLButtonElement;
    act(() => sku.click());
    expect(loadBarcodeLabelSettings(null).small).toMatchObject({ showSku: true, showPrice: false });
    expect(JSON.parse(localStorage.getItem(DEVICE_BARCODE_LABEL_STORAGE_KEY) ?? "{}").small.showSku).toBe(true);
    expect(document.querySelector('[data-testid="label-field-count"]')?.textContent).toBe("4 fields enabled for small labels.");
  });
});
