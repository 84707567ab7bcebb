// The card machine settings in Chromium against the stub server: a key typed
// once is stored on the server, and saving again without retyping it keeps
// it (the connection test still passes) while the key never shows up in the
// page's storage, the fake shell's memory or the server's request log.
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, inject, it } from "vitest";

import { buildCardMachineProbe, newShellContext, postToStub, SHELL_USER_AGENT, useBrowser } from "./browser";
import type { CardMachineProbe } from "./card-machine-probe";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const TEST_TRADERS_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const MERCHANT_KEY = "mk-live-e2e-8841";

type ProbeWindow = Window & {
  __cardMachineProbe: CardMachineProbe;
  __fakeShell: { state(): unknown };
};

const use = useBrowser(origin);
let probeScript: string;

beforeAll(async () => {
  probeScript = await buildCardMachineProbe(origin);
});

async function openSettings(): Promise<Page> {
  use.context = await newShellContext(use.browser, { userAgent: SHELL_USER_AGENT });
  const page = await use.context.newPage();
  // A page of the stub's own origin, emptied, so the probe's calls need no cross-origin grant.
  await page.goto(`${origin}/__test/clock`);
  await page.setContent("<!doctype html><html><head></head><body></body></html>");
  await page.addScriptTag({ content: probeScript });
  // The card machine is offered to shops only; the fixture's organisations are wholesale ones.
  await postToStub(origin, "/__test/organization", { businessType: "SHOPKEEPER" });
  const tokens = await postToStub(origin, "/__test/tokens", { email: OWNER_EMAIL });
  await page.evaluate(
    ([issued, organizationId]) => (window as unknown as ProbeWindow).__cardMachineProbe.mount(issued as never, organizationId),
    [tokens, TEST_TRADERS_ID] as const,
  );
  await page.getByText("Card machine", { exact: true }).waitFor();
  return page;
}

async function saveSettings(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Save settings" }).click();
  await page.getByText("Settings saved").waitFor();
}

describe("the card machine settings", () => {
  it("keeps the stored merchant key when saved again without typing one", async () => {
    const page = await openSettings();
    await page.getByRole("button", { name: "Paytm EDC" }).click();
    await page.getByRole("switch").click();
    await page.fill('input[name="mid"]', "MID-TT-01");
    await page.fill('input[name="clientId"]', "POS-TT");
    await page.fill('input[name="merchantKey"]', MERCHANT_KEY);
    await saveSettings(page);
    expect(await page.inputValue('input[name="merchantKey"]')).toBe("");
    expect(await page.getAttribute('input[name="merchantKey"]', "placeholder")).toBe("********");

    await page.fill('input[name="terminalId"]', "TID-7");
    await saveSettings(page);
    const stored = await page.evaluate(() => (window as unknown as ProbeWindow).__cardMachineProbe.storedTerminal());
    expect(stored).toMatchObject({ provider: "paytm", enabled: true, terminalId: "TID-7", hasMerchantKey: true });

    // Only a stored key makes a Paytm machine ready, and the test needs a ready machine.
    await page.getByRole("button", { name: "Test connection" }).click();
    await page.getByText("Connected to Paytm EDC (production)").waitFor();

    const pageStorage = await page.evaluate(() => JSON.stringify([
      { ...localStorage },
      { ...sessionStorage },
      (window as unknown as ProbeWindow).__fakeShell.state(),
    ]));
    const log = await fetch(`${origin}/__test/requests`).then((response) => response.text());
    expect(pageStorage).not.toContain(MERCHANT_KEY);
    expect(log).not.toContain(MERCHANT_KEY);
    // The second save carried a stand-in for the stored key (the mask), which the log shows only as redacted.
    const saves = (JSON.parse(log) as { data: { requests: Array<{ method: string; path: string; body: unknown }> } }).data.requests.filter(
      (request) => request.method === "PATCH" && request.path === "/api/v1/shop/tax-invoices/settings",
    );
    expect(saves.map((request) => request.body)).toEqual([
      { invoice: { paymentTerminal: expect.objectContaining({ merchantKey: "[redacted]", mid: "MID-TT-01" }) } },
      { invoice: { paymentTerminal: expect.objectContaining({ merchantKey: "[redacted]", terminalId: "TID-7", hasMerchantKey: true }) } },
    ]);
  });
});
