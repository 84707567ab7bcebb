// The local store of an offline shop for the counter benchmarks: 10,000
// sales and 5,000 items of one branch, written once per run, with the page
// offline so a bill goes to the local API and no sync starts behind it.
import { IDBFactory } from "fake-indexeddb";

import { setActiveBranchId, setActiveOrganizationId } from "@/lib/api/api-client";
import { getLocalDb } from "@/lib/offline/store/local-db";
import type { LocalRow } from "@/lib/offline/store/local-db-types";
import { MAIN_BRANCH, SHOP_ORG, shopMetaOf } from "@/lib/offline/writes/offline-fixtures";
import { installLocalApiHandoffs } from "@/lib/session/app-handoffs";

export const SALES = 10_000;
export const ITEMS = 5_000;
export function itemId(index: number): string {
  return `item-${(index % ITEMS).toString().padStart(5, "0")}`;
}

function inventoryRows(): LocalRow[] {
  return Array.from({ length: ITEMS }, (_, index) => {
    const id = itemId(index);
    return {
      id,
      orgId: SHOP_ORG,
      data: {
        id,
        branchId: MAIN_BRANCH,
        name: `Brake pad set ${index}`,
        sku: `BP-${index}`,
        barcode: `89012345${index.toString().padStart(5, "0")}`,
        quantity: 1_000_000,
        sellPaise: String(45_000 + index),
        costPaise: String(31_000 + index),
        stockVersion: 3,
      },
    };
  });
}

function saleRows(): LocalRow[] {
  return Array.from({ length: SALES }, (_, index) => {
    const id = `00000000-0000-4000-8000-${index.toString().padStart(12, "0")}`;
    const items = [0, 1, 2].map((line) => ({
      name: `Brake pad set ${(index + line) % ITEMS}`,
      qty: 1 + line,
      priceRupees: 450 + line,
      inventoryItemId: itemId(index + line),
      stockVersion: 3,
    }));
    return {
      id,
      orgId: SHOP_ORG,
      data: {
        id,
        organizationId: SHOP_ORG,
        branchId: MAIN_BRANCH,
        billNumber: `MAIN/25-26/${(index + 1).toString().padStart(5, "0")}`,
        invoiceKind: "TAX",
        items,
        itemsJson: items,
        createdAt: new Date(Date.UTC(2025, 3, 1) + index * 60_000).toISOString(),
        status: "COMPLETED",
        totalPaise: "275100",
      },
    };
  });
}

async function buildFixture(): Promise<void> {
  // Offline: the bill goes to the local API and no sync starts behind it.
  Object.defineProperty(globalThis, "navigator", { configurable: true, value: { onLine: false, userAgent: "bench" } });
  Object.defineProperty(globalThis, "indexedDB", { configurable: true, writable: true, value: new IDBFactory() });
  // apiFetch reaches the local API through the hand-off the root provider fills.
  installLocalApiHandoffs();
  setActiveOrganizationId(SHOP_ORG);
  setActiveBranchId(MAIN_BRANCH);
  const db = getLocalDb();
  await db.setMeta(shopMetaOf({ billSeq: SALES }));
  await db.putAll("inventory", inventoryRows());
  await db.putAll("sales", saleRows());
}

let fixture: Promise<void> | null = null;

/** Seeds the store on the first call; later calls wait for the same seeding. */
export function seedOfflineShop(): Promise<void> {
  fixture ??= buildFixture();
  return fixture;
}

/**
 * The page an offline benchmark runs in: the local API's hand-offs, no
 * network, key ranges as every browser has them (paged reads take rows in
 * batches), and the fixture shop's organisation and branch active.
 */
export function installOfflineBenchPage(keyRange: unknown): void {
  installLocalApiHandoffs();
  Object.defineProperty(globalThis, "navigator", { configurable: true, value: { onLine: false, userAgent: "bench" } });
  Object.defineProperty(globalThis, "IDBKeyRange", { configurable: true, writable: true, value: keyRange });
  setActiveOrganizationId(SHOP_ORG);
  setActiveBranchId(MAIN_BRANCH);
}
