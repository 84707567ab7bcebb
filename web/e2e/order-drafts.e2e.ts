// Office drafts that survive the page going away: an edit typed just before a
// reload reaches the server as the same one draft, the status line says
// "saved" only for what the server holds, an edit made while the server is
// away shows on the draft's row and is saved by the retry once it is back,
// and a deleted draft that a hub had pushed stays deleted.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { ORDER_ENTRY_DB, orderEntryWrittenAtKey } from "@/lib/wholesale/order-entry-store";

import { postToStub, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const PASSWORD = "stub-password-1";
const OWNER = "owner@testtraders.test";
const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const SAVED = "Saved to account — safe if you close this tab.";
const COULD_NOT_SAVE = "Could not save — still retrying.";

const chrome = useBrowser(origin);

interface ServerOrder {
  id: string;
  status: string;
  partyName: string;
  partySiteAddress: string | null;
  lines: { requiredQtyPcs: number }[];
}

async function api<Data>(method: string, path: string, body?: unknown): Promise<{ status: number; data: Data }> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER });
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORG, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = (await response.json()) as { data: Data };
  return { status: response.status, data: envelope.data };
}

async function ordersOf(partyName: string): Promise<ServerOrder[]> {
  return (await api<{ orders: ServerOrder[] }>("GET", "/api/v1/wholesale/orders")).data.orders.filter((order) => order.partyName === partyName);
}

async function openOrders(page: Page): Promise<void> {
  await page.goto(`${origin}/wholesale/orders/`);
  await page.getByRole("heading", { name: "Party orders" }).waitFor();
}

/** In the page: the slip's record in the indexed store; with a record given, puts that one back first. */
async function indexedEntry([where, key, record]: readonly [typeof ORDER_ENTRY_DB, string, unknown]): Promise<unknown> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const request = indexedDB.open(where.name, where.version);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(where.store, record === undefined ? "readonly" : "readwrite");
      const entries = transaction.objectStore(where.store);
      if (record !== undefined) entries.put(record, key);
      const read = entries.get(key);
      transaction.oncomplete = () => resolve(read.result);
      transaction.onerror = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

describe("office drafts across a reload", () => {
  // The second row is the program quitting before local storage reached the
  // disk: the device's local copy is one keystroke behind and only the indexed
  // copy holds the edit, and that copy is read after the catalogue came. The
  // third is the page going while its last indexed write was still open: the
  // indexed copy is one keystroke behind and local storage holds the edit.
  it.each([
    ["local storage holds the last write", "both"],
    ["only the indexed copy holds it, read after the catalogue", "indexed only"],
    ["only local storage holds it, the indexed write never completed", "local only"],
  ] as const)("sends an edit typed just before the page went away (%s), keeps one draft, and says saved only once the server has it", async (_case, holder) => {
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await openOrders(page);
    await page.getByRole("button", { name: "Add new order" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Party name").fill("Reload Traders");
    await dialog.getByText("Pick a saved party, use + New party, or type a name — then add products and pack in warehouse operations.").click();
    const product = dialog.getByLabel("Product", { exact: true });
    await product.selectOption((await product.locator("option", { hasText: /^Brake Pad Set/ }).getAttribute("value")) ?? "");
    await dialog.getByLabel("Pcs", { exact: true }).first().fill("20");
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await dialog.getByText(SAVED).waitFor();
    await expect.poll(async () => (await ordersOf("Reload Traders"))[0]?.lines[0]?.requiredQtyPcs, { timeout: 10_000 }).toBe(20);

    // The edit, and the page goes away before the autosave reaches the server:
    // every draft write of this page fails, so only the next page can send it.
    let blocked = true;
    await page.route("**/api/v1/wholesale/orders/**", (route) => (blocked ? route.abort() : route.continue()));
    const entryKey = `wholesale.order-entry-draft.${ORG}`;
    // Local storage one write behind: the slip and the time of its write, as that write left them.
    const savedCopy = await page.evaluate((keys) => keys.map((key) => [key, localStorage.getItem(key)] as const), [entryKey, orderEntryWrittenAtKey(entryKey)]);
    const savedRecord = await page.evaluate(indexedEntry, [ORDER_ENTRY_DB, entryKey, undefined] as const);
    const indexedText = async () => JSON.stringify(await page.evaluate(indexedEntry, [ORDER_ENTRY_DB, entryKey, undefined] as const));
    await dialog.locator("table input[type=number]").fill("25");
    await dialog.getByLabel("Site / delivery address").fill("Plot 7, Transport Nagar");
    expect((await ordersOf("Reload Traders"))[0]?.lines[0]?.requiredQtyPcs).toBe(20);
    if (holder === "local only") {
      // The edit's indexed write lands, and is then taken back as if it had never committed.
      await expect.poll(async () => (await indexedText()) !== JSON.stringify(savedRecord)).toBe(true);
      await page.evaluate(indexedEntry, [ORDER_ENTRY_DB, entryKey, savedRecord] as const);
      // Nor does the write this page makes as it goes.
      await page.evaluate(() => {
        IDBObjectStore.prototype.put = function put(this: IDBObjectStore) {
          throw new DOMException("The transaction was aborted", "AbortError");
        };
      });
    }
    page.once("framenavigated", () => {
      blocked = false;
    });
    if (holder === "indexed only") {
      // The row is about a copy that holds the edit: the page's indexed write
      // of the last keystroke must have landed before the page goes (on a
      // loaded machine it can still be on its way).
      await expect.poll(async () => (await indexedText()).includes("Plot 7, Transport Nagar"), { timeout: 10_000 }).toBe(true);
      await page.addInitScript(
        (copy) => {
          if (sessionStorage.getItem("stale-copy-planted")) return;
          sessionStorage.setItem("stale-copy-planted", "1");
          for (const [key, text] of copy) {
            if (text === null) localStorage.removeItem(key);
            else localStorage.setItem(key, text);
          }
          // The indexed copy answers late, as on a busy machine.
          const open = indexedDB.open.bind(indexedDB);
          indexedDB.open = (...args: Parameters<IDBFactory["open"]>) => {
            const request = open(...args);
            const addListener = request.addEventListener.bind(request);
            let onsuccess: ((event: Event) => void) | null = null;
            addListener("success", (event) => setTimeout(() => onsuccess?.call(request, event), 2500));
            Object.defineProperty(request, "onsuccess", { set: (handler: ((event: Event) => void) | null) => void (onsuccess = handler), get: () => onsuccess });
            return request;
          };
        },
        savedCopy,
      );
    }
    await page.reload();
    await page.getByRole("heading", { name: "Party orders" }).waitFor();

    await expect
      .poll(async () => {
        const [draft] = await ordersOf("Reload Traders");
        return [draft?.lines[0]?.requiredQtyPcs, draft?.partySiteAddress];
      }, { timeout: 15_000 })
      .toEqual([25, "Plot 7, Transport Nagar"]);
    await page.getByRole("button", { name: "Add new order" }).click();
    await expect.poll(() => dialog.locator("table input[type=number]").inputValue()).toBe("25");
    await dialog.getByText(SAVED).waitFor();
    await page.waitForTimeout(2500);
    const drafts = await ordersOf("Reload Traders");
    expect(drafts).toHaveLength(1);
    expect(drafts[0]).toMatchObject({ status: "DRAFT", lines: [{ requiredQtyPcs: 25 }] });
  });

  it("offline, the draft's row shows the unsent edit; once the server is back, the open slip's retry saves it and says so", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await openOrders(page);
    await page.getByRole("button", { name: "Add new order" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByLabel("Party name").fill("Comeback Traders");
    await dialog.getByText("Pick a saved party, use + New party, or type a name — then add products and pack in warehouse operations.").click();
    const product = dialog.getByLabel("Product", { exact: true });
    await product.selectOption((await product.locator("option", { hasText: /^Brake Pad Set/ }).getAttribute("value")) ?? "");
    await dialog.getByLabel("Pcs", { exact: true }).first().fill("95");
    await dialog.getByRole("button", { name: "Add", exact: true }).click();
    await dialog.getByText(SAVED).waitFor();
    await expect.poll(async () => (await ordersOf("Comeback Traders"))[0]?.lines[0]?.requiredQtyPcs, { timeout: 10_000 }).toBe(95);
    // The list as the page opens, with the draft's row; the row opens the slip.
    await page.reload();
    const row = page.locator("tbody tr", { hasText: "Comeback Traders" });
    await expect.poll(() => row.textContent()).toContain("0/95");
    await row.click();
    await expect.poll(() => dialog.locator("table input[type=number]").inputValue()).toBe("95");

    // The server goes away while the slip is edited: the save fails and is retried once.
    await chrome.context!.setOffline(true);
    try {
      await dialog.locator("table input[type=number]").fill("80");
      await dialog.getByText(COULD_NOT_SAVE).waitFor({ timeout: 15_000 });
      await dialog.getByRole("button", { name: "Close" }).click();
      await dialog.waitFor({ state: "detached" });
      await expect.poll(() => row.textContent()).toContain("0/80");
      expect(await row.textContent()).not.toContain("0/95");

      // The row opens the slip as it was left; its save fails again while the server is away.
      await row.click();
      await expect.poll(() => dialog.locator("table input[type=number]").inputValue()).toBe("80");
      await dialog.getByText(COULD_NOT_SAVE).waitFor({ timeout: 15_000 });
    } finally {
      await chrome.context!.setOffline(false);
    }
    // Back: no new keystroke, no button; the retry saves the edit and the status line says so.
    await dialog.getByText(SAVED).waitFor({ timeout: 15_000 });
    const drafts = await ordersOf("Comeback Traders");
    expect(drafts.map((draft) => draft.lines[0]?.requiredQtyPcs)).toEqual([80]);
    expect(await dialog.textContent()).not.toContain(COULD_NOT_SAVE);
  });

  it("does not bring back a deleted draft that a hub had pushed", async () => {
    const clientId = "c1a2b3c4-0000-4000-8000-00000000d001";
    const pushed = await api("POST", "/api/v1/sync/push", {
      items: [{ id: clientId, kind: "wholesale.order.draft", payload: { clientId, orderNumber: "DR-HUB1", partyName: "Hub Draft Co" } }],
    });
    expect(pushed.status).toBe(200);
    expect((await ordersOf("Hub Draft Co")).map((order) => order.id)).toEqual([clientId]);
    const deleted = await api("DELETE", `/api/v1/wholesale/orders/${clientId}`);
    expect(deleted.status).toBe(200);
    expect(await ordersOf("Hub Draft Co")).toEqual([]);
    expect((await api("GET", `/api/v1/wholesale/orders/${clientId}`)).status).toBe(404);
  });
});
