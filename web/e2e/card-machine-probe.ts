// Loaded into a page under test (bundled by card-machine.e2e.ts): signs the
// page into a shop organisation through the fake shell and mounts the card
// machine settings, so the test can drive them like the owner.
import { createElement } from "react";
import { createRoot } from "react-dom/client";

import { CardMachineSettings } from "@/components/settings/card-machine-settings";
import { setActiveBranchId, setActiveOrganizationId } from "@/lib/api/api-client";
import { installAppHandoffs } from "@/lib/session/app-handoffs";
import { useAuthStore } from "@/lib/session/auth-store";
import { saveNativeTokens, type IssuedNativeTokens } from "@/lib/session/native-tokens";

installAppHandoffs();

const probe = {
  async mount(tokens: IssuedNativeTokens, organizationId: string): Promise<void> {
    await saveNativeTokens(tokens);
    setActiveOrganizationId(organizationId);
    setActiveBranchId(null);
    // The session as the app's start-up leaves it for a shop (the test makes the stub's organisation one).
    useAuthStore.setState({ activeOrganizationId: organizationId, activeBusinessType: "SHOPKEEPER", activeOrgSettings: { shop: {} } });
    const host = document.createElement("div");
    document.body.append(host);
    createRoot(host).render(createElement(CardMachineSettings, { kind: "TAX" }));
  },
  /** The terminal settings the session now holds for tax bills. */
  storedTerminal(): unknown {
    const shop = useAuthStore.getState().activeOrgSettings?.shop as Record<string, unknown> | undefined;
    return (shop?.taxInvoice as Record<string, unknown> | undefined)?.paymentTerminal ?? null;
  },
};

export type CardMachineProbe = typeof probe;

(window as unknown as { __cardMachineProbe: CardMachineProbe }).__cardMachineProbe = probe;
