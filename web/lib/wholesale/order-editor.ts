// The office order form: the party part and its request fields, the product
// lines and what they send, the browser storage of an unfinished slip, and the
// catalogue filters of the lines picker.
import { gstinStateCode } from "@/lib/vocabulary/gst-states";
import { builtInCategoryLabel, subcategoryLabel } from "@/lib/vocabulary/product-categories";
import { phoneInputDigits } from "@/lib/vocabulary/validation";

import type { CatalogProduct, WholesaleCatalogProfile, WholesaleOrder, WholesaleOrderRequestLine } from "./order-model";

/** The business's own state: the payload's inter-state flag and the form's hints compare against it. */
export const ORDER_HOME_STATE_CODE = "07";

export const ORDER_EDITOR_TEXTS = {
  catalogueMissing: "Products could not be loaded — try again before saving.",
  defaultQty: "100",
  uncategorized: "Uncategorized",
} as const;

export interface OrderPartyDraft {
  displayName: string;
  partyId: string | null;
  shopCustomerId: string | null;
  phone: string;
  siteAddress: string;
  gstin: string;
  interStateSupply: boolean | null;
  shipStateCode: string;
  isUrgent: boolean;
}

export interface OrderLineDraft {
  productKey: string;
  itemId: string;
  qty: string;
  /** The name the line was saved with; keeps a line whose item the catalogue no longer lists. */
  productName?: string;
}

export interface PartyPick {
  displayName: string;
  partyId: string | null;
  shopCustomerId: string | null;
  phone: string | null;
  gstin: string | null;
  stateCode: string | null;
}

export type OrderEditorMode = "office" | "floor";

export function emptyOrderParty(): OrderPartyDraft {
  return {
    displayName: "",
    partyId: null,
    shopCustomerId: null,
    phone: "",
    siteAddress: "",
    gstin: "",
    interStateSupply: null,
    shipStateCode: "",
    isUrgent: false,
  };
}

export interface OrderPartyPayload {
  partyName: string;
  partyId: string | null;
  shopCustomerId: string | null;
  partyPhone: string | null;
  partySiteAddress: string | null;
  shipStateCode: string | null;
  interStateSupply: boolean | null;
  isUrgent: boolean;
}

/** The party fields of every order request. The GSTIN is not sent: it only fills the state. */
export function orderPartyPayload(party: OrderPartyDraft): OrderPartyPayload {
  const phone = party.phone.replace(/\D/g, "");
  const address = party.siteAddress.trim();
  const state = party.shipStateCode.trim().slice(0, 2);
  return {
    partyName: party.displayName.trim(),
    partyId: party.partyId,
    shopCustomerId: party.shopCustomerId,
    partyPhone: phone === "" ? null : phone,
    partySiteAddress: address === "" ? null : address,
    shipStateCode: state === "" ? null : state,
    interStateSupply: state === "" ? null : state !== ORDER_HOME_STATE_CODE,
    isUrgent: party.isUrgent,
  };
}

/** Typing a name forgets the picked party: the name may now be someone else. */
export function withTypedPartyName(party: OrderPartyDraft, displayName: string): OrderPartyDraft {
  return { ...party, displayName, partyId: null, shopCustomerId: null };
}

/** A pick's facts over the form; phone, GSTIN and state stay when the pick has none. */
export function withPartyPick(party: OrderPartyDraft, pick: PartyPick): OrderPartyDraft {
  const state = pick.stateCode?.trim() || gstinStateCode(pick.gstin) || "";
  return {
    ...party,
    displayName: pick.displayName,
    partyId: pick.partyId,
    shopCustomerId: pick.shopCustomerId,
    phone: pick.phone ? phoneInputDigits(pick.phone) : party.phone,
    gstin: pick.gstin ? pick.gstin.toUpperCase() : party.gstin,
    shipStateCode: state !== "" ? state : party.shipStateCode,
  };
}

/** GSTIN typed into the form: upper case, and its two leading digits fill the state. */
export function withGstin(party: OrderPartyDraft, gstin: string): OrderPartyDraft {
  const upper = gstin.toUpperCase();
  const state = /^\d{2}/.test(upper) ? upper.slice(0, 2) : null;
  return { ...party, gstin: upper, shipStateCode: state ?? party.shipStateCode };
}

/** The form's state hint, relative to the home state. */
export function stateHintKind(shipStateCode: string): "none" | "home" | "other" {
  const code = shipStateCode.trim();
  if (code === "") return "none";
  return code === ORDER_HOME_STATE_CODE ? "home" : "other";
}

/** The number in a quantity text, at least 1; 1 when it is not a number. */
export function lineQty(qty: string | number): number {
  const value = Math.floor(Number(qty));
  return Number.isFinite(value) && value >= 1 ? value : 1;
}

/**
 * The lines a request sends. A line whose item the loaded catalogue lacks keeps
 * its item, name and quantity: dropping it would delete a line the user never
 * removed. Without any catalogue (null) nothing can be checked, and the caller
 * refuses the save (`ORDER_EDITOR_TEXTS.catalogueMissing`).
 */
export function requestLines(
  lines: readonly OrderLineDraft[],
  profiles: readonly WholesaleCatalogProfile[],
): WholesaleOrderRequestLine[] {
  const items = new Map(profiles.map((profile) => [profile.inventoryItem.id, profile.inventoryItem]));
  const result: WholesaleOrderRequestLine[] = [];
  for (const line of lines) {
    if (line.itemId === "") continue;
    const item = items.get(line.itemId);
    const productName = item?.name ?? line.productName?.trim() ?? "";
    if (productName === "") continue;
    result.push({ inventoryItemId: line.itemId, productName, requiredQtyPcs: lineQty(line.qty) });
  }
  return result;
}

/** "Add": the same item adds to its line (read as at least 1), else a new line. */
export function addOrderLine(lines: readonly OrderLineDraft[], added: OrderLineDraft): OrderLineDraft[] {
  const qty = lineQty(added.qty);
  const index = lines.findIndex((line) => line.itemId === added.itemId);
  if (index === -1) return [...lines, { ...added, qty: String(qty) }];
  return lines.map((line, at) => (at === index ? { ...line, qty: String(lineQty(line.qty) + qty) } : line));
}

/** The form of an order being edited: its party and one form line per order line. */
export function orderToForm(
  order: WholesaleOrder,
  profiles: readonly WholesaleCatalogProfile[],
): { party: OrderPartyDraft; lines: OrderLineDraft[] } {
  const keys = new Map(
    profiles.map((profile) => [profile.inventoryItem.id, profile.productId ?? `standalone:${profile.inventoryItem.id}`]),
  );
  return {
    party: {
      ...emptyOrderParty(),
      displayName: order.partyName,
      partyId: order.partyId,
      phone: order.partyPhone ?? "",
      siteAddress: order.partySiteAddress ?? "",
      shipStateCode: order.shipStateCode ?? "",
      interStateSupply: order.interStateSupply,
      isUrgent: order.isUrgent,
    },
    lines: order.lines
      .filter((line) => line.inventoryItemId)
      .map((line) => ({
        productKey: keys.get(line.inventoryItemId ?? "") ?? `standalone:${line.inventoryItemId}`,
        itemId: line.inventoryItemId ?? "",
        qty: String(line.requiredQtyPcs),
        productName: line.productName,
      })),
  };
}

// ---------------------------------------------------------------------------
// Browser storage

export function orderEntryDraftKey(orgId: string): string {
  return `wholesale.order-entry-draft.${orgId}`;
}

export function orderServerDraftIdKey(orgId: string): string {
  return `wholesale.order-server-draft-id.${orgId}`;
}

export interface OrderEntryDraft {
  officeParty: OrderPartyDraft;
  floorParty: OrderPartyDraft;
  officeLines: OrderLineDraft[];
  mode: OrderEditorMode;
  /** The office form holds changes the server has not acknowledged yet. */
  unsaved: boolean;
}

/** The stored text of the unfinished slip. */
export function orderEntryDraftText(draft: OrderEntryDraft): string {
  return JSON.stringify(draft);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function partyOf(value: unknown): OrderPartyDraft | null {
  if (!isRecord(value)) return null;
  const base = emptyOrderParty();
  const text = (key: keyof OrderPartyDraft): string => (typeof value[key] === "string" ? (value[key] as string) : "");
  const id = (key: "partyId" | "shopCustomerId"): string | null => (typeof value[key] === "string" ? (value[key] as string) : null);
  return {
    ...base,
    displayName: text("displayName"),
    partyId: id("partyId"),
    shopCustomerId: id("shopCustomerId"),
    phone: text("phone"),
    siteAddress: text("siteAddress"),
    gstin: text("gstin"),
    interStateSupply: typeof value.interStateSupply === "boolean" ? value.interStateSupply : null,
    shipStateCode: text("shipStateCode"),
    isUrgent: value.isUrgent === true,
  };
}

function linesOf(value: unknown): OrderLineDraft[] | null {
  if (!Array.isArray(value)) return null;
  return value.filter(isRecord).map((line) => ({
    productKey: typeof line.productKey === "string" ? line.productKey : "",
    itemId: typeof line.itemId === "string" ? line.itemId : "",
    qty: typeof line.qty === "string" ? line.qty : String(line.qty ?? ""),
    ...(typeof line.productName === "string" ? { productName: line.productName } : {}),
  }));
}

/**
 * The office slip of a stored entry draft that holds an edit the server has
 * not acknowledged: one with a party name and at least one line (a slip
 * without them is never sent). Null for anything else.
 */
export function unsentOfficeSlip(entry: Partial<OrderEntryDraft> | "unreadable" | null): { party: OrderPartyDraft; lines: OrderLineDraft[] } | null {
  if (entry === null || entry === "unreadable" || entry.unsaved !== true) return null;
  const party = entry.officeParty;
  const lines = entry.officeLines ?? [];
  if (!party || party.displayName.trim() === "" || lines.length === 0) return null;
  return { party, lines };
}

/**
 * The list as this device knows it: the draft its office form is writing
 * shows the slip's unsent edit (party, lines, pieces) instead of the copy the
 * server (or, offline, the device's copy of the server's list) still holds.
 * Pieces already packed or loaded on a line stay as the list has them.
 */
export function ordersWithUnsentSlip(
  orders: readonly WholesaleOrder[],
  heldDraftId: string | null,
  slip: { party: OrderPartyDraft; lines: readonly OrderLineDraft[] } | null,
  profiles: readonly WholesaleCatalogProfile[],
): WholesaleOrder[] {
  const index = slip === null ? -1 : orders.findIndex((order) => opensInForm(order, heldDraftId));
  if (slip === null || index === -1) return [...orders];
  const listed = orders[index] as WholesaleOrder;
  const payload = orderPartyPayload(slip.party);
  // Named as a save would name them; offline, without the catalogue, a line
  // keeps the name the list or the slip already gives it.
  const named = slip.lines.map((line) => ({
    ...line,
    productName: line.productName ?? listed.lines.find((old) => old.inventoryItemId === line.itemId)?.productName,
  }));
  const lines = requestLines(named, profiles).map((line, position) => {
    const kept = listed.lines.find((old) => old.inventoryItemId === line.inventoryItemId);
    return {
      id: kept?.id ?? `unsent-${position}`,
      wholesaleOrderId: listed.id,
      inventoryItemId: line.inventoryItemId,
      productName: line.productName,
      requiredQtyPcs: line.requiredQtyPcs,
      packedQtyPcs: kept?.packedQtyPcs ?? 0,
      loadedQtyPcs: kept?.loadedQtyPcs ?? 0,
    };
  });
  const total = (pick: (line: (typeof lines)[number]) => number) => lines.reduce((sum, line) => sum + pick(line), 0);
  const shown: WholesaleOrder = {
    ...listed,
    partyName: payload.partyName || listed.partyName,
    partyPhone: payload.partyPhone,
    partySiteAddress: payload.partySiteAddress,
    shipStateCode: payload.shipStateCode,
    interStateSupply: payload.interStateSupply,
    isUrgent: payload.isUrgent,
    lines,
    requiredQtyPcs: total((line) => line.requiredQtyPcs),
    packedQtyPcs: total((line) => line.packedQtyPcs),
    loadedQtyPcs: total((line) => line.loadedQtyPcs),
  };
  return orders.map((order, position) => (position === index ? shown : order));
}

/** Whether a listed order is the draft the device's office form is writing (its row opens the form). */
export function opensInForm(order: Pick<WholesaleOrder, "id" | "status">, heldDraftId: string | null): boolean {
  return heldDraftId !== null && order.status === "DRAFT" && order.id === heldDraftId;
}

/** The stored entry draft: what of it is readable, or "unreadable" when the text is not JSON. */
export function parseOrderEntryDraft(text: string | null): Partial<OrderEntryDraft> | "unreadable" | null {
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return "unreadable";
  }
  if (!isRecord(parsed)) return {};
  const draft: Partial<OrderEntryDraft> = {};
  const office = partyOf(parsed.officeParty);
  if (office) draft.officeParty = office;
  const floor = partyOf(parsed.floorParty);
  if (floor) draft.floorParty = floor;
  const lines = linesOf(parsed.officeLines);
  if (lines) draft.officeLines = lines;
  if (parsed.mode === "office" || parsed.mode === "floor") draft.mode = parsed.mode;
  if (parsed.unsaved === true) draft.unsaved = true;
  return draft;
}

// ---------------------------------------------------------------------------
// Catalogue filters of the lines picker

export interface CatalogFilters {
  search: string;
  categoryKey: string | null;
  subCategoryKey: string | null;
  brand: string | null;
  supplier: string | null;
}

export const NO_CATALOG_FILTERS: CatalogFilters = { search: "", categoryKey: null, subCategoryKey: null, brand: null, supplier: null };

export function hasActiveFilters(filters: CatalogFilters): boolean {
  return (
    filters.search.trim() !== "" ||
    filters.categoryKey !== null ||
    filters.subCategoryKey !== null ||
    filters.brand !== null ||
    filters.supplier !== null
  );
}

function haystack(product: CatalogProduct): string {
  const parts: (string | null)[] = [product.productName, product.brand, product.supplierName];
  for (const variant of product.variants) {
    parts.push(variant.variantLabel, variant.partNumber, variant.genericCode, variant.inventoryItem.name, variant.brand, variant.supplierName);
  }
  return parts.filter((part): part is string => typeof part === "string").join(" ").toLowerCase();
}

/** Products passing every filter; the product picked in the row stays listed whatever the filters say. */
export function filterCatalogProducts(
  products: readonly CatalogProduct[],
  filters: CatalogFilters,
  pickedKey: string | null,
): CatalogProduct[] {
  const words = filters.search.toLowerCase().split(" ").filter((word) => word !== "");
  return products.filter((product) => {
    if (product.key === pickedKey) return true;
    if (filters.categoryKey !== null && (product.categoryKey ?? "") !== filters.categoryKey) return false;
    if (filters.subCategoryKey !== null && (product.subCategoryKey ?? "") !== filters.subCategoryKey) return false;
    if (filters.brand !== null && (product.brand ?? "").trim() !== filters.brand) return false;
    if (filters.supplier !== null && (product.supplierName ?? "").trim() !== filters.supplier) return false;
    if (words.length === 0) return true;
    const text = haystack(product);
    return words.every((word) => text.includes(word));
  });
}

/** Sorted distinct trimmed values for the brand and supplier selects. */
export function distinctValues(products: readonly CatalogProduct[], pick: (product: CatalogProduct) => string | null): string[] {
  const values = new Set<string>();
  for (const product of products) {
    const value = pick(product)?.trim();
    if (value) values.add(value);
  }
  return [...values].sort((a, b) => a.localeCompare(b));
}

/** "challan-<bill or order number>.xlsx" with every other run of characters made one "_". */
export function challanFileName(order: Pick<WholesaleOrder, "orderNumber" | "shopSale">): string {
  const base = order.shopSale?.billNumber?.trim() || order.orderNumber;
  return `challan-${base.replace(/[^A-Za-z0-9_.-]+/g, "_")}.xlsx`;
}

/**
 * A category's label in the lines picker: the shop's own label for the key,
 * else the built-in label of the key, else the key. A "label" that only
 * repeats its key (what a list derived from the items answers) is no label.
 */
export function catalogCategoryLabel(key: string | null, labels: ReadonlyMap<string, string> = new Map()): string {
  if (!key) return ORDER_EDITOR_TEXTS.uncategorized;
  const given = labels.get(key);
  if (given !== undefined && given !== key) return given;
  return builtInCategoryLabel(key) ?? key;
}

/** A sub-category's label within its category, else the key. */
export function catalogSubcategoryLabel(categoryKey: string | null, key: string): string {
  return subcategoryLabel(categoryKey, key) ?? key;
}
