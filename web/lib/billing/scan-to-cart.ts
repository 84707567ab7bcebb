// From a scanned code to a cart line: the screen's local barcode map, the
// server lookup, the name-search fallback, and a queue that keeps scans in the
// order they were made however the lookups answer.
import { roundToPaise } from "@/lib/money/money";
import { isBillBarcodeValue, stripStorePrefix } from "@/lib/printing/barcode-values";
import {
  type CartLine,
  type CartItemKind,
  CART_ITEM_KINDS,
  type NewCartLine,
  type StockInventory,
  addCartLine,
  stockRefusalForOneMore,
} from "@/lib/billing/cart";
import { looksLikeBarcode, normalizeScanCode } from "@/lib/billing/scan-codes";

/** An inventory item as the scan reads it. */
export interface ScanItem {
  id: string;
  name?: string | null;
  productName?: string | null;
  productId?: string | null;
  barcode?: string | null;
  barcodeAliases?: readonly unknown[] | null;
  sku?: string | null;
  size?: string | null;
  color?: string | null;
  variantLabel?: string | null;
  unit?: string | null;
  sellPaise?: unknown;
  quantity?: unknown;
  itemKind?: unknown;
  costPaise?: unknown;
}

export const SCAN_TEXTS = {
  noProduct: "No product for this barcode",
  // A server whose own text already says it is not repeated after it.
  noProductWithReason: (reason: string) =>
    reason.toLowerCase().startsWith("no product for this barcode") ? reason : `No product for this barcode: ${reason}`,
  inventoryOff: "Turn on Inventory in Manage Organization → Features.",
} as const;

function keyOf(code: unknown): string {
  return typeof code === "string" ? code.trim().toLowerCase() : "";
}

/**
 * The billing screen's codes: every known item under its barcode, under the
 * barcode without a store prefix, and under each alias (all lower case).
 * It also keeps the items by id, which is what the stock rules read.
 */
export class LocalBarcodeMap implements StockInventory {
  private readonly byCode = new Map<string, ScanItem>();
  private readonly byId = new Map<string, ScanItem>();

  constructor(items: Iterable<ScanItem> = []) {
    for (const item of items) this.remember(item);
  }

  remember(item: ScanItem): void {
    this.byId.set(item.id, item);
    const barcode = keyOf(item.barcode);
    if (barcode) {
      this.byCode.set(barcode, item);
      const stripped = keyOf(stripStorePrefix(item.barcode));
      if (stripped && stripped !== barcode) this.byCode.set(stripped, item);
    }
    for (const alias of item.barcodeAliases ?? []) {
      const key = keyOf(alias);
      if (key) this.byCode.set(key, item);
    }
  }

  find(code: string): ScanItem | undefined {
    return this.byCode.get(keyOf(code));
  }

  hasCode(code: string): boolean {
    return this.byCode.has(keyOf(code));
  }

  get(id: string): ScanItem | undefined {
    return this.byId.get(id);
  }

  get size(): number {
    return this.byId.size;
  }

  clear(): void {
    this.byCode.clear();
    this.byId.clear();
  }
}

function optionalText(value: string | null | undefined): string | undefined {
  const text = typeof value === "string" ? value.trim() : "";
  return text === "" ? undefined : text;
}

function numberOf(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value.replace(/,/g, ""));
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

export function scanItemName(item: ScanItem): string {
  return optionalText(item.productName) ?? optionalText(item.name) ?? item.id;
}

/** One unit of an item at its sell price, with its ids and details. */
export function scannedItemLine(item: ScanItem, qty = 1, staff?: { staffId?: string; staffName?: string }): NewCartLine {
  const kind = typeof item.itemKind === "string" && (CART_ITEM_KINDS as readonly string[]).includes(item.itemKind)
    ? (item.itemKind as CartItemKind)
    : undefined;
  const cost = numberOf(item.costPaise);
  const line: NewCartLine = {
    name: scanItemName(item),
    qty,
    priceRupees: roundToPaise((numberOf(item.sellPaise) ?? 0) / 100),
    inventoryItemId: item.id,
    productId: optionalText(item.productId),
    barcode: optionalText(item.barcode),
    sku: optionalText(item.sku),
    size: optionalText(item.size),
    color: optionalText(item.color),
    variantLabel: optionalText(item.variantLabel),
    unit: optionalText(item.unit),
    itemKind: kind,
    costPaisePerUnit: cost ?? undefined,
    staffId: staff?.staffId,
    staffName: staff?.staffName,
  };
  for (const key of Object.keys(line) as (keyof NewCartLine)[]) if (line[key] === undefined) delete line[key];
  return line;
}

export interface AddResult {
  lines: CartLine[];
  error: string | null;
}

/** One more unit of the item into the cart, unless its stock is used up. */
export function addScannedItem(
  cart: readonly CartLine[],
  item: ScanItem,
  inventory: StockInventory,
  staff?: { staffId?: string; staffName?: string },
): AddResult {
  const refusal = stockRefusalForOneMore({ id: item.id, name: scanItemName(item), unit: optionalText(item.unit) }, cart, inventory);
  if (refusal) return { lines: [...cart], error: refusal };
  return { lines: addCartLine(cart, scannedItemLine(item, 1, staff)), error: null };
}

/** Runs tasks one after another; a failed task does not stop the next. */
export class SerialQueue {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(task: () => Promise<T>): Promise<T> {
    const result = this.tail.then(task, task);
    this.tail = result.catch(() => undefined);
    return result;
  }
}

export type ScanOutcome =
  | { kind: "ignored" }
  | { kind: "refused"; message: string }
  | { kind: "added"; item: ScanItem }
  | { kind: "stock"; item: ScanItem; message: string }
  | { kind: "not-found"; message: string }
  | { kind: "name-search"; query: string }
  | { kind: "bill"; code: string };

/** Thrown by a lookup that failed (not a plain "no such code"), with the server's text. */
export class ScanLookupError extends Error {}

export interface ScanToCartDeps {
  /** The screen's codes as they are now (the screen replaces its map when its catalogue answers). */
  barcodeMap: () => LocalBarcodeMap;
  inventoryEnabled: () => boolean;
  /** The branch message when billing has no single branch, else null. */
  branchRefusal: () => string | null;
  /** The server's item for the code; null when it has none; throws ScanLookupError on failure. */
  lookup: (code: string) => Promise<ScanItem | null>;
  /** Adds one unit; returns the stock message when refused. */
  addItem: (item: ScanItem) => string | null;
  showMessage: (message: string) => void;
  openNameSearch: (query: string) => void;
  /** A printed bill's barcode came in: its return or exchange is opened with it. */
  openBill: (code: string) => void;
  /**
   * Puts the cursor back in the scan input, leaving its text alone: a scan's
   * text left the input as it was submitted, and scans queue up behind a slow
   * lookup, so what the input holds by then is the next code being typed,
   * which may well be the same code again.
   */
  refocusScanInput: () => void;
}

/**
 * The scan handler of the billing screen. Scans run strictly one after
 * another, so lines are added in the order scanned even when the server
 * answers lookups out of order. One handler serves a screen for its whole
 * life: a second queue beside the first would let a later scan overtake one
 * still being looked up.
 */
export function createScanToCart(deps: ScanToCartDeps): (text: string) => Promise<ScanOutcome> {
  const queue = new SerialQueue();

  async function handle(text: string): Promise<ScanOutcome> {
    const code = normalizeScanCode(text);
    if (code === "") return { kind: "ignored" };
    // Without stock there is nothing to find a code in: the cashier is told
    // where to turn it on rather than seeing the scan vanish.
    if (!deps.inventoryEnabled()) {
      deps.showMessage(SCAN_TEXTS.inventoryOff);
      return { kind: "refused", message: SCAN_TEXTS.inventoryOff };
    }
    const refusal = deps.branchRefusal();
    if (refusal) {
      deps.showMessage(refusal);
      return { kind: "refused", message: refusal };
    }
    const isBarcode = looksLikeBarcode(code);
    let item = deps.barcodeMap().find(code);
    // A bill's own barcode (scanned back from its receipt) is no product: it
    // opens that bill's return or exchange. A product whose code happens to
    // look like one is still found first.
    const bill = (): ScanOutcome => {
      deps.openBill(code);
      return { kind: "bill", code };
    };
    if (!item && (isBarcode || deps.barcodeMap().hasCode(code))) {
      try {
        item = (await deps.lookup(code)) ?? undefined;
      } catch (error) {
        if (isBillBarcodeValue(code)) return bill();
        const reason = error instanceof Error && error.message.trim() !== "" ? error.message.trim() : "";
        const message = reason ? SCAN_TEXTS.noProductWithReason(reason) : SCAN_TEXTS.noProduct;
        deps.showMessage(message);
        deps.refocusScanInput();
        return { kind: "not-found", message };
      }
    }
    if (!item) {
      if (isBillBarcodeValue(code)) return bill();
      if (isBarcode) {
        deps.showMessage(SCAN_TEXTS.noProduct);
        deps.refocusScanInput();
        return { kind: "not-found", message: SCAN_TEXTS.noProduct };
      }
      deps.openNameSearch(code);
      return { kind: "name-search", query: code };
    }
    deps.barcodeMap().remember(item);
    const stockMessage = deps.addItem(item);
    deps.refocusScanInput();
    if (stockMessage) {
      deps.showMessage(stockMessage);
      return { kind: "stock", item, message: stockMessage };
    }
    return { kind: "added", item };
  }

  return (text: string) => queue.run(() => handle(text));
}

/** The lookup path for a code, the code URL-encoded so that "&", "#", "/" or "?" stay part of it. */
export function barcodeLookupPath(code: string): string {
  return `/api/v1/shop/inventory/lookup?barcode=${encodeURIComponent(code)}`;
}
