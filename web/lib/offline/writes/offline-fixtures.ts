// A small shop in a fresh in-memory local store, shared by the offline
// writes, local API and engagement tests and the offline bill benchmark.
// Test-only: nothing in the application imports it.

import { IDBFactory, IDBObjectStore } from "fake-indexeddb";
import { vi } from "vitest";

import { setActiveBranchId, setActiveOrganizationId } from "../../api/api-client";
import { currentFiscalYear } from "./local-bill-number";
import { getLocalDb } from "../store/local-db";
import type { JsonObject, LocalRow, RowStoreName, ShopMeta } from "../store/local-db-types";

export const SHOP_ORG = "org-shop";
export const MAIN_BRANCH = "branch-main";
export const OTHER_BRANCH = "branch-godown";

/** The fiscal year of the day the tests run. */
export const FISCAL_YEAR = currentFiscalYear();

export const ITEM_IDS = { shirt: "item-shirt", jeans: "item-jeans", cap: "item-cap" } as const;

/** Membership settings of a shop whose yearly tier gives 10 % add-on. */
export const MEMBERSHIP_SETTINGS: JsonObject = {
  engagement: {
    membership: {
      enabled: true,
      enrollFeePaise: "49900",
      renewFeePaise: "29900",
      yearlyName: "Gold club",
      yearlyDiscountKind: "PERCENT_DISCOUNT",
      yearlyDiscountStackMode: "ADD_ON",
      yearlyDiscountPercentBasisPoints: 1000,
      yearlyBenefitScope: "ENTIRE_BILL",
    },
    loyalty: { enabled: true },
    wallet: { enabled: false },
  },
};

export function shopMetaOf(changes: Partial<ShopMeta> = {}): ShopMeta {
  return {
    orgId: SHOP_ORG,
    cursor: null,
    lastSyncAt: null,
    lastError: null,
    billSeq: 0,
    billSeqRetail: 0,
    fiscalYear: FISCAL_YEAR,
    windowDays: 3650,
    storeCode: "MAIN",
    invoiceSettings: MEMBERSHIP_SETTINGS,
    ...changes,
  };
}

export function inventoryItem(id: string, changes: JsonObject = {}): JsonObject {
  return {
    id,
    name: id,
    branchId: MAIN_BRANCH,
    quantity: 10,
    stockVersion: 3,
    sellPaise: "50000",
    costPaise: "30000",
    ...changes,
  };
}

export const SEED_INVENTORY: JsonObject[] = [
  inventoryItem(ITEM_IDS.shirt, { name: "Cotton shirt", size: "M", barcode: "8901234567890", sellPaise: "125000" }),
  inventoryItem(ITEM_IDS.jeans, { name: "Denim jeans", size: "32", barcode: "8901234567891", sellPaise: "199900" }),
  inventoryItem(ITEM_IDS.cap, { name: "Cap", barcode: "8901234567892", sellPaise: "25000", branchId: OTHER_BRANCH }),
];

export const SEED_CUSTOMERS: JsonObject[] = [
  { id: "cust-asha", name: "Asha Verma", phone: "+91 98765 43210", gstin: null },
  { id: "cust-ravi", name: "Ravi Traders", phone: "9123456780", gstin: "27ABCDE1234F1Z5" },
];

export const SEED_STAFF: JsonObject[] = [
  { id: "staff-1", name: "Meena", status: "ACTIVE", attendanceBarcode: "SA-1234", roleTitle: "Cashier" },
  { id: "staff-2", name: "Old hand", status: "LEFT", attendanceBarcode: "SA-9999" },
];

export function rowsOf(store: RowStoreName, records: readonly JsonObject[], orgId: string = SHOP_ORG): LocalRow[] {
  void store;
  return records.map((data) => ({ id: String(data.id), orgId, data }));
}

/**
 * Gives the page a fresh empty IndexedDB (the store looks it up on every
 * open), makes the shop active on its main branch and seeds it.
 */
export async function seedShop(
  extra: Partial<Record<RowStoreName, JsonObject[]>> = {},
  meta: Partial<ShopMeta> = {},
): Promise<void> {
  vi.stubGlobal("indexedDB", new IDBFactory());
  setActiveOrganizationId(SHOP_ORG);
  setActiveBranchId(MAIN_BRANCH);
  const db = getLocalDb();
  await db.setMeta(shopMetaOf(meta));
  const stores: Partial<Record<RowStoreName, JsonObject[]>> = {
    inventory: SEED_INVENTORY,
    customers: SEED_CUSTOMERS,
    staff: SEED_STAFF,
    ...extra,
  };
  for (const [store, records] of Object.entries(stores) as Array<[RowStoreName, JsonObject[]]>) {
    if (records.length > 0) await db.putAll(store, rowsOf(store, records));
  }
}

export async function storedRow(store: RowStoreName, id: string): Promise<JsonObject | null> {
  return getLocalDb().getById<JsonObject>(store, id);
}

export function saleLine(inventoryItemId: string, qty: number, priceRupees: number, name = inventoryItemId): JsonObject {
  return { name, qty, priceRupees, inventoryItemId };
}

/**
 * Makes the next put into the outbox store fail, inside whatever transaction
 * makes it: what a full disk or a killed program does between a record and
 * its outbox item. Answers the spy (restored after that one failure).
 */
export function failNextOutboxPut(message = "Local shop database transaction was aborted") {
  const realPut = IDBObjectStore.prototype.put;
  const spy = vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (
    this: IDBObjectStore,
    ...args: Parameters<IDBObjectStore["put"]>
  ) {
    if (this.name !== "outbox") return realPut.apply(this, args);
    spy.mockRestore();
    throw new Error(message);
  });
  return spy;
}
