// The packing board's rules, free of the screen: the board's slips and pack
// sessions as the server sends them, product keys (one product per pack),
// titles and summaries, which session a scan goes to, the local add and
// removal of a scan, the slip lines' order, and the merge of a reload into the
// sessions the board already holds. Every function here is pure.
import { dateKeyInTimeZone, shiftDayKey, zonedDateText } from "@/lib/vocabulary/zoned-dates";

export const CARTON_BOARD_STATUSES = ["OPEN", "HOLD", "FILLED", "LOADED"] as const;
export type CartonBoardStatus = (typeof CARTON_BOARD_STATUSES)[number];

export const BOARD_STATUS_ORDER: Readonly<Record<CartonBoardStatus, number>> = { OPEN: 0, HOLD: 1, FILLED: 2, LOADED: 3 };

export const PACK_BOARD_TEXTS = {
  product: "Product",
  genericPack: "Generic pack",
  newPackSession: "New pack session",
  packSession: "Pack session",
  pack: (id: string) => `PACK-${id.slice(0, 8)}`,
  twoProducts: (first: string, second: string) => `${first}, ${second}`,
  moreProducts: (first: string, more: number) => `${first} +${more} more`,
  mixed: (bundles: number, pcs: number) => `Mixed PKG — use + New pack · ${bundles} bundle(s) · ${pcs} pcs`,
  oneProduct: (bundles: number, pcs: number) => `1 product · ${bundles} bundle(s) · ${pcs} pcs`,
  bundles: (bundles: number) => `${bundles} bundle(s)`,
  empty: "Empty",
  item: "item",
} as const;

export interface PackedLine {
  productName: string;
  bundleCount: number;
  qtyPcs: number;
  inventoryItemId: string | null;
}

export interface WarehouseCarton {
  id: string;
  code: string;
  boardStatus: CartonBoardStatus;
  staffId: string | null;
  staffName: string | null;
  /** The user who opened the pack; null where the server does not say (such a pack is anyone's). */
  openedBy: string | null;
  scans: string[];
  packedLines: PackedLine[];
}

export interface BoardOrderLine {
  id: string;
  /** The product the line asks for; absent or null on a line without one (no scan is matched to it). */
  inventoryItemId?: string | null;
  productName: string;
  requiredQtyPcs: number;
  packedQtyPcs: number;
  loadedQtyPcs: number;
}

export interface BoardOrder {
  id: string;
  orderNumber: string;
  partyName: string;
  partyPhone: string | null;
  shipStateCode: string | null;
  interStateSupply: boolean | null;
  isUrgent: boolean;
  status: string;
  requiredQtyPcs: number;
  packedQtyPcs: number;
  loadedQtyPcs: number;
  shopSaleId: string | null;
  shopSale: { id: string; billNumber: string } | null;
  createdBy: string | null;
  createdAt: string | null;
  updatedAt: string | null;
  truckNumber: string | null;
  lines: BoardOrderLine[];
  cartons: WarehouseCarton[];
}

export const WAREHOUSE_SCAN_KINDS = ["BUNDLE", "PRODUCT", "CARTON", "ORDER", "RECEIVE_UNIT", "UNKNOWN"] as const;
export type WarehouseScanKind = (typeof WAREHOUSE_SCAN_KINDS)[number];

export interface WarehouseScanResult {
  kind: WarehouseScanKind;
  code: string;
  productName: string | null;
  qtyPcs: number | null;
  inventoryItemId: string | null;
  supplierName: string | null;
  printedAt: string | null;
  manufacturingDate: string | null;
}

// ---------------------------------------------------------------------------
// Normalisation

type Json = Record<string, unknown>;

function record(value: unknown): Json {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Json) : {};
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

interface PackEntry {
  productName: string;
  qtyPcs: number;
  inventoryItemId: string | null;
}

function itemIdOf(entry: Json, nested: Json): string | null {
  return text(entry.inventoryItemId) ?? text(nested.inventoryItemId) ?? text(record(nested.inventoryItem).id) ?? text(record(entry.inventoryItem).id);
}

/** The session's entries grouped per product (by item id, else by name), sorted by product name. */
export function packedLinesOf(entries: readonly PackEntry[]): PackedLine[] {
  const groups = new Map<string, PackedLine>();
  for (const entry of entries) {
    const key = entry.inventoryItemId !== null ? `id:${entry.inventoryItemId}` : `name:${entry.productName}`;
    const line = groups.get(key) ?? { productName: entry.productName, bundleCount: 0, qtyPcs: 0, inventoryItemId: entry.inventoryItemId };
    line.bundleCount += 1;
    line.qtyPcs += entry.qtyPcs > 0 ? entry.qtyPcs : 1;
    groups.set(key, line);
  }
  return [...groups.values()].sort((a, b) => a.productName.localeCompare(b.productName));
}

function entriesOf(raw: Json): PackEntry[] {
  const bundles = list(raw.items).map((value) => {
    const entry = record(value);
    const bundle = record(entry.bundle);
    const name = text(record(bundle.inventoryItem).name)?.trim() ?? text(bundle.productName)?.trim();
    return { productName: name || PACK_BOARD_TEXTS.product, qtyPcs: count(bundle.qtyPcs), inventoryItemId: itemIdOf(entry, bundle) };
  });
  const generics = list(raw.genericItems).map((value) => {
    const entry = record(value);
    const lot = record(entry.genericPackLot);
    const name = text(record(entry.inventoryItem).name)?.trim() ?? text(entry.productName)?.trim();
    const size = count(entry.packSizePcs) || count(lot.packSize);
    return { productName: name || PACK_BOARD_TEXTS.genericPack, qtyPcs: size, inventoryItemId: itemIdOf(entry, lot) };
  });
  return [...bundles, ...generics];
}

export function cartonBoardStatusOf(raw: Json): CartonBoardStatus {
  const given = raw.boardStatus;
  if (typeof given === "string" && (CARTON_BOARD_STATUSES as readonly string[]).includes(given)) return given as CartonBoardStatus;
  if (text(raw.loadedAt)) return "LOADED";
  if (text(raw.packedAt)) return "FILLED";
  return "OPEN";
}

export function normaliseCarton(value: unknown): WarehouseCarton {
  const raw = record(value);
  const id = text(raw.id) ?? "";
  const staff = record(raw.packedByStaff);
  const scans = [
    ...list(raw.items).map((entry) => text(record(record(entry).bundle).bundleCode)),
    ...list(raw.genericItems).map((entry) => text(record(record(entry).genericPackLot).packCode)),
  ].filter((code): code is string => code !== null);
  return {
    id,
    code: text(record(raw.cartonCode).code) ?? text(raw.code) ?? "",
    boardStatus: cartonBoardStatusOf(raw),
    staffId: text(staff.id) ?? text(raw.packedByStaffId),
    staffName: text(staff.name),
    openedBy: text(raw.openedByUserId),
    scans,
    packedLines: packedLinesOf(entriesOf(raw)),
  };
}

export function normaliseBoardOrder(value: unknown): BoardOrder {
  const raw = record(value);
  const sale = record(raw.shopSale);
  return {
    id: text(raw.id) ?? "",
    orderNumber: text(raw.orderNumber) ?? "",
    partyName: text(raw.partyName) ?? "",
    partyPhone: text(raw.partyPhone),
    shipStateCode: text(raw.shipStateCode),
    interStateSupply: typeof raw.interStateSupply === "boolean" ? raw.interStateSupply : null,
    isUrgent: raw.isUrgent === true,
    status: text(raw.status) ?? "",
    requiredQtyPcs: count(raw.requiredQtyPcs),
    packedQtyPcs: count(raw.packedQtyPcs),
    loadedQtyPcs: count(raw.loadedQtyPcs),
    shopSaleId: text(raw.shopSaleId),
    shopSale: text(sale.id) ? { id: text(sale.id) ?? "", billNumber: text(sale.billNumber) ?? "" } : null,
    createdBy: text(record(raw.createdBy).name),
    createdAt: text(raw.createdAt),
    updatedAt: text(raw.updatedAt),
    truckNumber: text(raw.truckNumber),
    lines: list(raw.lines).map((entry) => {
      const line = record(entry);
      return {
        id: text(line.id) ?? "",
        inventoryItemId: text(line.inventoryItemId),
        productName: text(line.productName) ?? "",
        requiredQtyPcs: count(line.requiredQtyPcs),
        packedQtyPcs: count(line.packedQtyPcs),
        loadedQtyPcs: count(line.loadedQtyPcs),
      };
    }),
    cartons: list(raw.cartons).map(normaliseCarton),
  };
}

export function normaliseScanResult(value: unknown, cleaned: string): WarehouseScanResult {
  const raw = record(value);
  const kind = typeof raw.kind === "string" && (WAREHOUSE_SCAN_KINDS as readonly string[]).includes(raw.kind) ? (raw.kind as WarehouseScanKind) : "UNKNOWN";
  return {
    kind,
    code: text(raw.code) ?? cleaned,
    productName: text(raw.productName),
    qtyPcs: typeof raw.qtyPcs === "number" ? raw.qtyPcs : null,
    inventoryItemId: text(raw.inventoryItemId),
    supplierName: text(raw.supplierName),
    printedAt: text(raw.printedAt),
    manufacturingDate: text(raw.manufacturingDate),
  };
}

export function unknownScan(code: string): WarehouseScanResult {
  return { kind: "UNKNOWN", code, productName: null, qtyPcs: null, inventoryItemId: null, supplierName: null, printedAt: null, manufacturingDate: null };
}

// ---------------------------------------------------------------------------
// Codes

/** Trimmed, all white space removed, letters as typed. */
export function cleanScanCode(raw: string): string {
  return raw.replace(/\s+/g, "");
}

/** One submission's codes: split at line breaks, commas and semicolons, cleaned, blanks dropped. */
export function splitScanCodes(raw: string): string[] {
  return raw
    .split(/[\r\n,;]+/)
    .map(cleanScanCode)
    .filter((code) => code !== "");
}

const SLIP_LINE_FULL_EXACT = new Set(["SLIP_LINE_FULL", "Extra saman — slip se zyada ho jayega"]);

/** Whether a refusal says that the slip line is already full (the overage dialog's case). */
export function isSlipLineFullMessage(message: string): boolean {
  const trimmed = message.trim();
  if (SLIP_LINE_FULL_EXACT.has(trimmed)) return true;
  const lower = trimmed.toLowerCase();
  return (
    lower.includes("already complete on the slip") ||
    lower.includes("slip par poora ho chuka") ||
    (lower.includes("extra saman") && lower.includes("slip")) ||
    (lower.includes("extra quantity") && lower.includes("slip"))
  );
}

// ---------------------------------------------------------------------------
// Product keys: one product per pack

export type PackageKey = string | null;

export function packedLineKey(line: Pick<PackedLine, "inventoryItemId" | "productName">): string {
  if (line.inventoryItemId) return `id:${line.inventoryItemId}`;
  return `name:${line.productName.trim().toLowerCase() || "product"}`;
}

export function scanProductKey(scan: Pick<WarehouseScanResult, "inventoryItemId" | "productName"> | null): string | null {
  if (!scan) return null;
  if (scan.inventoryItemId) return `id:${scan.inventoryItemId}`;
  const name = scan.productName?.trim().toLowerCase() ?? "";
  return name === "" ? null : `name:${name}`;
}

export const MIXED = "mixed";

export function packageKeyOf(carton: Pick<WarehouseCarton, "packedLines">): PackageKey {
  const keys = new Set(carton.packedLines.map(packedLineKey));
  if (keys.size === 0) return null;
  if (keys.size > 1) return MIXED;
  return [...keys][0] ?? null;
}

export function isMixed(carton: Pick<WarehouseCarton, "packedLines">): boolean {
  return packageKeyOf(carton) === MIXED;
}

export function canTakeProduct(carton: Pick<WarehouseCarton, "packedLines">, productKey: string | null): boolean {
  const key = packageKeyOf(carton);
  if (key === MIXED) return false;
  if (key === null) return true;
  return productKey !== null && key === productKey;
}

export function isEmptySession(carton: Pick<WarehouseCarton, "boardStatus" | "scans" | "packedLines">): boolean {
  return carton.boardStatus === "OPEN" && carton.scans.length === 0 && carton.packedLines.length === 0;
}

/**
 * Whether a pack is the user's to fill: one they opened, or one nobody is
 * named for. Two users scanning one slip each fill their own packs, so a
 * bundle never lands in the pack another user has just opened for another
 * product.
 */
export function isOwnPack(carton: Pick<WarehouseCarton, "openedBy">, userId: string | null): boolean {
  return carton.openedBy === null || userId === null || carton.openedBy === userId;
}

/** The user's OPEN, unmixed session for a product; else their first OPEN one with no packed lines. */
export function openSessionForProduct(cartons: readonly WarehouseCarton[], productKey: string | null, userId: string | null = null): WarehouseCarton | null {
  const open = cartons.filter((carton) => carton.boardStatus === "OPEN" && !isMixed(carton) && isOwnPack(carton, userId));
  if (productKey !== null) {
    const same = open.find((carton) => packageKeyOf(carton) === productKey);
    if (same) return same;
  }
  return open.find((carton) => carton.packedLines.length === 0) ?? null;
}

// ---------------------------------------------------------------------------
// Titles and summaries

export function sessionCodeOf(carton: Pick<WarehouseCarton, "id" | "code">): string {
  return carton.code || PACK_BOARD_TEXTS.pack(carton.id);
}

export function sessionTitle(carton: Pick<WarehouseCarton, "code" | "packedLines">): string {
  const [first, second] = carton.packedLines;
  if (!first) {
    if (/^pkg-/i.test(carton.code)) return PACK_BOARD_TEXTS.newPackSession;
    return carton.code || PACK_BOARD_TEXTS.packSession;
  }
  if (!second) return first.productName;
  if (carton.packedLines.length === 2) return PACK_BOARD_TEXTS.twoProducts(first.productName, second.productName);
  return PACK_BOARD_TEXTS.moreProducts(first.productName, carton.packedLines.length - 1);
}

export function sessionSummary(carton: Pick<WarehouseCarton, "scans" | "packedLines">): string {
  const packedBundles = carton.packedLines.reduce((total, line) => total + line.bundleCount, 0);
  const bundles = packedBundles > 0 ? packedBundles : carton.scans.length;
  const pcs = carton.packedLines.reduce((total, line) => total + line.qtyPcs, 0);
  if (carton.packedLines.length > 1) return PACK_BOARD_TEXTS.mixed(bundles, pcs);
  if (carton.packedLines.length === 1 && pcs > 0) return PACK_BOARD_TEXTS.oneProduct(bundles, pcs);
  if (bundles > 0) return PACK_BOARD_TEXTS.bundles(bundles);
  return PACK_BOARD_TEXTS.empty;
}

/** Where scans go: the active OPEN non-empty session, else the only OPEN non-empty one, else the active OPEN one, else the first OPEN. */
export function scanTargetOf(cartons: readonly WarehouseCarton[], activeId: string | null): WarehouseCarton | null {
  const active = cartons.find((carton) => carton.id === activeId) ?? null;
  const open = cartons.filter((carton) => carton.boardStatus === "OPEN");
  const filled = open.filter((carton) => !isEmptySession(carton));
  if (active && active.boardStatus === "OPEN" && !isEmptySession(active)) return active;
  if (filled.length === 1) return filled[0] ?? null;
  if (active && active.boardStatus === "OPEN") return active;
  return open[0] ?? null;
}

export interface SessionStrip {
  shown: WarehouseCarton[];
  more: number;
  loaded: number;
  emptyHidden: number;
}

/** The strip's tiles: up to four sessions not loaded (empty ones only when active), active first, then board order, non-empty first, code descending. */
export function sessionStrip(cartons: readonly WarehouseCarton[], activeId: string | null, limit = 4): SessionStrip {
  const notLoaded = cartons.filter((carton) => carton.boardStatus !== "LOADED");
  const candidates = notLoaded.filter((carton) => !isEmptySession(carton) || carton.id === activeId);
  const sorted = [...candidates].sort(
    (a, b) =>
      Number(b.id === activeId) - Number(a.id === activeId) ||
      BOARD_STATUS_ORDER[a.boardStatus] - BOARD_STATUS_ORDER[b.boardStatus] ||
      Number(isEmptySession(a)) - Number(isEmptySession(b)) ||
      sessionCodeOf(b).localeCompare(sessionCodeOf(a)),
  );
  return {
    shown: sorted.slice(0, limit),
    more: Math.max(0, sorted.length - limit),
    loaded: cartons.length - notLoaded.length,
    emptyHidden: notLoaded.length - candidates.length,
  };
}

// ---------------------------------------------------------------------------
// Routing a scan

export type ScanRoute =
  | { kind: "refuse"; text: "scanCartonCode" | "holdResume" | "fullResume" }
  /** Add to this session; `notice` says why the active one changed. */
  | { kind: "use"; cartonId: string; notice: "switchedProduct" | null }
  /** Open a session first (forced when the current was OPEN but unsuitable), then add. */
  | { kind: "open"; forced: boolean; notice: "switchedProduct" | "routedToOpenPack" | null };

/**
 * Which session a looked-up scan goes to. The active one when it can take the
 * product; else the OPEN session already packing that product; else a new (or
 * reused empty) session. A HOLD or FILLED session never takes a scan. Only
 * the user's own packs are considered: another user's pack, even when it is
 * the one on screen, is theirs.
 */
export function routeScan(allCartons: readonly WarehouseCarton[], activeId: string | null, scan: WarehouseScanResult, userId: string | null = null): ScanRoute {
  if (scan.kind === "CARTON") return { kind: "refuse", text: "scanCartonCode" };
  const cartons = allCartons.filter((carton) => isOwnPack(carton, userId));
  const productKey = scanProductKey(scan);
  let current = cartons.find((carton) => carton.id === activeId) ?? null;
  let notice: "switchedProduct" | null = null;
  if (productKey !== null) {
    const found = openSessionForProduct(cartons, productKey);
    if (found && found.boardStatus === "OPEN") {
      const currentTakes = current !== null && current.boardStatus === "OPEN" && canTakeProduct(current, productKey);
      const preferFound = current !== null && !isEmptySession(found) && isEmptySession(current);
      if ((!currentTakes || preferFound) && found.id !== current?.id) {
        if (current !== null) notice = "switchedProduct";
        current = found;
      }
    }
  }
  if (current === null || current.boardStatus !== "OPEN" || !canTakeProduct(current, productKey)) {
    const forced = current !== null && current.boardStatus === "OPEN";
    const before = cartons.find((carton) => carton.id === activeId) ?? null;
    let opened: "switchedProduct" | "routedToOpenPack" | null = null;
    if (before !== null) opened = forced ? "switchedProduct" : before.boardStatus !== "OPEN" ? "routedToOpenPack" : null;
    return { kind: "open", forced, notice: opened };
  }
  return { kind: "use", cartonId: current.id, notice };
}

/** A chosen session that cannot take scans says why. */
export function pausedRefusal(carton: Pick<WarehouseCarton, "boardStatus">): "holdResume" | "fullResume" | null {
  if (carton.boardStatus === "HOLD") return "holdResume";
  if (carton.boardStatus === "FILLED") return "fullResume";
  return null;
}

/** The texts (floor text keys) a scan refused on the device says, in the floor's language. */
export type ScanRefusalKey = "scanOrderCode" | "scanReceiveLabel" | "scanUnrecognised" | "scanNoLookup";

/** The pack actions to try for a kind, in order, with the text kept for a refusal of all. */
export function attemptsFor(kind: WarehouseScanKind | null): { actions: ("add_bundle" | "add_generic_box")[]; fallbackText: ScanRefusalKey } {
  if (kind === "BUNDLE") return { actions: ["add_bundle"], fallbackText: "scanUnrecognised" };
  if (kind === "PRODUCT") return { actions: ["add_generic_box"], fallbackText: "scanUnrecognised" };
  const fallbackText: ScanRefusalKey =
    kind === "ORDER" ? "scanOrderCode" : kind === "RECEIVE_UNIT" ? "scanReceiveLabel" : kind === null ? "scanNoLookup" : "scanUnrecognised";
  return { actions: ["add_bundle", "add_generic_box"], fallbackText };
}

/**
 * The refusal of a scan that would need a new pack: a code the lookup did not
 * find as a bundle or a product cannot go into any pack, so no pack is opened
 * for it. null when a pack may be opened.
 */
export function refusalBeforeOpening(kind: WarehouseScanKind): ScanRefusalKey | null {
  if (kind === "BUNDLE" || kind === "PRODUCT") return null;
  return attemptsFor(kind).fallbackText;
}

export interface BurstTally {
  codes: number;
  ok: number;
  duplicates: number;
  /** Codes whose slip line is full, waiting in the overage dialog. */
  waiting: number;
  /** The last refusal shown while the burst ran. */
  refusal: string | null;
  offline: boolean;
}

export type BurstSummary =
  | { kind: "offline" | "duplicate" | "added" | "waiting" | "keep" }
  | { kind: "partial"; reason: string | "full" };

/**
 * What the status line says after a submitted list of codes: every code is
 * counted, so a full slip line in the middle of a burst is reported beside the
 * codes that went in and the ones refused.
 */
export function burstSummary(tally: BurstTally): BurstSummary {
  const { codes, ok, duplicates, waiting, refusal, offline } = tally;
  if (ok === codes) {
    if (offline) return { kind: "offline" };
    if (codes === 1 && duplicates === 1) return { kind: "duplicate" };
    return { kind: "added" };
  }
  if (waiting === codes) return { kind: "waiting" };
  if (ok === 0 && waiting === 0) return { kind: "keep" };
  return { kind: "partial", reason: refusal ?? "full" };
}

// ---------------------------------------------------------------------------
// Local changes

/** The session with the code added: once per cleaned code, only when the session can take the product. */
export function addScanLocally(carton: WarehouseCarton, rawCode: string, scan: WarehouseScanResult | null): WarehouseCarton {
  const code = cleanScanCode(scan?.code || rawCode);
  if (carton.scans.some((existing) => cleanScanCode(existing) === code)) return carton;
  if (!canTakeProduct(carton, scanProductKey(scan))) return carton;
  const scans = [...carton.scans, code];
  const name = scan?.productName?.trim();
  if (!name) return { ...carton, scans };
  const qty = scan?.qtyPcs && scan.qtyPcs > 0 ? scan.qtyPcs : 1;
  const itemId = scan?.inventoryItemId ?? null;
  const index = carton.packedLines.findIndex((line) => (itemId !== null ? line.inventoryItemId === itemId : line.productName === name));
  let packedLines: PackedLine[];
  if (index >= 0) {
    packedLines = carton.packedLines.map((line, at) => (at === index ? { ...line, bundleCount: line.bundleCount + 1, qtyPcs: line.qtyPcs + qty } : line));
  } else {
    packedLines = [...carton.packedLines, { productName: name, bundleCount: 1, qtyPcs: qty, inventoryItemId: itemId }].sort((a, b) =>
      a.productName.localeCompare(b.productName),
    );
  }
  return { ...carton, scans, packedLines };
}

/**
 * The board after `deltaPcs` pieces of one product went into (or, negative,
 * out of) a slip's packs, counted as the server counts them: the slip line of
 * that product and the slip's total move by as much, never below 0. Null when
 * the board cannot follow the change by itself and must be read again: no such
 * slip or line, no piece count, or a change that can move the slip's status
 * (a line reaching, or falling back from, its required pieces).
 */
export function withPackedPieces(orders: readonly BoardOrder[], slipId: string, inventoryItemId: string | null, deltaPcs: number | null): BoardOrder[] | null {
  if (inventoryItemId === null || deltaPcs === null || !Number.isFinite(deltaPcs) || deltaPcs === 0) return null;
  const order = orders.find((candidate) => candidate.id === slipId);
  const line = order?.lines.find((candidate) => (candidate.inventoryItemId ?? null) === inventoryItemId);
  if (!order || !line) return null;
  const packed = Math.max(0, line.packedQtyPcs + deltaPcs);
  const wasFull = line.packedQtyPcs >= line.requiredQtyPcs;
  if (wasFull !== packed >= line.requiredQtyPcs) return null;
  const moved = packed - line.packedQtyPcs;
  const next: BoardOrder = {
    ...order,
    packedQtyPcs: Math.max(0, order.packedQtyPcs + moved),
    lines: order.lines.map((candidate) => (candidate === line ? { ...line, packedQtyPcs: packed } : candidate)),
  };
  return orders.map((candidate) => (candidate === order ? next : candidate));
}

/** The session without the first matching scan; its product line loses one bundle and its pieces (or 1), and goes at 0. */
export function removeScanLocally(carton: WarehouseCarton, rawCode: string, scan: WarehouseScanResult | null): WarehouseCarton {
  const codes = new Set([cleanScanCode(rawCode).toUpperCase(), cleanScanCode(scan?.code ?? "").toUpperCase()]);
  const index = carton.scans.findIndex((existing) => codes.has(cleanScanCode(existing).toUpperCase()));
  if (index < 0) return carton;
  const scans = carton.scans.filter((_, at) => at !== index);
  const itemId = scan?.inventoryItemId ?? null;
  const name = scan?.productName?.trim() ?? "";
  const qty = scan?.qtyPcs && scan.qtyPcs > 0 ? scan.qtyPcs : 1;
  const lineIndex = carton.packedLines.findIndex((line) => (itemId !== null ? line.inventoryItemId === itemId : name !== "" && line.productName === name));
  if (lineIndex < 0) return { ...carton, scans };
  const packedLines = carton.packedLines
    .map((line, at) => (at === lineIndex ? { ...line, bundleCount: line.bundleCount - 1, qtyPcs: Math.max(0, line.qtyPcs - qty) } : line))
    .filter((line) => line.bundleCount > 0);
  return { ...carton, scans, packedLines };
}

/** After a load: another OPEN session, else another not loaded, else none. */
export function nextActiveAfterLoad(cartons: readonly WarehouseCarton[], loadedId: string): string | null {
  const others = cartons.filter((carton) => carton.id !== loadedId);
  return (others.find((carton) => carton.boardStatus === "OPEN") ?? others.find((carton) => carton.boardStatus !== "LOADED") ?? null)?.id ?? null;
}

// ---------------------------------------------------------------------------
// Merging a reload

export interface MergeInput {
  local: readonly WarehouseCarton[];
  server: readonly WarehouseCarton[];
  sameSlip: boolean;
  activeId: string | null;
  newPackRequested: boolean;
  /** Sessions with actions still waiting in the offline queue: only they keep scans the server has not counted. */
  pendingCartonIds: ReadonlySet<string>;
  /** The signed-in user: when the active session is gone, one of their own packs comes first. */
  userId?: string | null;
}

/**
 * The sessions after a reload. A server session replaces the local one,
 * except that a local one holding more scans keeps them while its actions are
 * still queued (once they are replayed, or refused, the server's count is the
 * truth). Local sessions the server did not return stay for the same slip.
 */
export function mergeSessions({ local, server, sameSlip, activeId, newPackRequested, pendingCartonIds, userId = null }: MergeInput): {
  cartons: WarehouseCarton[];
  activeId: string | null;
} {
  const base = sameSlip ? local : [];
  const byId = new Map(base.map((carton) => [carton.id, carton]));
  const merged = server.map((fresh) => {
    const mine = byId.get(fresh.id);
    if (!mine || mine.scans.length <= fresh.scans.length || !pendingCartonIds.has(fresh.id)) return fresh;
    return { ...fresh, scans: mine.scans, packedLines: mine.packedLines.length > 0 ? mine.packedLines : fresh.packedLines };
  });
  const serverIds = new Set(server.map((carton) => carton.id));
  const cartons = [...merged, ...base.filter((carton) => !serverIds.has(carton.id))];
  let nextActive: string | null;
  if (newPackRequested) nextActive = null;
  else if (activeId !== null && cartons.some((carton) => carton.id === activeId)) nextActive = activeId;
  else {
    const own = cartons.filter((carton) => isOwnPack(carton, userId));
    nextActive =
      (
        own.find((carton) => carton.boardStatus === "OPEN") ??
        own.find((carton) => carton.boardStatus !== "LOADED") ??
        cartons.find((carton) => carton.boardStatus === "OPEN") ??
        cartons.find((carton) => carton.boardStatus !== "LOADED") ??
        null
      )?.id ?? null;
  }
  return { cartons, activeId: nextActive };
}

export function linesSignature(lines: readonly Pick<BoardOrderLine, "id" | "productName" | "requiredQtyPcs">[]): string {
  return lines.map((line) => `${line.id}:${line.productName}:${line.requiredQtyPcs}`).join("|");
}

// ---------------------------------------------------------------------------
// The slip's lines

export type SlipSort = "category" | "name" | "progress";

export function lineExtra(line: BoardOrderLine): number {
  return Math.max(0, Math.max(line.packedQtyPcs, line.loadedQtyPcs) - line.requiredQtyPcs);
}

/** Pieces the slip still misses: packed pieces count even before they are loaded. */
export function lineShort(line: BoardOrderLine): number {
  return Math.max(0, line.requiredQtyPcs - Math.max(line.packedQtyPcs, line.loadedQtyPcs));
}

export function lineCategory(productName: string): string {
  const match = /\s[—–-]\s/.exec(productName);
  return match ? productName.slice(0, match.index) : productName;
}

function loadedShare(line: BoardOrderLine): number {
  return line.requiredQtyPcs > 0 ? line.loadedQtyPcs / line.requiredQtyPcs : 1;
}

/** Extra pieces first (most first), then short pieces (most first), then the mode. */
export function sortSlipLines(lines: readonly BoardOrderLine[], mode: SlipSort, search = ""): BoardOrderLine[] {
  const needle = search.trim().toLowerCase();
  const shown = needle === "" ? lines : lines.filter((line) => line.productName.toLowerCase().includes(needle));
  const byMode = (a: BoardOrderLine, b: BoardOrderLine): number => {
    if (mode === "progress") return loadedShare(a) - loadedShare(b) || a.productName.localeCompare(b.productName);
    if (mode === "category") return lineCategory(a.productName).localeCompare(lineCategory(b.productName)) || a.productName.localeCompare(b.productName);
    return a.productName.localeCompare(b.productName);
  };
  return [...shown].sort((a, b) => lineExtra(b) - lineExtra(a) || lineShort(b) - lineShort(a) || byMode(a, b));
}

/** The small-screen bar's line: the first (in the slip's order) with extra or short pieces, with the slip's totals. */
export function slipBarSummary(lines: readonly BoardOrderLine[]): { line: BoardOrderLine | null; extra: number; short: number } {
  const line = sortSlipLines(lines, "category").find((entry) => lineExtra(entry) > 0 || lineShort(entry) > 0) ?? null;
  return {
    line,
    extra: lines.reduce((total, entry) => total + lineExtra(entry), 0),
    short: lines.reduce((total, entry) => total + lineShort(entry), 0),
  };
}

// ---------------------------------------------------------------------------
// The loading board

export const HIDDEN_BOARD_STATUSES = new Set(["DRAFT", "COMPLETED", "CANCELLED"]);

/** A day on the organisation's clock ("12 Mar 2026"), as the office pages say it; "" for no date or one that cannot be read. */
export function formatPackDay(value: string | null, timeZone: string | null): string {
  return value ? zonedDateText(value, timeZone) : "";
}

/** Slips the floor packs: every working slip and a draft (which gains its lines from the scans), never a finished one. */
export function isPackableSlip(order: Pick<BoardOrder, "status"> | null): boolean {
  return order !== null && order.status !== "COMPLETED";
}

/** A draft slip: packed on the floor, but loaded only after the office has finalized it. */
export function isDraftSlip(order: Pick<BoardOrder, "status"> | null): boolean {
  return order?.status === "DRAFT";
}

/**
 * A draft the floor works on: a floor draft (started with a party only, so no
 * lines yet) or a draft already being packed. A draft the office is still
 * typing stays off the board.
 */
export function isFloorDraft(order: Pick<BoardOrder, "status" | "lines" | "cartons">): boolean {
  return order.status === "DRAFT" && (order.lines.length === 0 || order.cartons.length > 0);
}

export function isReadyForOwner(order: Pick<BoardOrder, "requiredQtyPcs" | "loadedQtyPcs" | "status">): boolean {
  return order.status === "COMPLETED" || (order.requiredQtyPcs > 0 && order.loadedQtyPcs >= order.requiredQtyPcs);
}

export type BoardDateChip = "all" | "today" | "five" | "range";
export type BoardStateFilter = "all" | "same" | "other";

export interface BoardFilters {
  search: string;
  state: BoardStateFilter;
  urgentOnly: boolean;
  date: BoardDateChip;
  from: string;
  to: string;
}

export const NO_BOARD_FILTERS: BoardFilters = { search: "", state: "all", urgentOnly: false, date: "all", from: "", to: "" };

function dayRange(filters: BoardFilters, today: string): [string, string] | null {
  if (filters.date === "today") return [today, today];
  if (filters.date === "five") return [shiftDayKey(today, -4), today];
  if (filters.date === "range") {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(filters.from) || !/^\d{4}-\d{2}-\d{2}$/.test(filters.to)) return ["", ""];
    return filters.from <= filters.to ? [filters.from, filters.to] : [filters.to, filters.from];
  }
  return null;
}

/** The slips to pack, filtered as the board's fields say; dates are calendar days in the organisation's zone. */
export function boardSlips(orders: readonly BoardOrder[], filters: BoardFilters, today: string, timeZone: string | null): BoardOrder[] {
  const needle = filters.search.trim().toLowerCase();
  const range = dayRange(filters, today);
  return orders.filter((order) => {
    if (HIDDEN_BOARD_STATUSES.has(order.status) && !isFloorDraft(order)) return false;
    if (filters.urgentOnly && !order.isUrgent) return false;
    if (filters.state === "same" && order.interStateSupply !== false) return false;
    if (filters.state === "other" && order.interStateSupply !== true) return false;
    if (needle !== "") {
      const haystack = [order.orderNumber, order.partyName, order.partyPhone ?? "", ...order.lines.map((line) => line.productName)];
      if (!haystack.some((value) => value.toLowerCase().includes(needle))) return false;
    }
    if (range) {
      const stamp = order.updatedAt ?? order.createdAt;
      const day = stamp ? dateKeyInTimeZone(stamp, timeZone) : null;
      if (!day || range[0] === "" || day < range[0] || day > range[1]) return false;
    }
    return true;
  });
}
