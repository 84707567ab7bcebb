// What the books status counts, kept current by each write instead of counted
// by walking the shop per request: the shop's records not posted to the books
// yet (bills with their pricing, synced purchases and expenses), what the
// books hold posted, and the returns without a credit note. A device reads the
// status after every sync run, so its cost must not grow with a year of bills.
//
// Bills and return receipts are followed as their arrays grow (a route that
// removes one replaces the array, which is counted afresh); a bill changed in
// place, a purchase or expense stored or withdrawn, a record posted and a
// credit note booked are told by the write that does it. An organisation's
// figures are counted once, at their first read; until then nothing is kept.
import type { FixtureData, StubReturnReceipt, StubSale } from "./fixture.js";
import { ledgerOf } from "./routes/books-ledger.js";

export const BOOKS_SOURCE_KINDS = ["sale", "purchase", "expense"] as const;
export type BooksSourceKind = (typeof BOOKS_SOURCE_KINDS)[number];
/** The synced record lists that are books sources, by their kind. */
export type SyncedSourceKind = "purchases" | "expenses";

const KIND_OF_LIST: Readonly<Record<SyncedSourceKind, BooksSourceKind>> = { purchases: "purchase", expenses: "expense" };

export interface BooksCounts {
  unposted: Record<BooksSourceKind, number>;
  posted: Record<BooksSourceKind, number>;
  returnsWithoutNote: number;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A completed bill that carries its pricing: what the books can post it from. */
export function saleIsBooksSource(sale: StubSale): boolean {
  return sale.status === "COMPLETED" && isRecord(sale.posted?.pricingJson);
}

export const sourceKey = (kind: BooksSourceKind, id: string) => `${kind}:${id}`;

function kindOfKey(key: string): BooksSourceKind | null {
  const kind = key.slice(0, key.indexOf(":"));
  return (BOOKS_SOURCE_KINDS as readonly string[]).includes(kind) ? (kind as BooksSourceKind) : null;
}

interface OrgTally {
  /** Keys ("sale:<id>") of the sources not posted yet, by kind. */
  unposted: Record<BooksSourceKind, Set<string>>;
  posted: Record<BooksSourceKind, number>;
  /** Ids of the return receipts without a credit note. */
  noteless: Set<string>;
}

/** Follows an array as it grows: the new tail only, unless the array was replaced or shortened. */
class ArrayTail<Row> {
  private array: readonly Row[] | null = null;
  private seen = 0;

  constructor(private readonly read: () => readonly Row[]) {}

  /** The rows appended since the last look, or null when the array was replaced (every row is then to be read again). */
  newRows(): readonly Row[] | null {
    const array = this.read();
    if (array !== this.array || array.length < this.seen) {
      this.array = array;
      this.seen = array.length;
      return null;
    }
    const rows = array.slice(this.seen);
    this.seen = array.length;
    return rows;
  }
}

export class BooksTally {
  private readonly orgs = new Map<string, OrgTally>();
  private readonly sales: ArrayTail<StubSale>;
  private readonly receipts: ArrayTail<StubReturnReceipt>;
  private salesById = new Map<string, StubSale>();
  /** Bills changed in place since the last look, by organisation. */
  private readonly editedSales = new Map<string, Set<string>>();

  constructor(private readonly data: FixtureData) {
    this.sales = new ArrayTail(() => data.sales);
    this.receipts = new ArrayTail(() => data.returnReceipts);
  }

  /**
   * The organisation's figures. `syncedIds` lists the ids of its synced
   * purchases or expenses; it is read only the first time.
   */
  countsOf(organizationId: string, syncedIds: (list: SyncedSourceKind) => Iterable<string>): BooksCounts {
    this.catchUp();
    const tally = this.orgs.get(organizationId) ?? this.countOrganization(organizationId, syncedIds);
    const edited = this.editedSales.get(organizationId);
    if (edited) {
      for (const id of edited) this.placeSale(organizationId, tally, id);
      this.editedSales.delete(organizationId);
    }
    const sizes = (sets: Record<BooksSourceKind, Set<string>>) =>
      Object.fromEntries(BOOKS_SOURCE_KINDS.map((kind) => [kind, sets[kind].size])) as Record<BooksSourceKind, number>;
    return { unposted: sizes(tally.unposted), posted: { ...tally.posted }, returnsWithoutNote: tally.noteless.size };
  }

  /** A stored bill changed in place (its status, its pricing). */
  saleEdited(organizationId: string, saleId: string): void {
    if (!this.orgs.has(organizationId)) return;
    let edited = this.editedSales.get(organizationId);
    if (!edited) this.editedSales.set(organizationId, (edited = new Set()));
    edited.add(saleId);
  }

  /** A synced purchase or expense stored (new or again). */
  recordStored(organizationId: string, list: SyncedSourceKind, id: string): void {
    const tally = this.orgs.get(organizationId);
    const kind = KIND_OF_LIST[list];
    const key = sourceKey(kind, id);
    if (tally && !ledgerOf(this.data, organizationId).postedSources.has(key)) tally.unposted[kind].add(key);
  }

  /** A synced purchase or expense withdrawn. */
  recordRemoved(organizationId: string, list: SyncedSourceKind, id: string): void {
    const kind = KIND_OF_LIST[list];
    this.orgs.get(organizationId)?.unposted[kind].delete(sourceKey(kind, id));
  }

  /** A source newly posted to the books (the key was not posted before). */
  sourcePosted(organizationId: string, key: string): void {
    const tally = this.orgs.get(organizationId);
    const kind = kindOfKey(key);
    if (!tally || kind === null) return;
    tally.unposted[kind].delete(key);
    tally.posted[kind] += 1;
  }

  /** A return's credit note booked. */
  creditNoteBooked(organizationId: string, receiptId: string): void {
    this.orgs.get(organizationId)?.noteless.delete(receiptId);
  }

  /** Brings every counted organisation up to the bills and receipts added (or removed) since the last look. */
  private catchUp(): void {
    const sales = this.sales.newRows();
    if (sales === null) {
      this.salesById = new Map(this.data.sales.map((sale) => [sale.id, sale]));
      for (const tally of this.orgs.values()) tally.unposted.sale.clear();
      for (const sale of this.data.sales) this.addSale(sale);
    } else {
      for (const sale of sales) {
        this.salesById.set(sale.id, sale);
        this.addSale(sale);
      }
    }
    const receipts = this.receipts.newRows();
    if (receipts === null) for (const tally of this.orgs.values()) tally.noteless.clear();
    for (const receipt of receipts ?? this.data.returnReceipts) this.addReceipt(receipt);
  }

  private addSale(sale: StubSale): void {
    const tally = this.orgs.get(sale.organizationId);
    if (tally) this.placeSale(sale.organizationId, tally, sale.id);
  }

  private placeSale(organizationId: string, tally: OrgTally, saleId: string): void {
    const sale = this.salesById.get(saleId);
    const key = sourceKey("sale", saleId);
    const counts = sale !== undefined && sale.organizationId === organizationId && saleIsBooksSource(sale);
    if (counts && !ledgerOf(this.data, organizationId).postedSources.has(key)) tally.unposted.sale.add(key);
    else tally.unposted.sale.delete(key);
  }

  private addReceipt(receipt: StubReturnReceipt): void {
    const tally = this.orgs.get(receipt.organizationId);
    if (tally && !ledgerOf(this.data, receipt.organizationId).creditNotes.has(receipt.id)) tally.noteless.add(receipt.id);
  }

  /** The organisation's figures counted whole, once. */
  private countOrganization(organizationId: string, syncedIds: (list: SyncedSourceKind) => Iterable<string>): OrgTally {
    const ledger = ledgerOf(this.data, organizationId);
    const tally: OrgTally = {
      unposted: { sale: new Set(), purchase: new Set(), expense: new Set() },
      posted: { sale: 0, purchase: 0, expense: 0 },
      noteless: new Set(),
    };
    this.orgs.set(organizationId, tally);
    for (const sale of this.data.sales) if (sale.organizationId === organizationId) this.placeSale(organizationId, tally, sale.id);
    for (const list of ["purchases", "expenses"] as const) for (const id of syncedIds(list)) this.recordStored(organizationId, list, id);
    for (const receipt of this.data.returnReceipts) if (receipt.organizationId === organizationId) this.addReceipt(receipt);
    for (const key of ledger.postedSources) {
      const kind = kindOfKey(key);
      if (kind !== null) tally.posted[kind] += 1;
    }
    return tally;
  }
}

// One tally per fixture data, which a reset replaces.
const tallies = new WeakMap<FixtureData, BooksTally>();

export function booksTallyOf(data: FixtureData): BooksTally {
  let tally = tallies.get(data);
  if (!tally) {
    tally = new BooksTally(data);
    tallies.set(data, tally);
  }
  return tally;
}
