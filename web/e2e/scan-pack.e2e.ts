// The godown's "Scan & pack" board against the stub: refusals before any pack
// request, the slip-overage dialog, scanner bursts typed into other fields,
// offline scans that replay exactly once, a refused replay that leaves the
// pack, and the whole wholesale road from the office's order to the bill.
import type { Page, Request } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { postToStub, signedInShellPage, useBrowser } from "./browser";
import { typeAsScanner } from "./scanner-keys";

const origin = inject("stubOrigin");
const PASSWORD = "stub-password-1";
const OWNER = "owner@testtraders.test";
const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const BRAKE = { id: "d0000000-0000-4000-8000-000000000001", name: "Brake Pad Set" };
const OIL = { id: "d0000000-0000-4000-8000-000000000002", name: "Engine Oil 1L" };
const SPARK = { id: "d0000000-0000-4000-8000-000000000003", name: "Spark Plug" };
const PACK_PATH = "/api/v1/wholesale/warehouse/pack";
const BOARD_PATH = "/api/v1/wholesale/warehouse/orders";
// Longer than the board's wait before it reads the slip again after a scan.
const BOARD_QUIET_MS = 1_000;
// The road goes through the office and the godown screens in turn.
const ROAD_TIMEOUT_MS = 120_000;

const chrome = useBrowser(origin);

interface ServerOrder {
  id: string;
  truckNumber: string | null;
  orderNumber: string;
  status: string;
  partyName: string;
  shopSaleId: string | null;
  loadedQtyPcs: number;
  lines: { inventoryItemId: string; requiredQtyPcs: number; packedQtyPcs: number; loadedQtyPcs: number }[];
}

const MAIN_BRANCH = "b1c2d3e4-0001-4000-8000-000000000001";

async function api<Data>(method: string, path: string, body?: unknown, branchId?: string): Promise<{ status: number; data: Data }> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER });
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "X-Organization-Id": ORG,
      "Content-Type": "application/json",
      ...(branchId ? { "X-Branch-Id": branchId } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = (await response.json()) as { data: Data };
  return { status: response.status, data: envelope.data };
}

async function createSlip(partyName: string, lines: { item: { id: string; name: string }; pcs: number }[]): Promise<ServerOrder> {
  const created = await api<{ order: ServerOrder }>("POST", "/api/v1/wholesale/orders", {
    partyName,
    lines: lines.map(({ item, pcs }) => ({ inventoryItemId: item.id, productName: item.name, requiredQtyPcs: pcs })),
  });
  expect(created.status).toBe(201);
  return created.data.order;
}

async function serverOrders(): Promise<ServerOrder[]> {
  return (await api<{ orders: ServerOrder[] }>("GET", "/api/v1/wholesale/orders")).data.orders;
}

/** The signed-in owner on the pack view of a slip, with the floor texts in English. */
async function openSlip(orderId: string): Promise<Page> {
  const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
  await page.evaluate(() => window.localStorage.setItem("orvane.warehouse.language", "en"));
  await page.goto(`${origin}/warehouse/index.html?order=${encodeURIComponent(orderId)}`);
  await page.getByPlaceholder("Scan bundle barcode").waitFor();
  return page;
}

async function scan(page: Page, code: string): Promise<void> {
  const field = page.getByPlaceholder("Scan bundle barcode");
  await field.fill(code);
  await field.press("Enter");
}

function status(page: Page) {
  return page.getByRole("status");
}

function packRequests(page: Page): Request[] {
  const seen: Request[] = [];
  page.on("request", (request) => {
    if (request.url().includes(PACK_PATH) && request.method() === "POST") seen.push(request);
  });
  return seen;
}

/**
 * Waits until the board has no read of the slips under way and has started
 * none for a while: the reads it makes after a scan or a sync are over, so a
 * change made behind its back afterwards is one the screen has not seen.
 */
function boardReads(page: Page): { settled: () => Promise<void> } {
  // The reads seen starting: one already under way when this began ends unseen.
  const inFlight = new Set<Request>();
  let lastSeen = Date.now();
  const isBoardRead = (request: Request) => request.method() === "GET" && request.url().includes(BOARD_PATH);
  page.on("request", (request) => {
    if (!isBoardRead(request)) return;
    inFlight.add(request);
    lastSeen = Date.now();
  });
  const ended = (request: Request) => {
    if (!isBoardRead(request)) return;
    inFlight.delete(request);
    lastSeen = Date.now();
  };
  page.on("requestfinished", ended);
  page.on("requestfailed", ended);
  return {
    settled: () => expect.poll(() => inFlight.size === 0 && Date.now() - lastSeen >= BOARD_QUIET_MS, { timeout: 15_000, interval: 100 }).toBe(true),
  };
}

function bodyOf(request: Request): Record<string, unknown> {
  return JSON.parse(request.postData() ?? "{}") as Record<string, unknown>;
}

describe("scan & pack", () => {
  it("refuses a CTN code before any pack request, and confirms an overage with the same scan", async () => {
    const slip = await createSlip("Overage Motors", [{ item: BRAKE, pcs: 5 }]);
    const page = await openSlip(slip.id);
    const requests = packRequests(page);

    await scan(page, "CTN-000123");
    await status(page).filter({ hasText: "Packaging (CTN) barcodes are no longer used. Scan a bundle barcode to pack this order." }).waitFor();
    expect(requests).toHaveLength(0);

    await scan(page, "PB-BRK-0001");
    await status(page).filter({ hasText: /^Added$/ }).waitFor();
    await scan(page, "PB-BRK-0002");
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Slip already complete").waitFor();
    await dialog.getByText("PB-BRK-0002").waitFor();
    await dialog.getByRole("button", { name: "Yes, add extra" }).click();
    await status(page).filter({ hasText: /^Added$/ }).waitFor();

    const adds = requests.map(bodyOf).filter((body) => body.action === "add_bundle");
    expect(adds.map((body) => [body.bundleCode, body.confirmSlipOverage])).toEqual([
      ["PB-BRK-0001", false],
      ["PB-BRK-0002", false],
      ["PB-BRK-0002", true],
    ]);
    await page.getByTestId("pack-scans").getByText("PB-BRK-0002").waitFor();
    const order = (await serverOrders()).find((candidate) => candidate.id === slip.id);
    expect(order?.lines[0]?.packedQtyPcs).toBe(10);
  });

  it("captures a scanner burst typed into another field, but not inside the truck number", async () => {
    const slip = await createSlip("Burst Traders", [{ item: BRAKE, pcs: 20 }]);
    const page = await openSlip(slip.id);

    const search = page.getByPlaceholder("Search items on slip…");
    await search.click();
    await typeAsScanner(page, "PB-BRK-0003\n");
    await status(page).filter({ hasText: /^Added$/ }).waitFor();
    expect(await search.inputValue()).toBe("");
    await page.getByTestId("pack-scans").getByText("PB-BRK-0003").waitFor();

    const requests = packRequests(page);
    const truck = page.getByLabel("Truck no.");
    await truck.click();
    await page.keyboard.type("MH12AB1234", { delay: 5 });
    await page.keyboard.press("Enter");
    expect(await truck.inputValue()).toBe("MH12AB1234");
    // The truck number reaches the server, and no scan was made of it.
    await expect.poll(() => requests.map(bodyOf).some((body) => body.action === "set_order_truck"), { timeout: 5000 }).toBe(true);
    expect(requests.map(bodyOf).filter((body) => body.action === "add_bundle" || body.action === "add_generic_box")).toHaveLength(0);
  });

  it("queues scans offline and replays them once; a replay the server refuses is reported and the scan leaves the pack", async () => {
    const slip = await createSlip("Offline Spares", [{ item: BRAKE, pcs: 40 }]);
    const other = await createSlip("Rival Slip", [{ item: BRAKE, pcs: 40 }]);
    const page = await openSlip(slip.id);

    // Look the codes up (the adds fail on the way), so they are in the minute's cache.
    await scan(page, "PB-BRK-0001");
    await status(page).filter({ hasText: /^Added$/ }).waitFor();
    await page.route(`**${PACK_PATH}`, (route) => route.abort());
    for (const code of ["PB-BRK-0004", "PB-BRK-0005", "PB-BRK-0006", "PB-BRK-0007"]) {
      const failed = page.waitForEvent("requestfailed", (request) => request.url().includes(PACK_PATH));
      await scan(page, code);
      await failed;
      await page.getByRole("button", { name: "Add scan" }).waitFor();
      await status(page).filter({ hasText: "No connection — this scan did not count. Scan it again when you are online." }).waitFor();
    }
    await page.unroute(`**${PACK_PATH}`);

    await chrome.context!.setOffline(true);
    for (const code of ["PB-BRK-0004", "PB-BRK-0005", "PB-BRK-0006"]) {
      await scan(page, code);
      await status(page).filter({ hasText: "Offline — scan saved, will sync" }).waitFor();
    }
    const queued = await page.evaluate(() => JSON.parse(window.localStorage.getItem("tovani:warehouse-outbox") ?? "[]") as unknown[]);
    expect(queued).toHaveLength(3);
    await chrome.context!.setOffline(false);
    await page.getByRole("button", { name: "Sync", exact: true }).click();
    await status(page).filter({ hasText: "Sync: 3 ok, 0 pending" }).waitFor();
    let order = (await serverOrders()).find((candidate) => candidate.id === slip.id);
    expect(order?.lines[0]?.packedQtyPcs).toBe(20);

    // Offline again: a bundle that meanwhile went into another slip's pack is refused on replay.
    await chrome.context!.setOffline(true);
    await scan(page, "PB-BRK-0007");
    await status(page).filter({ hasText: "Offline — scan saved, will sync" }).waitFor();
    await page.getByTestId("pack-scans").getByText("PB-BRK-0007").waitFor();
    const rivalPack = await api<{ carton: { id: string; code: string } }>("POST", PACK_PATH, {
      action: "ensure_pack_session",
      eventId: crypto.randomUUID(),
      wholesaleOrderId: other.id,
      staffId: null,
      forceNew: true,
      inventoryItemId: BRAKE.id,
    });
    await api("POST", PACK_PATH, { action: "add_bundle", eventId: crypto.randomUUID(), bundleCode: "PB-BRK-0007", cartonId: rivalPack.data.carton.id, staffId: null });
    await chrome.context!.setOffline(false);
    await page.getByRole("button", { name: "Sync", exact: true }).click();
    await status(page).filter({ hasText: `Sync: 0 ok, 0 pending 1 refused: This bundle is already in packaging ${rivalPack.data.carton.code}` }).waitFor();
    await expect.poll(() => page.getByTestId("pack-scans").getByText("PB-BRK-0007").count(), { timeout: 5000 }).toBe(0);
    expect(await page.evaluate(() => window.localStorage.getItem("tovani:warehouse-outbox"))).toBe("[]");
    order = (await serverOrders()).find((candidate) => candidate.id === slip.id);
    expect(order?.lines[0]?.packedQtyPcs).toBe(20);
  });

  it("sends a scan refused by a pack that another device filled meanwhile into the pack of its own product, once", async () => {
    const slip = await createSlip("Second Device Motors", [{ item: BRAKE, pcs: 5 }, { item: OIL, pcs: 3 }, { item: SPARK, pcs: 10 }]);
    const page = await openSlip(slip.id);
    const requests = packRequests(page);
    const reads = boardReads(page);
    await scan(page, "PB-BRK-0010");
    await status(page).filter({ hasText: /^Added$/ }).waitFor();
    // The same user on another device opens a pack; this screen reads it while still empty.
    const other = await api<{ carton: { id: string } }>("POST", PACK_PATH, {
      action: "ensure_pack_session", eventId: crypto.randomUUID(), wholesaleOrderId: slip.id, staffId: null, forceNew: true, inventoryItemId: null,
    });
    await page.getByRole("button", { name: "Sync", exact: true }).click();
    await page.getByText("1 empty pack(s) hidden").waitFor();
    await status(page).filter({ hasText: "Sync: 0 ok, 0 pending" }).waitFor();
    await reads.settled();
    await api("POST", PACK_PATH, { action: "add_bundle", eventId: crypto.randomUUID(), bundleCode: "PB-SPK-0010", cartonId: other.data.carton.id, staffId: null });

    await scan(page, "PB-OIL-0010");
    await status(page).filter({ hasText: /^Added$/ }).waitFor();
    const adds = requests.map(bodyOf).filter((body) => body.bundleCode === "PB-OIL-0010");
    expect(adds.map((body) => body.cartonId === other.data.carton.id)).toEqual([true, false]);
    const order = (await serverOrders()).find((candidate) => candidate.id === slip.id);
    expect(order?.lines.map((line) => line.packedQtyPcs)).toEqual([5, 3, 10]);
  });

  it("with the server away, a scan and a board move say in the floor's language that they did not count", async () => {
    const slip = await createSlip("Server Away Co", [{ item: BRAKE, pcs: 40 }]);
    const page = await openSlip(slip.id);
    await page.evaluate(() => window.localStorage.setItem("orvane.warehouse.language", "hinglish"));
    await page.reload();
    const field = page.getByPlaceholder("Bundle barcode scan karo");
    await field.fill("PB-BRK-0001");
    await field.press("Enter");
    await status(page).filter({ hasText: /^Add ho gaya$/ }).waitFor();

    // The browser still says online; only the server does not answer.
    await page.route("**/api/v1/**", (route) => route.abort("connectionrefused"));
    for (const [code, text] of [
      ["PB-BRK-0001", "Internet nahi hai — ye scan count nahi hua. Online hone par dobara scan karo."],
      ["PB-BRK-0009", "Internet nahi hai — code check nahi hua. Online hone par phir scan karo."],
    ]) {
      await field.fill(code as string);
      await field.press("Enter");
      await status(page).filter({ hasText: text as string }).waitFor();
    }
    await page.getByTestId("active-pack").getByRole("button", { name: "Hold", exact: true }).click();
    await status(page).filter({ hasText: "Internet nahi hai — ye save nahi hua. Online hone par dobara karo." }).waitFor();
    expect(await page.evaluate(() => window.localStorage.getItem("tovani:warehouse-outbox") ?? "[]")).toBe("[]");

    // Repeated online, the scan is told apart from a new one.
    await page.unroute("**/api/v1/**");
    await field.fill("PB-BRK-0001");
    await field.press("Enter");
    await status(page).filter({ hasText: "Pehle se is packaging mein hai — kuch nahi badla" }).waitFor();
    const order = (await serverOrders()).find((candidate) => candidate.id === slip.id);
    expect(order?.lines[0]?.packedQtyPcs).toBe(5);
  });

  async function officeOrder(page: Page, partyName: string, lines: [RegExp, string][]): Promise<void> {
    await page.goto(`${origin}/wholesale/orders/`);
    await page.getByRole("heading", { name: "Party orders" }).waitFor();
    await page.getByRole("button", { name: "Add new order" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Party name").fill(partyName);
    await dialog.getByText("Pick a saved party, use + New party, or type a name — then add products and pack in warehouse operations.").click();
    for (const [label, qty] of lines) {
      const product = dialog.getByLabel("Product", { exact: true });
      const value = await product.locator("option", { hasText: label }).getAttribute("value");
      await product.selectOption(value ?? "");
      await dialog.getByLabel("Pcs", { exact: true }).first().fill(qty);
      await dialog.getByRole("button", { name: "Add", exact: true }).click();
    }
    await dialog.getByText("Saved to account — safe if you close this tab.").waitFor();
    await dialog.getByRole("button", { name: "Create order" }).click();
    await page.getByText(/^Created ORD-/).waitFor();
  }

  async function boardPick(page: Page, partyName: string): Promise<void> {
    await page.evaluate(() => window.localStorage.setItem("orvane.warehouse.language", "en"));
    await page.goto(`${origin}/warehouse/index.html`);
    await page.getByRole("heading", { name: "Loading board" }).waitFor();
    await page.getByTestId("slip-card").filter({ hasText: partyName }).getByRole("button").first().click();
    await page.getByPlaceholder("Scan bundle barcode").waitFor();
  }

  async function fillAndLoad(page: Page, title: string): Promise<void> {
    await page.getByTestId("pack-tile").filter({ hasText: title }).first().click();
    const active = page.getByTestId("active-pack");
    await active.getByRole("button", { name: "Full", exact: true }).click();
    await status(page).filter({ hasText: "Pack marked full" }).waitFor();
    await active.getByRole("button", { name: "Load on truck" }).click();
    await status(page).filter({ hasText: "Loaded on the truck" }).waitFor();
  }

  it("runs the whole road: office order, packing, loading, send to owner, bill", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await officeOrder(page, "Road Traders", [
      [/^Brake Pad Set/, "10"],
      [/^Engine Oil 1L/, "3"],
    ]);
    await boardPick(page, "Road Traders");
    await page.getByLabel("Truck no.").fill("mh12ab1234");
    await scan(page, "PB-BRK-0001, PB-BRK-0002");
    await status(page).filter({ hasText: "2 scans added" }).waitFor();
    await scan(page, "PB-OIL-0001");
    await status(page).filter({ hasText: /^Added$/ }).waitFor();
    // The switch to the oil's pack was announced on the way.
    const notices = await page.evaluate(() => document.body.innerText);
    expect(notices).toContain("Engine Oil 1L");
    await fillAndLoad(page, "Brake Pad Set");
    await fillAndLoad(page, "Engine Oil 1L");
    await page.getByRole("button", { name: "Send to owner" }).click();
    await status(page).filter({ hasText: "Sent to owner — ready for billing" }).waitFor();
    let order = (await serverOrders()).find((candidate) => candidate.partyName === "Road Traders");
    expect(order).toMatchObject({ status: "COMPLETED", loadedQtyPcs: 13, truckNumber: "MH12AB1234" });

    await page.goto(`${origin}/wholesale/orders/`);
    await page.getByRole("row", { name: /Road Traders/ }).getByRole("button", { name: "Bill" }).click();
    await Promise.all([page.waitForURL(/\/invoices\//), page.getByRole("dialog").getByRole("button", { name: "Bill loaded qty (13)" }).click()]);
    order = (await serverOrders()).find((candidate) => candidate.partyName === "Road Traders");
    expect(order?.shopSaleId).toBeTruthy();
    const sale = await api<{ sale: { items: { inventoryItemId: string | null; qty: number }[] } }>("GET", `/api/v1/shop/sales/${order?.shopSaleId ?? ""}`, undefined, MAIN_BRANCH);
    expect(sale.data.sale.items.map((item) => [item.inventoryItemId, item.qty])).toEqual([
      [BRAKE.id, 10],
      [OIL.id, 3],
    ]);
    expect((await serverOrders()).filter((candidate) => candidate.partyName === "Road Traders")).toHaveLength(1);
  }, ROAD_TIMEOUT_MS);

  it("bills a part load: a balance slip with the rest appears at the godown", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    // Only the brake pads are loaded and billed: the oil goes back to the godown as a balance slip.
    await officeOrder(page, "Part Load Co", [
      [/^Brake Pad Set/, "5"],
      [/^Engine Oil 1L/, "3"],
    ]);
    await boardPick(page, "Part Load Co");
    await scan(page, "PB-BRK-0003");
    await status(page).filter({ hasText: /^Added$/ }).waitFor();
    await fillAndLoad(page, "Brake Pad Set");
    expect(await page.getByRole("button", { name: "Send to owner" }).count()).toBe(0);
    await page.goto(`${origin}/wholesale/orders/`);
    await page.getByRole("row", { name: /Part Load Co/ }).first().getByRole("button", { name: "Bill" }).click();
    await Promise.all([page.waitForURL(/\/invoices\//), page.getByRole("dialog").getByRole("button", { name: "Bill loaded qty (5)" }).click()]);
    const parts = (await serverOrders()).filter((candidate) => candidate.partyName === "Part Load Co");
    const balance = parts.find((candidate) => !candidate.shopSaleId);
    expect(balance?.lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs])).toEqual([[OIL.id, 3]]);
    await page.evaluate(() => window.localStorage.setItem("orvane.warehouse.language", "en"));
    await page.goto(`${origin}/warehouse/index.html`);
    await page.getByTestId("slip-card").filter({ hasText: balance?.orderNumber ?? "?" }).waitFor();
  }, ROAD_TIMEOUT_MS);
});
