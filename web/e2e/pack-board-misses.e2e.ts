// The packing board where a burst, a short line, the floor's language, a
// mistyped code or a supervisor's bill used to go wrong: every code of a burst
// is handled and reported, packed pieces count against "short", the remove
// button speaks Hinglish, a refused code leaves no pack behind, and the
// supervisor's "Create bill" opens the bill right on the board.
import type { Page, Request } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { fakeShellCalls, newShellContext, postToStub, SHELL_USER_AGENT, signedInShellPage, useBrowser } from "./browser";
import { typeAsScanner } from "./scanner-keys";
import { BRAKE, ownerApi, OWNER, PASSWORD } from "./warehouse-stub";

const origin = inject("stubOrigin");
const OIL = { id: "d0000000-0000-4000-8000-000000000002", name: "Engine Oil 1L" };
const SUPERVISOR = "supervisor@testtraders.test";
const PACK_PATH = "/api/v1/wholesale/warehouse/pack";

const chrome = useBrowser(origin);
const api = ownerApi(origin);

interface Slip {
  id: string;
  orderNumber: string;
  lines: { inventoryItemId: string; packedQtyPcs: number; loadedQtyPcs: number }[];
}

async function createSlip(partyName: string, lines: { item: { id: string; name: string }; pcs: number }[]): Promise<Slip> {
  const created = await api<{ order: Slip }>("POST", "/api/v1/wholesale/orders", {
    partyName,
    lines: lines.map(({ item, pcs }) => ({ inventoryItemId: item.id, productName: item.name, requiredQtyPcs: pcs })),
  });
  return created.order;
}

/** The godown supervisor lands on the warehouse, not the dashboard. */
async function supervisorPage(): Promise<Page> {
  chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
  const page = await chrome.context.newPage();
  await page.goto(`${origin}/login/`);
  await page.fill('input[name="email"]', SUPERVISOR);
  await page.fill('input[name="password"]', PASSWORD);
  await Promise.all([page.waitForURL(/\/warehouse\//), page.click('button[type="submit"]')]);
  return page;
}

async function openBoard(email: string, language: "en" | "hinglish", orderId?: string): Promise<Page> {
  const page = email === SUPERVISOR ? await supervisorPage() : await signedInShellPage(chrome, origin, email, PASSWORD);
  await page.evaluate((value) => window.localStorage.setItem("orvane.warehouse.language", value), language);
  await page.goto(`${origin}/warehouse/index.html${orderId ? `?order=${encodeURIComponent(orderId)}` : ""}`);
  return page;
}

async function scan(page: Page, code: string): Promise<void> {
  const field = page.getByPlaceholder(/Scan bundle barcode|Bundle barcode scan karo/);
  await field.fill(code);
  await field.press("Enter");
}

function packBodies(page: Page): Record<string, unknown>[] {
  const seen: Record<string, unknown>[] = [];
  page.on("request", (request: Request) => {
    if (request.url().includes(PACK_PATH) && request.method() === "POST") seen.push(JSON.parse(request.postData() ?? "{}") as Record<string, unknown>);
  });
  return seen;
}

describe("the packing board's misses", () => {
  it("handles and reports every code of a pasted list with a full slip line in the middle", async () => {
    const slip = await createSlip("Burst Full Co", [
      { item: BRAKE, pcs: 5 },
      { item: OIL, pcs: 6 },
    ]);
    const page = await openBoard(OWNER, "en", slip.id);
    await page.getByPlaceholder("Scan bundle barcode").waitFor();
    const bodies = packBodies(page);

    // A pasted list: the full brake line sits between codes that still go in.
    await scan(page, "PB-BRK-0001; PB-BRK-0002; PB-OIL-0001; PB-OIL-0002");
    // The overage dialog is modal, so the status line is read past it.
    await page
      .locator("[role=status]")
      .filter({ hasText: "3 added, 1 rejected. This item is already complete on the slip (loaded or packed). Add extra quantity anyway?" })
      .waitFor();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Slip already complete").waitFor();
    expect(await dialog.getByTestId("overage-codes").locator("li").allInnerTexts()).toEqual(["PB-BRK-0002"]);
    const adds = () => bodies.filter((body) => body.action === "add_bundle").map((body) => [body.bundleCode, body.confirmSlipOverage]);
    expect(adds()).toEqual([
      ["PB-BRK-0001", false],
      ["PB-BRK-0002", false],
      ["PB-OIL-0001", false],
      ["PB-OIL-0002", false],
    ]);

    await dialog.getByRole("button", { name: "Yes, add extra" }).click();
    await page.getByRole("status").filter({ hasText: /^Added$/ }).waitFor();
    expect(adds().at(-1)).toEqual(["PB-BRK-0002", true]);
    const order = await api<{ order: Slip }>("GET", `/api/v1/wholesale/orders/${slip.id}`);
    expect(order.order.lines.map((line) => [line.inventoryItemId, line.packedQtyPcs])).toEqual([
      [BRAKE.id, 10],
      [OIL.id, 6],
    ]);
  });

  it("takes every code of a scanner burst, code after code with Enter, past a full slip line", async () => {
    const slip = await createSlip("Scanner Burst Co", [
      { item: BRAKE, pcs: 5 },
      { item: OIL, pcs: 6 },
    ]);
    const page = await openBoard(OWNER, "en", slip.id);
    const field = page.getByPlaceholder("Scan bundle barcode");
    await field.waitFor();
    const bodies = packBodies(page);
    await field.click();
    await typeAsScanner(page, "PB-BRK-0001\nPB-BRK-0002\nPB-OIL-0001\nPB-OIL-0002\n");
    await page.getByRole("dialog").getByText("Slip already complete").waitFor();
    await expect
      .poll(() => bodies.filter((body) => body.action === "add_bundle").map((body) => body.bundleCode), { timeout: 20_000 })
      .toEqual(["PB-BRK-0001", "PB-BRK-0002", "PB-OIL-0001", "PB-OIL-0002"]);
    await expect
      .poll(async () => (await api<{ order: Slip }>("GET", `/api/v1/wholesale/orders/${slip.id}`)).order.lines.map((line) => line.packedQtyPcs), { timeout: 10_000 })
      .toEqual([5, 6]);
  });

  it("counts packed pieces against short, and names the remove button in Hinglish", async () => {
    const slip = await createSlip("Short Count Co", [{ item: BRAKE, pcs: 10 }]);
    // Eight packed, three of them loaded: two pieces are short, not seven.
    await postToStub(origin, `/__test/wholesale/orders/${slip.id}/progress`, { lines: [{ inventoryItemId: BRAKE.id, packedQtyPcs: 8, loadedQtyPcs: 3 }] });
    const page = await openBoard(OWNER, "hinglish", slip.id);
    const line = page.getByTestId("slip-line").filter({ hasText: BRAKE.name });
    await line.getByText("Slip par abhi 2 kam").waitFor();
    expect(await page.getByText("Short 2", { exact: false }).count()).toBeGreaterThan(0);

    await scan(page, "PB-BRK-0001");
    await page.getByRole("button", { name: "Bundle hatao (galat scan)" }).waitFor();
    expect(await page.getByRole("button", { name: "Remove bundle (wrong scan)" }).count()).toBe(0);
  });

  it("refuses an unknown code without opening a pack or moving the scan target", async () => {
    const slip = await createSlip("Typo Traders", [{ item: BRAKE, pcs: 20 }]);
    const page = await openBoard(OWNER, "en", slip.id);
    await page.getByPlaceholder("Scan bundle barcode").waitFor();
    const bodies = packBodies(page);

    await scan(page, "NOPE-42");
    await page.getByRole("status").filter({ hasText: "Barcode not recognized — check bundle label or generic pack stock." }).waitFor();
    expect(bodies).toEqual([]);
    expect(await page.getByTestId("pack-tile").count()).toBe(0);

    await scan(page, "PB-BRK-0001");
    await page.getByRole("status").filter({ hasText: /^Added$/ }).waitFor();
    await scan(page, "PB-BRK-99X");
    await page.getByRole("status").filter({ hasText: "Barcode not recognized — check bundle label or generic pack stock." }).waitFor();
    expect(bodies.filter((body) => body.action === "ensure_pack_session")).toHaveLength(1);
    expect(await page.getByTestId("pack-tile").count()).toBe(1);
    await page.getByTestId("active-pack").getByText(BRAKE.name).first().waitFor();
    const packs = await api<{ orders: { id: string; cartons: unknown[] }[] }>("GET", "/api/v1/wholesale/warehouse/orders");
    expect(packs.orders.find((order) => order.id === slip.id)?.cartons).toHaveLength(1);

    // A switch to Hinglish says the standing line again in Hinglish.
    await page.evaluate(() => {
      window.localStorage.setItem("orvane.warehouse.language", "hinglish");
      window.dispatchEvent(new Event("warehouse-language"));
    });
    await page.getByRole("status").filter({ hasText: "Barcode pehchana nahi gaya — bundle label ya generic pack stock check karo." }).waitFor();
  });

  it("shows the server's counts after every scan or list, and under the overage dialog", async () => {
    const slip = await createSlip("Server Count Co", [{ item: BRAKE, pcs: 15 }]);
    const page = await openBoard(OWNER, "en", slip.id);
    await page.getByPlaceholder("Scan bundle barcode").waitFor();
    const line = page.getByTestId("slip-line").filter({ hasText: BRAKE.name });
    await scan(page, "PB-BRK-0001");
    await page.getByRole("status").filter({ hasText: /^Added$/ }).waitFor();
    // The list completes the line: the panel says what the server holds, not the count before the last bundle.
    await scan(page, "PB-BRK-0002,PB-BRK-0003");
    await page.getByRole("status").filter({ hasText: "2 scans added" }).waitFor();
    await expect.poll(() => line.textContent(), { timeout: 5_000 }).toBe(`${BRAKE.name}0 loaded / 15 in packaging / 15 on slip`);
    await scan(page, "PB-BRK-0004");
    await page.getByRole("dialog").getByText("Slip already complete").waitFor();
    expect(await line.textContent()).toBe(`${BRAKE.name}0 loaded / 15 in packaging / 15 on slip`);
    expect(await page.getByText("Short 0", { exact: false }).count()).toBeGreaterThan(0);
  });

  it("sends a truck number once, for the slip it was typed on, and forgets it when the user logs out", async () => {
    const typedOn = await createSlip("Truck Typed Co", [{ item: BRAKE, pcs: 5 }]);
    const other = await createSlip("Other Party Co", [{ item: BRAKE, pcs: 5 }]);
    const page = await openBoard(OWNER, "en", typedOn.id);
    const bodies = packBodies(page);
    const truckSends = () => bodies.filter((body) => body.action === "set_order_truck").map((body) => [body.wholesaleOrderId, body.truckNumber]);
    const truck = page.getByLabel("Truck no.");
    await truck.fill("mh12ab1234");
    await expect.poll(truckSends, { timeout: 5_000 }).toEqual([[typedOn.id, "MH12AB1234"]]);

    // Another slip opens with its own (empty) number; nothing is sent for it.
    await page.goto(`${origin}/warehouse/index.html?order=${encodeURIComponent(other.id)}`);
    await page.getByText(other.orderNumber).first().waitFor();
    expect(await page.getByLabel("Truck no.").inputValue()).toBe("");
    await page.goto(`${origin}/warehouse/index.html?order=${encodeURIComponent(typedOn.id)}`);
    await expect.poll(() => page.getByLabel("Truck no.").inputValue(), { timeout: 5_000 }).toBe("MH12AB1234");

    // The next user of this window finds no number of the last one, and sends none.
    await page.goto(`${origin}/settings/profile/`);
    await page.getByRole("button", { name: "Logout" }).click();
    await expect.poll(() => page.url(), { timeout: 10_000 }).toMatch(/\/login\//);
    expect(await page.evaluate(() => Object.keys(window.sessionStorage).filter((key) => key.startsWith("orvane.warehouse.pack.")))).toEqual([]);
    await page.fill('input[name="email"]', SUPERVISOR);
    await page.fill('input[name="password"]', PASSWORD);
    await Promise.all([page.waitForURL(/\/warehouse\//), page.click('button[type="submit"]')]);
    const activityRead = page.waitForResponse((response) => response.url().includes(`/warehouse/orders/${other.id}/activity`));
    await page.goto(`${origin}/warehouse/index.html?order=${encodeURIComponent(other.id)}`);
    await activityRead;
    await page.getByText(other.orderNumber).first().waitFor();
    expect(await page.getByLabel("Truck no.").inputValue()).toBe("");
    // The one number typed went once, to its own slip; reopening that slip sent it no more.
    expect(truckSends()).toEqual([[typedOn.id, "MH12AB1234"]]);
    const activity = await api<{ events: { eventType: string }[] }>("GET", `/api/v1/wholesale/orders/${other.id}/activity`);
    expect(activity.events.filter((event) => event.eventType === "TRUCK_NUMBER")).toEqual([]);
  });

  it("shows the supervisor's card a bill button that opens the bill dialog on the board", async () => {
    const slip = await createSlip("Supervisor Bill Co", [{ item: BRAKE, pcs: 10 }]);
    await postToStub(origin, `/__test/wholesale/orders/${slip.id}/progress`, { lines: [{ inventoryItemId: BRAKE.id, packedQtyPcs: 10, loadedQtyPcs: 10 }] });
    const page = await openBoard(SUPERVISOR, "en");
    const card = page.getByTestId("slip-card").filter({ hasText: "Supervisor Bill Co" });
    await card.getByRole("button", { name: "Create bill" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText(`Bill ${slip.orderNumber}`).waitFor();
    expect(new URL(page.url()).pathname).toMatch(/^\/warehouse/);
    await dialog.getByRole("button", { name: "Bill loaded qty (10)" }).click();
    await expect
      .poll(async () => (await api<{ order: { shopSaleId: string | null } }>("GET", `/api/v1/wholesale/orders/${slip.id}`)).order.shopSaleId, { timeout: 10_000 })
      .toBeTruthy();
    // The supervisor has no bill pages: the bill is announced and the board stays.
    await page.getByText("Bill ready", { exact: true }).waitFor();
    await dialog.waitFor({ state: "detached" });
    // The move to a bill page would be asked of the shell in the same turn as
    // the announcement, so by now it is on record, or it was never asked.
    const moves = (await fakeShellCalls(page, "navigate_bundled_path")).map((args) => String(args.path));
    expect(moves.filter((path) => !path.replace(/^\/+/, "").startsWith("warehouse"))).toEqual([]);
    expect(new URL(page.url()).pathname).toMatch(/^\/warehouse/);
    await page.getByText("SCAN & PACK").or(page.getByRole("heading", { name: /Scan & pack/i })).first().waitFor();
  });
});
