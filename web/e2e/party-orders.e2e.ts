// Party orders in the desktop shell against the stub: a slip typed in the
// office reaches the server as a draft and goes to the godown; the detail
// page renames the party and sets the truck; a partly packed and loaded slip
// is billed from the list; a viewer is offered no bill or delete, and the
// server refuses them too.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { postToStub, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const PASSWORD = "stub-password-1";
const OWNER = "owner@testtraders.test";
const VIEWER = "viewer@testtraders.test";
const CLERK = "orders@testtraders.test";
const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const BRAKE = "d0000000-0000-4000-8000-000000000001";
const CLUTCH_LARGE = "d0000000-0000-4000-8000-000000000005";

const chrome = useBrowser(origin);

interface ServerOrder {
  id: string;
  orderNumber: string;
  status: string;
  partyName: string;
  truckNumber: string | null;
  shopSaleId: string | null;
  lines: { inventoryItemId: string; requiredQtyPcs: number }[];
}

async function api<Data>(email: string, method: string, path: string, body?: unknown): Promise<{ status: number; data: Data }> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email });
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORG, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = (await response.json()) as { data: Data };
  return { status: response.status, data: envelope.data };
}

async function serverOrders(): Promise<ServerOrder[]> {
  return (await api<{ orders: ServerOrder[] }>(OWNER, "GET", "/api/v1/wholesale/orders")).data.orders;
}

// A loaded machine may take seconds over a save; what the server held is told on failure.
async function waitForServer<Value>(read: () => Promise<Value | undefined>, timeoutMs = 30_000): Promise<Value> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = await read();
    if (value !== undefined) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const held = (await serverOrders()).map((order) => `${order.partyName} ${order.status} (${order.lines.length} lines)`);
  throw new Error(`the server never showed the change; it holds: ${held.join(", ") || "no orders"}`);
}

async function openOrders(page: Page): Promise<void> {
  await page.goto(`${origin}/wholesale/orders/`);
  await page.getByRole("heading", { name: "Party orders" }).waitFor();
}

async function addLine(page: Page, productLabel: RegExp, variant: string | null, qty: string): Promise<void> {
  const dialog = page.getByRole("dialog");
  const product = dialog.getByLabel("Product", { exact: true });
  const value = await product.locator("option", { hasText: productLabel }).getAttribute("value");
  await product.selectOption(value ?? "");
  if (variant) {
    const variants = dialog.getByLabel("Variant", { exact: true });
    const variantValue = await variants.locator("option", { hasText: variant }).getAttribute("value");
    await variants.selectOption(variantValue ?? "");
  }
  await dialog.getByLabel("Pcs", { exact: true }).first().fill(qty);
  await dialog.getByRole("button", { name: "Add", exact: true }).click();
}

describe("party orders", () => {
  it("saves a typed slip as a draft, finalizes it, and edits the party and truck on the detail page", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await openOrders(page);
    await page.getByRole("button", { name: "Add new order" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Party name").fill("Verma Traders");
    // Leaving the name field closes its suggestions, which would cover the product row.
    await dialog.getByText("Pick a saved party, use + New party, or type a name — then add products and pack in warehouse operations.").click();
    await addLine(page, /^Brake Pad Set/, null, "5");
    await addLine(page, /^Clutch Plate/, "Large", "20");
    await dialog.getByText("Saved to account — safe if you close this tab.").waitFor();

    const draft = await waitForServer(async () =>
      (await serverOrders()).find((order) => order.partyName === "Verma Traders" && order.lines.length === 2),
    );
    expect(draft.status).toBe("DRAFT");
    expect(draft.lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs])).toEqual([
      [BRAKE, 5],
      [CLUTCH_LARGE, 20],
    ]);

    await dialog.getByRole("button", { name: "Create order" }).click();
    await page.getByText(/^Created ORD-/).waitFor();
    const open = (await serverOrders()).find((order) => order.id === draft.id);
    expect(open?.status).toBe("OPEN");
    expect((await serverOrders()).filter((order) => order.partyName === "Verma Traders")).toHaveLength(1);

    await page.getByRole("row", { name: /Verma Traders/ }).click();
    await page.getByRole("button", { name: "Rename party only" }).click();
    await page.getByLabel("Party name").fill("Verma Traders Pvt");
    await page.getByRole("button", { name: "Save party name" }).click();
    await page.getByText("Party updated").first().waitFor();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByLabel("Truck number").fill("  MH12AB1234 ");
    await page.getByRole("button", { name: "Save truck" }).click();
    await page.getByText("Truck number saved").first().waitFor();
    const edited = await waitForServer(async () => {
      const found = (await serverOrders()).find((order) => order.id === draft.id);
      return found?.truckNumber ? found : undefined;
    });
    expect([edited.partyName, edited.truckNumber]).toEqual(["Verma Traders Pvt", "MH12AB1234"]);
  });

  it("packs a floor draft: its lines come from the scans, and it loads once the office has finalized it", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await page.evaluate(() => window.localStorage.setItem("orvane.warehouse.language", "en"));
    await openOrders(page);
    await page.getByRole("button", { name: "Add new order" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("tab", { name: "Floor draft" }).click();
    await dialog.getByLabel("Party / dealer name").fill("Kohli Tractors");
    await Promise.all([page.waitForURL(/\/warehouse.*order=/), dialog.getByRole("button", { name: "Start slip & open Warehouse" }).click()]);
    await page.getByTestId("draft-notice").getByText("Draft slip — scan bundles to add lines. The office finalizes the slip before it is loaded.").waitFor();

    const field = page.getByPlaceholder("Scan bundle barcode");
    await field.fill("PB-BRK-0001");
    await field.press("Enter");
    await page.getByRole("status").filter({ hasText: /^Added$/ }).waitFor();
    const line = page.getByTestId("slip-line").filter({ hasText: "Brake Pad Set" });
    await expect.poll(() => line.textContent(), { timeout: 5_000 }).toBe("Brake Pad Set0 loaded / 5 in packaging / 5 on slip");
    const load = page.getByTestId("active-pack").getByRole("button", { name: "Draft slip — the office must finalize it before loading" });
    expect(await load.isDisabled()).toBe(true);

    const draft = (await serverOrders()).find((order) => order.partyName === "Kohli Tractors");
    expect(draft?.status).toBe("DRAFT");
    expect(draft?.lines.map((entry) => [entry.inventoryItemId, entry.requiredQtyPcs])).toEqual([[BRAKE, 5]]);
    await page.goto(`${origin}/wholesale/orders/`);
    await page.getByRole("row", { name: /Kohli Tractors/ }).click();
    await page.getByRole("button", { name: "Finalize for godown" }).click();
    await page.getByText("Sent to godown").first().waitFor();

    await page.goto(`${origin}/warehouse/index.html?order=${encodeURIComponent(draft?.id ?? "")}`);
    const pack = page.getByTestId("active-pack");
    await pack.getByRole("button", { name: "Load on truck" }).click();
    await page.getByRole("status").filter({ hasText: "Loaded on the truck" }).waitFor();
    const loaded = (await serverOrders()).find((order) => order.id === draft?.id);
    expect(loaded?.status).toBe("LOADED");
  });

  it("bills the packed pieces of a partly loaded slip from the list and opens the bill", async () => {
    const created = await api<{ order: ServerOrder }>(OWNER, "POST", "/api/v1/wholesale/orders", {
      partyName: "Kapoor Spares",
      lines: [
        { inventoryItemId: BRAKE, productName: "Brake Pad Set", requiredQtyPcs: 10 },
        { inventoryItemId: CLUTCH_LARGE, productName: "Clutch Plate Large", requiredQtyPcs: 8 },
      ],
    });
    const id = created.data.order.id;
    await postToStub(origin, `/__test/wholesale/orders/${id}/progress`, {
      lines: [
        { inventoryItemId: BRAKE, packedQtyPcs: 6, loadedQtyPcs: 2 },
        { inventoryItemId: CLUTCH_LARGE, packedQtyPcs: 2 },
      ],
    });
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await openOrders(page);
    await page.getByRole("row", { name: /Kapoor Spares/ }).getByRole("button", { name: "Bill" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Kapoor Spares. Packed 8/18 · Loaded 2/18. Remaining qty stays as a balance order.").waitFor();
    await Promise.all([page.waitForURL(/\/invoices\//), dialog.getByRole("button", { name: "Bill packed qty (8)" }).click()]);

    const orders = await serverOrders();
    const billed = orders.find((order) => order.id === id);
    expect(billed?.shopSaleId).toBeTruthy();
    const balances = orders.filter((order) => order.partyName === "Kapoor Spares" && order.id !== id);
    expect(balances.map((order) => order.lines.map((line) => line.requiredQtyPcs))).toEqual([[4, 6]]);
  });

  it("offers an order clerk no bill, and the server refuses a bill or delete from a viewer", async () => {
    const created = await api<{ order: ServerOrder }>(OWNER, "POST", "/api/v1/wholesale/orders", {
      partyName: "Joshi Motors",
      lines: [{ inventoryItemId: BRAKE, productName: "Brake Pad Set", requiredQtyPcs: 3 }],
    });
    const id = created.data.order.id;
    await postToStub(origin, `/__test/wholesale/orders/${id}/progress`, { lines: [{ inventoryItemId: BRAKE, packedQtyPcs: 1 }] });
    const page = await signedInShellPage(chrome, origin, CLERK, PASSWORD);
    await openOrders(page);
    const row = page.getByRole("row", { name: /Joshi Motors/ });
    await row.waitFor();
    expect(await row.getByRole("button", { name: "Bill" }).count()).toBe(0);
    await row.click();
    await page.getByRole("link", { name: "Activity" }).waitFor();
    expect(await page.getByRole("button", { name: "Create bill" }).count()).toBe(0);
    // Something is packed: the slip can no longer be deleted either.
    expect(await page.getByRole("button", { name: "Delete" }).count()).toBe(0);

    expect((await api(CLERK, "POST", `/api/v1/wholesale/orders/${id}/bill`, { qtyMode: "packed" })).status).toBe(403);
    expect((await api(VIEWER, "POST", `/api/v1/wholesale/orders/${id}/bill`, { qtyMode: "packed" })).status).toBe(403);
    expect((await api(VIEWER, "DELETE", `/api/v1/wholesale/orders/${id}`)).status).toBe(403);
  });
});
