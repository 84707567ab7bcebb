// The owner lets a floor worker in: the worker's address on the warehouse
// access list, a new organisation code shown once, and the worker joining
// with that code from a new account, in the desktop shell (the fake bridge)
// against the stub server.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, SHELL_USER_AGENT, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";
const WORKER = { email: "jaya.floor@example.test", password: "Founder9x" };
const ACCESS_URL = `${origin}/warehouse/settings/access/index.html`;

const chrome = useBrowser(origin);

async function shellPage(path: string): Promise<Page> {
  chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
  const page = await chrome.context.newPage();
  await page.goto(`${origin}${path}`);
  return page;
}

async function signIn(page: Page, email: string, password: string): Promise<void> {
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', password);
  await page.click('button[type="submit"]');
}

describe("warehouse access", () => {
  it("lets the owner list an address and make a new code, with which a new account joins and lands in the warehouse", async () => {
    await fetch(`${origin}/__test/reset`, { method: "POST" });
    const owner = await shellPage(`/login/?callbackUrl=${encodeURIComponent("/warehouse/settings/access")}`);
    await Promise.all([owner.waitForURL(ACCESS_URL), signIn(owner, OWNER_EMAIL, FIXTURE_PASSWORD)]);
    await owner.getByRole("heading", { name: "Warehouse access" }).waitFor();
    const hint = owner.getByTestId("join-code-hint");
    // The hint shows "····" until the code's ending has loaded.
    await expect.poll(() => hint.textContent(), { timeout: 20_000 }).toBe("Share this code with floor staff. Ends in OOR8.");

    const add = owner.getByRole("button", { name: "Add to list" });
    await add.click();
    const warning = owner.locator('[role="alert"]', { hasText: "Enter an email address." });
    await warning.waitFor();

    await owner.fill('input[name="email"]', ` ${WORKER.email.toUpperCase()} `);
    await owner.fill('input[name="displayName"]', "Jaya");
    await add.click();
    const entry = owner.getByTestId("warehouse-allowlist").locator("li", { hasText: WORKER.email });
    await expect(entry.locator("p").nth(1).textContent()).resolves.toBe("Warehouse operator (scan & pack) · pending");
    await expect(owner.inputValue('input[name="email"]')).resolves.toBe("");
    expect(await warning.count()).toBe(0);

    await owner.getByRole("button", { name: "Generate new code" }).click();
    const shown = owner.getByTestId("join-code-new");
    await shown.waitFor();
    const code = ((await shown.textContent()) ?? "").trim();
    expect(code).toMatch(/^[A-Z0-9]{8}$/);
    await expect(hint.textContent()).resolves.toBe(`Share this code with floor staff. Ends in ${code.slice(-4)}.`);

    // Once the page is left, only the last four are ever shown again.
    await owner.reload();
    await owner.getByRole("heading", { name: "Warehouse access" }).waitFor();
    // The hint shows dots until the page has read the code's last four.
    await expect.poll(() => hint.textContent()).toBe(`Share this code with floor staff. Ends in ${code.slice(-4)}.`);
    expect(await owner.getByTestId("join-code-new").count()).toBe(0);
    expect(await owner.content()).not.toContain(code);
    await owner.context().close();

    const registered = await fetch(`${origin}/api/v1/auth/register`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name: "Jaya Rao", email: WORKER.email, password: WORKER.password }),
    });
    expect(registered.status).toBe(201);

    const worker = await shellPage(`/login/?callbackUrl=${encodeURIComponent("/warehouse/join")}&warehouse=1`);
    await Promise.all([worker.waitForURL(`${origin}/warehouse/join/index.html`), signIn(worker, WORKER.email, WORKER.password)]);
    await worker.getByRole("heading", { name: "Join organization" }).waitFor();
    await worker.fill('input[name="code"]', ` ${code.slice(0, 4).toLowerCase()} ${code.slice(4).toLowerCase()} `);
    await Promise.all([
      worker.waitForURL(`${origin}/warehouse/index.html`),
      worker.getByRole("button", { name: "Join and open warehouse" }).click(),
    ]);
    await worker.getByRole("heading", { name: "Scan & pack" }).waitFor();
  });
});
