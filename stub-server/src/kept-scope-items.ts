// An organisation's items of one branch (or of every branch), kept by id
// between requests and brought up to date by what changed: the items
// appended to the array since the last look and the organisation's log of
// items changed in place. What a read keeps of them (a ranking, a list of
// products) asks which items changed since its own last look, and builds
// again only those, instead of going through the catalogue per answer.
//
// A replaced or shortened array (a deletion, a seed), or a log that no longer
// holds the last look's position, reads every item again: a new generation,
// after which each reader builds itself afresh.
import { ChangeLog } from "./change-index.js";
import type { StubItem } from "./fixture.js";
import { keptFor, type KeptPerShop } from "./kept-per-shop.js";
import { itemEditsSince } from "./record-edits.js";
import type { StubState } from "./state.js";

export class ScopeItems {
  private array: readonly StubItem[] | null = null;
  private seen = 0;
  private logAt = 0;
  /** The scope's items by id, in the array's order. */
  readonly byId = new Map<string, StubItem>();
  /** Items appended, changed or gone since this generation began. */
  private changes = new ChangeLog();
  generation = 0;

  constructor(
    private readonly organizationId: string,
    private readonly branchId: string | null,
  ) {}

  inScope(item: StubItem): boolean {
    return item.organizationId === this.organizationId && (this.branchId === null || item.branchId === this.branchId);
  }

  /** Brings the items up to the array and the organisation's log of changes. */
  catchUp(state: StubState): void {
    const array = state.data.items;
    const edits = itemEditsSince(state, this.organizationId, this.logAt);
    this.logAt = edits.end;
    if (array !== this.array || array.length < this.seen || edits.ids === null) {
      this.array = array;
      this.byId.clear();
      for (const item of array) if (this.inScope(item)) this.byId.set(item.id, item);
      this.seen = array.length;
      this.changes = new ChangeLog();
      this.generation += 1;
      return;
    }
    for (; this.seen < array.length; this.seen += 1) {
      const item = array[this.seen] as StubItem;
      if (!this.inScope(item)) continue;
      this.byId.set(item.id, item);
      this.changes.note(item.id);
    }
    for (const id of edits.ids) {
      const item = this.byId.get(id);
      // Routes change an item's fields in place, never the organisation or branch it belongs to;
      // one that left the scope anyway is no longer counted.
      if (!item) continue;
      if (!this.inScope(item)) this.byId.delete(id);
      this.changes.note(id);
    }
  }

  /**
   * Ids of the items appended, changed or gone since a reader's last look (it
   * was at `position` of `generation`), and where it stands now; null ids when
   * the reader must build itself from every item.
   */
  changedSince(generation: number, position: number): { ids: string[] | null; end: number } {
    if (generation !== this.generation) return { ids: null, end: this.changes.end };
    return { ids: this.changes.since(position), end: this.changes.end };
  }
}

const scopes: KeptPerShop<ScopeItems> = new WeakMap();

/** An organisation's items of a branch (null: of every branch), brought up to date. */
export function scopeItemsOf(state: StubState, organizationId: string, branchId: string | null): ScopeItems {
  const scope = keptFor(scopes, state.data, `${organizationId}\u0000${branchId ?? ""}`, () => new ScopeItems(organizationId, branchId));
  scope.catchUp(state);
  return scope;
}
