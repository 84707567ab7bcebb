// What the bill history's lists find bills by without walking a year of
// them: the stored bills by id, and by what a list's search reads, their
// customer and who made them.
import { ArrayIdIndex, ArrayKeyIndex } from "../change-index.js";
import type { FixtureData, StubSale } from "../fixture.js";
import { ArrayTextIndex, canLookUpWord } from "../item-text-index.js";
import { keptFor, type KeptPerShop } from "../kept-per-shop.js";
import { saleEditsSince } from "../record-edits.js";
import type { StubState } from "../state.js";
import { billNumbersOf, isReceiptBarcode } from "./sales-store.js";

// The stored bills by id (one index per fixture data, which a reset replaces):
// a bill's page reads one bill, not the shop's year of them.
const salesById = new WeakMap<FixtureData, ArrayIdIndex<StubSale>>();

export function storedSale(state: StubState, id: string): StubSale | undefined {
  const data = state.data;
  let index = salesById.get(data);
  if (!index) {
    index = new ArrayIdIndex(() => data.sales);
    salesById.set(data, index);
  }
  return index.get(id);
}

// The bills found by what the list's search reads (their numbers, customer
// names and phones), by their customer and by who made them, as a server's
// indexes find them: a search reads the bills listed under the rarest piece
// of what was typed (a receipt's barcode the bills of its number), a
// customer's list that customer's bills and a cashier's list their own,
// instead of every bill of the year. The bills changed in place are listed
// again from the organisation's log of bill edits; each bill found is checked
// against the bill as it is now.
class BillSearchIndex {
  private readonly texts: ArrayTextIndex<StubSale>;
  private readonly barcodes: ArrayKeyIndex<StubSale>;
  private readonly customers: ArrayKeyIndex<StubSale>;
  private readonly makers: ArrayKeyIndex<StubSale>;
  /** Each organisation's position in its log of bill edits. */
  private readonly editsAt = new Map<string, number>();

  constructor(private readonly state: StubState) {
    const data = state.data;
    this.texts = new ArrayTextIndex(() => data.sales, searchedTextOf);
    this.barcodes = new ArrayKeyIndex(() => data.sales, barcodeKeysOf);
    this.customers = new ArrayKeyIndex(() => data.sales, (sale) => (sale.customerId ? [sale.customerId] : []));
    this.makers = new ArrayKeyIndex(() => data.sales, (sale) => (sale.createdByUserId ? [sale.createdByUserId] : []));
  }

  /**
   * The bills that may be listed for a search `wanted` (trimmed, lower case),
   * a customer and the bills one user made, each once, from the index that
   * finds the fewest; null when none of them can be looked up (no customer,
   * no user, a search of one character), and the caller walks the bills.
   */
  candidates(organizationId: string, asked: { wanted: string; customerId: string | null; madeBy: string | null }): StubSale[] | null {
    this.catchUpEdits(organizationId);
    const found: StubSale[][] = [];
    if (canLookUpWord(asked.wanted)) found.push(this.searched(asked.wanted));
    if (asked.customerId) found.push(this.customers.findAll(asked.customerId, () => true));
    if (asked.madeBy) found.push(this.makers.findAll(asked.madeBy, () => true));
    return found.reduce<StubSale[] | null>((fewest, bills) => (fewest === null || bills.length < fewest.length ? bills : fewest), null);
  }

  /** Lists the stored bills ahead of the first list, as a server's indexes are there from the writes that made the shop. */
  prepare(organizationId: string): void {
    this.catchUpEdits(organizationId);
    this.texts.prepare();
    for (const index of [this.barcodes, this.customers, this.makers]) index.find("", () => false);
  }

  private searched(wanted: string): StubSale[] {
    const found = this.texts.candidates([wanted]) ?? [];
    if (!isReceiptBarcode(wanted)) return found;
    const printed = this.barcodes.findAll(barcodeKey(wanted[0] === "0" ? "RETAIL" : "TAX", wanted.slice(2)), () => true);
    return [...new Set([...found, ...printed])];
  }

  private catchUpEdits(organizationId: string): void {
    const edits = saleEditsSince(this.state, organizationId, this.editsAt.get(organizationId) ?? 0);
    this.editsAt.set(organizationId, edits.end);
    // A log that no longer holds the edits since the last search: every bill is listed again.
    const ids = edits.ids ?? this.state.data.sales.filter((sale) => sale.organizationId === organizationId).map((sale) => sale.id);
    for (const id of new Set(ids)) {
      const sale = storedSale(this.state, id);
      if (!sale) continue;
      this.texts.noteChanged(sale);
      this.customers.noteChanged(sale);
      this.makers.noteChanged(sale);
    }
  }
}

/** What a bill is searched by, lower case: every number it was printed with, its customer's name and phone. */
function searchedTextOf(sale: StubSale): string {
  return [...billNumbersOf(sale), sale.customerName ?? "", sale.customerPhone ?? ""].join("\n").toLowerCase();
}

const barcodeKey = (kind: StubSale["invoiceKind"], digits: string) => `${kind}\n${digits}`;

/** The receipt barcodes' keys a bill is found by: its kind and the last 10 digits, zero-padded, of each of its numbers. */
function barcodeKeysOf(sale: StubSale): string[] {
  return billNumbersOf(sale).flatMap((number) => {
    const digits = number.replace(/\D/g, "");
    return digits === "" ? [] : [barcodeKey(sale.invoiceKind, digits.slice(-10).padStart(10, "0"))];
  });
}

const billSearches: KeptPerShop<BillSearchIndex> = new WeakMap();

export function billSearchOf(state: StubState): BillSearchIndex {
  return keptFor(billSearches, state.data, "", () => new BillSearchIndex(state));
}

/** Lists a seeded shop's bills for the history's search ahead of the first search, as a server's index is there. */
export function prepareBillSearch(state: StubState, organizationId: string): void {
  billSearchOf(state).prepare(organizationId);
}
