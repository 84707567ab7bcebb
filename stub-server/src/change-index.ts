// What lets the sync routes answer a delta in proportion to what changed, as
// a server with indexes would, instead of walking the whole shop per request:
// an index of a record array by id that follows the array as it grows, a
// journal of change times that finds what changed at or after a time, and the
// ids in order, which a pull from nothing pages through.

/**
 * The position of each record of an array by id, kept as records are
 * appended. Routes append with `push` and remove by replacing the array with
 * a filtered copy, so a new array, or a shorter one, is indexed afresh, and a
 * longer one only for its new tail. A hit is checked against the array, so a
 * record moved in place is looked up afresh rather than answered wrongly.
 */
export class ArrayIdIndex<Row extends { id: string }> {
  private array: readonly Row[] | null = null;
  private positions = new Map<string, number>();
  private indexed = 0;

  /** `onAppended` hears each record the index meets for the first time in the array (again after the array is replaced). */
  constructor(
    private readonly read: () => readonly Row[],
    private readonly onAppended: (row: Row) => void = () => undefined,
  ) {}

  /** Brings the index up to the array: the new tail only, unless the array was replaced or shortened. */
  catchUp(): readonly Row[] {
    const array = this.read();
    if (array !== this.array || array.length < this.indexed) {
      this.array = array;
      this.positions = new Map();
      this.indexed = 0;
    }
    for (; this.indexed < array.length; this.indexed += 1) {
      const row = array[this.indexed];
      if (!row) continue;
      this.positions.set(row.id, this.indexed);
      this.onAppended(row);
    }
    return array;
  }

  /** The record's position in the array, or -1 when it is not there. */
  positionOf(id: string): number {
    const array = this.catchUp();
    const position = this.positions.get(id);
    if (position === undefined) return -1;
    if (array[position]?.id === id) return position;
    this.array = null;
    const again = this.catchUp();
    const found = this.positions.get(id);
    return found !== undefined && again[found]?.id === id ? found : -1;
  }

  get(id: string): Row | undefined {
    const position = this.positionOf(id);
    return position < 0 ? undefined : this.array?.[position];
  }
}

interface JournalEntry {
  at: number;
  id: string;
}

/**
 * When each record of a list last changed, and the records changed at or
 * after a time found without looking at the others: the entries stay ordered
 * by time (a change is nearly always the newest, so it is appended), and an
 * entry a later change made stale is skipped and, once many are, dropped.
 */
export class ChangeJournal {
  private readonly latest = new Map<string, number>();
  private entries: JournalEntry[] = [];

  changedAt(id: string): number | undefined {
    return this.latest.get(id);
  }

  /** The record changed at `at` (milliseconds); an earlier change of it no longer counts. */
  note(id: string, at: number): void {
    if (Number.isNaN(at)) {
      // Not a time: changed since no time, as a filter by time would find it.
      this.latest.delete(id);
      return;
    }
    if (this.latest.get(id) === at) return;
    this.latest.set(id, at);
    const entry = { at, id };
    const last = this.entries[this.entries.length - 1];
    if (!last || last.at <= at) this.entries.push(entry);
    else this.entries.splice(this.firstAtOrAfter(at + 1), 0, entry);
    if (this.entries.length > 2 * this.latest.size + 1024) {
      this.entries = this.entries.filter((candidate) => this.latest.get(candidate.id) === candidate.at);
    }
  }

  /** Ids of the records whose last change is at or after `since`. */
  since(since: number): string[] {
    // A record changed back to an earlier time has two current entries; it counts once.
    const ids = new Set<string>();
    for (let index = this.firstAtOrAfter(since); index < this.entries.length; index += 1) {
      const entry = this.entries[index];
      if (entry && this.latest.get(entry.id) === entry.at) ids.add(entry.id);
    }
    return [...ids];
  }

  private firstAtOrAfter(at: number): number {
    let low = 0;
    let high = this.entries.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if ((this.entries[middle]?.at ?? Number.POSITIVE_INFINITY) < at) low = middle + 1;
      else high = middle;
    }
    return low;
  }
}

/**
 * Records of an array found by a key they carry (a bill number, a device's
 * id for a bill), kept as records are appended, like `ArrayIdIndex`. A key
 * that changes in place is listed when the route says so (`noteChanged`); a
 * record found is checked by the caller's test, so one that no longer
 * carries the key is not answered.
 */
export class ArrayKeyIndex<Row> {
  private array: readonly Row[] | null = null;
  private byKey = new Map<string, Row[]>();
  private indexed = 0;

  constructor(
    private readonly read: () => readonly Row[],
    private readonly keysOf: (row: Row) => readonly string[],
  ) {}

  find(key: string, stillMatches: (row: Row) => boolean): Row | undefined {
    return this.listed(key).find(stillMatches);
  }

  /** Every record listed under `key` that still matches, each once. */
  findAll(key: string, stillMatches: (row: Row) => boolean): Row[] {
    return [...new Set(this.listed(key))].filter(stillMatches);
  }

  /** A record's keys changed in place: it is listed under those it carries now as well. */
  noteChanged(row: Row): void {
    for (const rowKey of this.keysOf(row)) {
      const rows = this.listed(rowKey);
      if (rows.includes(row)) continue;
      if (rows.length > 0) (rows as Row[]).push(row);
      else this.byKey.set(rowKey, [row]);
    }
  }

  /** The records listed under `key`, the index brought up to the array first. */
  private listed(key: string): readonly Row[] {
    const array = this.read();
    if (array !== this.array || array.length < this.indexed) {
      this.array = array;
      this.byKey = new Map();
      this.indexed = 0;
    }
    for (; this.indexed < array.length; this.indexed += 1) {
      const row = array[this.indexed];
      if (row === undefined) continue;
      for (const rowKey of this.keysOf(row)) {
        const rows = this.byKey.get(rowKey);
        if (rows) rows.push(row);
        else this.byKey.set(rowKey, [row]);
      }
    }
    return this.byKey.get(key) ?? [];
  }
}

/**
 * The ids of an array's records in id order, per organisation, kept as
 * records are appended (a replaced or shortened array is ordered afresh), so
 * that a page of records by id after a cursor is found without sorting the
 * whole array for every page.
 */
export class OrderedIdIndex<Row extends { id: string; organizationId: string }> {
  private array: readonly Row[] | null = null;
  private indexed = 0;
  private byOrg = new Map<string, string[]>();

  constructor(private readonly read: () => readonly Row[]) {}

  /** Ids of the organisation's records after `afterId` (from the first when null), in id order. */
  *idsAfter(organizationId: string, afterId: string | null): Generator<string> {
    this.catchUp();
    const ids = this.byOrg.get(organizationId) ?? [];
    for (let index = afterId === null ? 0 : firstAbove(ids, afterId); index < ids.length; index += 1) {
      const id = ids[index];
      if (id !== undefined) yield id;
    }
  }

  private catchUp(): void {
    const array = this.read();
    if (array !== this.array || array.length < this.indexed) {
      this.array = array;
      this.byOrg = new Map();
      for (const row of array) this.idsOf(row.organizationId).push(row.id);
      for (const ids of this.byOrg.values()) ids.sort(compareIds);
      this.indexed = array.length;
      return;
    }
    for (; this.indexed < array.length; this.indexed += 1) {
      const row = array[this.indexed];
      if (!row) continue;
      const ids = this.idsOf(row.organizationId);
      ids.splice(firstAbove(ids, row.id), 0, row.id);
    }
  }

  private idsOf(organizationId: string): string[] {
    let ids = this.byOrg.get(organizationId);
    if (!ids) this.byOrg.set(organizationId, (ids = []));
    return ids;
  }
}

function compareIds(left: string, right: string): number {
  return left < right ? -1 : left > right ? 1 : 0;
}

/** The position of the first id above `id` in ids sorted by `compareIds`. */
function firstAbove(ids: readonly string[], id: string): number {
  let low = 0;
  let high = ids.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if ((ids[middle] ?? "") <= id) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** Ids a change log holds before it forgets them all: a reader that far behind reads everything again. */
const CHANGE_LOG_MOST = 65_536;

/**
 * The ids of records as they change, in order, read from a position on: what
 * a kept answer needs to bring itself up to date by what changed since its
 * last read, without a clock (a test may move the stub's clock back). The log
 * holds a bounded number of ids; a reader whose position it no longer holds
 * is told so and reads everything again.
 */
export class ChangeLog {
  private ids: string[] = [];
  /** The position of `ids[0]`. */
  private start = 0;

  constructor(private readonly most = CHANGE_LOG_MOST) {}

  note(id: string): void {
    if (this.ids.length >= this.most) {
      this.start += this.ids.length;
      this.ids = [];
    }
    this.ids.push(id);
  }

  /** The position after the last id noted. */
  get end(): number {
    return this.start + this.ids.length;
  }

  /** Ids noted from `position` on (an id may repeat), or null when the log no longer holds them all. */
  since(position: number): string[] | null {
    if (position < this.start || position > this.end) return null;
    return this.ids.slice(position - this.start);
  }
}
