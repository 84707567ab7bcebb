// The packing board's records: the fixture bundles and generic packs it can
// scan, the packs (packagings) of every slip, and the slip's pieces counted
// from its packs. The board's routes and the order routes both work on them,
// so they live here apart from either.
import type { FixtureData } from "../fixture.js";
import type { Answer } from "../http.js";
import type { StubState } from "../state.js";
import type { PackSessionState } from "./wholesale-order-states.js";

export const PACK_ITEMS = {
  brake: { id: "d0000000-0000-4000-8000-000000000001", name: "Brake Pad Set" },
  oil: { id: "d0000000-0000-4000-8000-000000000002", name: "Engine Oil 1L" },
  spark: { id: "d0000000-0000-4000-8000-000000000003", name: "Spark Plug" },
} as const;

/** The codes the fixture prints, for tests and local runs. */
export const PACK_FIXTURE_CODES = {
  brakeBundles: Array.from({ length: 20 }, (_, index) => `PB-BRK-${String(index + 1).padStart(4, "0")}`),
  oilBundles: Array.from({ length: 20 }, (_, index) => `PB-OIL-${String(index + 1).padStart(4, "0")}`),
  sparkBundles: Array.from({ length: 10 }, (_, index) => `PB-SPK-${String(index + 1).padStart(4, "0")}`),
  genericOilPack: "GP-OIL-12",
  cartonCode: "CTN-000123",
  receiveLabel: "RCV-000045",
} as const;

export interface PackBundle {
  bundleCode: string;
  inventoryItemId: string;
  productName: string;
  qtyPcs: number;
  supplierName: string | null;
  printedAt: string;
  manufacturingDate: string | null;
}

export interface GenericLot {
  packCode: string;
  inventoryItemId: string;
  productName: string;
  packSize: number;
}

export interface CartonEntry {
  kind: "bundle" | "generic";
  code: string;
  inventoryItemId: string;
  productName: string;
  qtyPcs: number;
}

export interface StoredCarton {
  id: string;
  orderId: string;
  code: string;
  boardStatus: PackSessionState;
  entries: CartonEntry[];
  packedAt: string | null;
  loadedAt: string | null;
  createdAt: string;
  /** The user who opened the pack: each floor user fills packs of their own. Absent on the fixture's packs. */
  openedByUserId?: string | null;
}

export interface PackStore {
  bundles: Map<string, PackBundle>;
  generics: Map<string, GenericLot>;
  cartons: Map<string, StoredCarton>;
  answers: Map<string, Answer>;
  baselines: Map<string, Map<string, { packed: number; loaded: number }>>;
  /** Lines a draft slip gained from the floor's scans (by line id): their pieces follow the packs. */
  draftFloorLines: Set<string>;
  nextCarton: number;
}

const stores = new WeakMap<FixtureData, PackStore>();

function seedStore(): PackStore {
  const bundles = new Map<string, PackBundle>();
  const add = (codes: readonly string[], item: { id: string; name: string }, qtyPcs: number) => {
    for (const code of codes) {
      bundles.set(code, {
        bundleCode: code,
        inventoryItemId: item.id,
        productName: item.name,
        qtyPcs,
        supplierName: "Mehta Brake Works",
        printedAt: "2025-01-05T06:30:00.000Z",
        manufacturingDate: "2025-01-02",
      });
    }
  };
  add(PACK_FIXTURE_CODES.brakeBundles, PACK_ITEMS.brake, 5);
  add(PACK_FIXTURE_CODES.oilBundles, PACK_ITEMS.oil, 3);
  add(PACK_FIXTURE_CODES.sparkBundles, PACK_ITEMS.spark, 10);
  return {
    bundles,
    generics: new Map([
      [
        PACK_FIXTURE_CODES.genericOilPack,
        { packCode: PACK_FIXTURE_CODES.genericOilPack, inventoryItemId: PACK_ITEMS.oil.id, productName: PACK_ITEMS.oil.name, packSize: 12 },
      ],
    ]),
    cartons: new Map(),
    answers: new Map(),
    baselines: new Map(),
    draftFloorLines: new Set(),
    nextCarton: 1,
  };
}

export function packStoreOf(state: StubState): PackStore {
  let store = stores.get(state.data);
  if (!store) {
    store = seedStore();
    stores.set(state.data, store);
  }
  return store;
}

export function cartonsOf(store: PackStore, orderId: string): StoredCarton[] {
  return [...store.cartons.values()].filter((carton) => carton.orderId === orderId);
}

/**
 * Line pieces follow the packs: packed = every piece in a pack, loaded =
 * pieces in loaded packs, each over the pieces the slip already had before its
 * first pack here (a balance slip keeps the pieces packed for its parent).
 */
export function recountOrder(store: PackStore, order: CountedOrder): void {
  let baseline = store.baselines.get(order.id);
  if (!baseline) {
    baseline = new Map(order.lines.map((line) => [line.id, { packed: line.packedQtyPcs, loaded: line.loadedQtyPcs }]));
    store.baselines.set(order.id, baseline);
  }
  const packed = new Map<string, number>();
  const loaded = new Map<string, number>();
  for (const carton of cartonsOf(store, order.id)) {
    for (const entry of carton.entries) {
      packed.set(entry.inventoryItemId, (packed.get(entry.inventoryItemId) ?? 0) + entry.qtyPcs);
      if (carton.boardStatus === "LOADED") loaded.set(entry.inventoryItemId, (loaded.get(entry.inventoryItemId) ?? 0) + entry.qtyPcs);
    }
  }
  for (const line of order.lines) {
    const base = baseline.get(line.id) ?? { packed: 0, loaded: 0 };
    const itemId = line.inventoryItemId ?? "";
    line.packedQtyPcs = base.packed + (packed.get(itemId) ?? 0);
    line.loadedQtyPcs = base.loaded + (loaded.get(itemId) ?? 0);
  }
}

/** What counting a slip's pieces needs of it; the order routes' stored order is one. */
export interface CountedOrder {
  id: string;
  lines: { id: string; inventoryItemId: string | null; packedQtyPcs: number; loadedQtyPcs: number }[];
}

/**
 * A balance slip takes over its parent's packs that were packed but never
 * loaded, so the floor loads them there; left behind on a billed slip they
 * could never be loaded. A pack of a product the balance slip no longer
 * carries (pieces packed beyond the order) stays where it was. The balance
 * slip's own packed pieces already include the carried ones, so its starting
 * count leaves them out and the packs count them once.
 */
export function carryUnloadedPacks(state: StubState, fromOrderId: string, balance: CountedOrder): void {
  const store = packStoreOf(state);
  const onBalance = new Set(balance.lines.map((line) => line.inventoryItemId).filter((id): id is string => id !== null));
  const carried = new Map<string, number>();
  for (const carton of cartonsOf(store, fromOrderId)) {
    if (carton.boardStatus === "LOADED" || carton.entries.length === 0) continue;
    if (!carton.entries.every((entry) => onBalance.has(entry.inventoryItemId))) continue;
    carton.orderId = balance.id;
    for (const entry of carton.entries) carried.set(entry.inventoryItemId, (carried.get(entry.inventoryItemId) ?? 0) + entry.qtyPcs);
  }
  store.baselines.set(
    balance.id,
    new Map(
      balance.lines.map((line) => [
        line.id,
        { packed: Math.max(0, line.packedQtyPcs - (carried.get(line.inventoryItemId ?? "") ?? 0)), loaded: line.loadedQtyPcs },
      ]),
    ),
  );
  recountOrder(store, balance);
}
