// Loaded into a page by bench/invoice-settings-preview.bench.ts: the invoice
// settings page's "Shop details" tab beside its live preview, over a form of
// the given kind, and the time from a keystroke in "Display name" to the
// preview showing it.
import { createElement, useState } from "react";
import { createRoot } from "react-dom/client";

import { ShopTab } from "@/components/settings/invoice-settings/form-tabs";
import { InvoiceSettingsPreview } from "@/components/settings/invoice-settings/invoice-settings-preview";
import { formStateFromSettings, type InvoiceSettingsFormState } from "@/lib/settings/invoice-settings-form";

const ORG_SETTINGS = { shop: { brandName: "Test Traders", retailInvoice: { paperSize: "80mm" }, taxInvoice: { paperSize: "A4" } } };
const UPI = { vpa: "shop@okaxis", showQr: true };

function Harness({ kind }: { kind: "TAX" | "RETAIL" }) {
  const [form, setFormState] = useState<InvoiceSettingsFormState>(() => formStateFromSettings(ORG_SETTINGS, kind, false));
  const setForm = (update: (current: InvoiceSettingsFormState) => InvoiceSettingsFormState) => setFormState(update);
  return createElement(
    "div",
    { style: { display: "grid", gridTemplateColumns: "1fr 1fr", gap: "24px", width: "1400px" } },
    createElement(ShopTab, { kind, form, setForm, disabled: false, orgName: "Test Traders", logoNote: null }),
    createElement(InvoiceSettingsPreview, {
      kind,
      orgName: "Test Traders",
      orgSettings: ORG_SETTINGS,
      fields: form.fields,
      billNumber: "TT/25-26/0042",
      wholesale: false,
      shopSector: null,
      upi: UPI,
      upiQrLabel: "",
    }),
  );
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

const probe = {
  async mount(kind: "TAX" | "RETAIL"): Promise<void> {
    document.body.replaceChildren();
    const host = document.createElement("div");
    document.body.append(host);
    createRoot(host).render(createElement(Harness, { kind }));
    for (let wait = 0; wait < 200 && !document.querySelector('input[name="displayName"]'); wait += 1) await nextFrame();
  },
  /** Milliseconds from each keystroke to the preview's next painted frame showing the new name. */
  async keystrokes(count: number): Promise<number[]> {
    const input = document.querySelector<HTMLInputElement>('input[name="displayName"]');
    const preview = document.querySelector('[data-testid="invoice-settings-preview"]');
    if (!input || !preview) throw new Error("the settings harness is not mounted");
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
    const timings: number[] = [];
    let name = "Shop ";
    for (let run = 0; run < count; run += 1) {
      name += String.fromCharCode(97 + (run % 26));
      const shown = name;
      const start = performance.now();
      setValue?.call(input, shown);
      input.dispatchEvent(new Event("input", { bubbles: true }));
      await new Promise<void>((resolve) => {
        const check = () => {
          if ((preview.textContent ?? "").includes(shown)) {
            observer.disconnect();
            resolve();
          }
        };
        const observer = new MutationObserver(check);
        observer.observe(preview, { subtree: true, childList: true, characterData: true });
        check();
      });
      await nextFrame();
      timings.push(performance.now() - start);
      await nextFrame();
    }
    return timings;
  },
};

export type SettingsPreviewProbe = typeof probe;

(window as unknown as { __settingsPreviewProbe: SettingsPreviewProbe }).__settingsPreviewProbe = probe;
