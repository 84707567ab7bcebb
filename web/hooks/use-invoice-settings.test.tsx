// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { useAuthStore } from "@/lib/session/auth-store";
import type { InvoiceKind } from "@/lib/offline/store/local-db-types";
import type { InvoiceTemplate } from "@/lib/settings/shop-settings";

import { useInvoiceSettings } from "./use-invoice-settings";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const seen: InvoiceTemplate[] = [];

function Probe({ kind }: { kind?: InvoiceKind }) {
  seen.push(useInvoiceSettings(kind));
  return null;
}

const orgSettings = {
  shop: {
    invoice: { footerText: "Shared footer", paperSize: "A4", showCashier: false },
    retailInvoice: { paperSize: "80mm", headerTitle: "Counter bill" },
  },
};

let root: Root;

beforeEach(() => {
  seen.length = 0;
  useAuthStore.setState({ activeOrganizationName: null, activeOrgSettings: orgSettings });
  root = createRoot(document.createElement("div"));
});

afterEach(() => {
  act(() => root.unmount());
});

describe("useInvoiceSettings", () => {
  it("gives the retail settings over the shared ones, printed as Shop when the name is not known", () => {
    act(() => root.render(<Probe kind="RETAIL" />));
    expect(seen.at(-1)).toMatchObject({
      displayName: "Shop",
      headerTitle: "Counter bill",
      footerText: "Shared footer",
      showCashier: false,
      paperSize: "80mm",
      printMarginMm: 0,
    });
  });

  it("defaults to the tax kind and follows the active organisation", () => {
    act(() => root.render(<Probe />));
    expect(seen.at(-1)).toMatchObject({ displayName: "Shop", headerTitle: "Tax Invoice", paperSize: "A4", printMarginMm: 10 });
    const renders = seen.length;

    act(() => useAuthStore.setState({ error: "unrelated" }));
    expect(seen.at(-1)).toBe(seen[renders - 1]);

    act(() => useAuthStore.setState({ activeOrganizationName: "Test Traders", activeOrgSettings: null }));
    expect(seen.at(-1)).toMatchObject({ displayName: "Test Traders", footerText: "Thank you for your purchase", showCashier: true });
  });
});
