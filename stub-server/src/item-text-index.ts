// Records of an array found by pieces of a text they carry, as a server's
// search index finds them: each record is listed under every two- and
// three-character piece of its (lower-case) text, so a search for words reads
// the records listed under the rarest piece of its words and checks only
// those, instead of every record.
//
// The index follows the array as the other indexes do: records appended are
// listed as they are met, and an array replaced by a filtered copy (a
// removal) is walked again for its positions, new records listed. A route
// that changes a record's text in place, or puts a new record in the place
// of an old one, says so with `noteChanged`. An answer is never wrong for a
// record listed under an old text: every candidate is checked against the
// record as it is now by the caller, and is handed over only while it is
// still in the array.

import type { FixtureData, StubItem } from "./fixture.js";

/** Pieces of this many characters are listed; a shorter word is looked up by itself. */
const PIECE_MIN = 2;
const PIECE_MAX = 3;

/** Stale listings (records listed again, or gone) past this share of the array, and the lists are built again. */
const REBUILD_SHARE = 4;
const REBUILD_MIN = 64;

/** The distinct pieces of `text` a record is listed under. */
function piecesOf(text: string): Set<string> {
  const pieces = new Set<string>();
  for (let length = PIECE_MIN; length <= PIECE_MAX; length += 1) {
    for (let start = 0; start + length <= text.length; start += 1) pieces.add(text.slice(start, start + length));
  }
  return pieces;
}

/** The pieces of a searched word that any text holding it must hold: the word itself when short, else its longest pieces. */
function piecesOfWord(word: string): string[] {
  if (word.length < PIECE_MIN) return [];
  if (word.length <= PIECE_MAX) return [word];
  const pieces: string[] = [];
  for (let start = 0; start + PIECE_MAX <= word.length; start += 1) pieces.push(word.slice(start, start + PIECE_MAX));
  return pieces;
}

/** Whether a searched word has pieces the index lists it under (a word of one character has none). */
export function canLookUpWord(word: string): boolean {
  return piecesOfWord(word).length > 0;
}

export class ArrayTextIndex<Row extends object> {
  private array: readonly Row[] | null = null;
  private indexed = 0;
  private positions = new Map<Row, number>();
  /** The text each record is listed under now. */
  private listedText = new Map<Row, string>();
  private lists = new Map<string, Row[]>();
  private stale = 0;
  /** Records the last `candidates` handed over, for tests: what a search read. */
  lastCandidates = 0;

  /** `textOf` gives the lower-case text a record is searched by. */
  constructor(
    private readonly read: () => readonly Row[],
    private readonly textOf: (row: Row) => string,
  ) {}

  /**
   * The records that may hold every word (lower case) of a search in their
   * text, in the array's order: those listed under the rarest piece of the
   * words. Null when no word is long enough to be looked up (one character):
   * the caller reads the array.
   */
  candidates(words: readonly string[]): Row[] | null {
    const array = this.catchUp();
    let rarest: Row[] | null = null;
    for (const word of words) {
      for (const piece of piecesOfWord(word)) {
        const listed = this.lists.get(piece) ?? [];
        if (rarest === null || listed.length < rarest.length) rarest = listed;
      }
    }
    if (rarest === null) {
      this.lastCandidates = array.length;
      return null;
    }
    const found = new Set<number>();
    for (const row of rarest) {
      const position = this.positions.get(row);
      if (position !== undefined && array[position] === row) found.add(position);
    }
    const ordered = [...found].sort((left, right) => left - right).map((position) => array[position] as Row);
    this.lastCandidates = ordered.length;
    return ordered;
  }

  /** Lists the array's records ahead of the first search, as a server's index is there from the writes that made it. */
  prepare(): void {
    this.catchUp();
  }

  /** A record's text changed in place, or the record took another's place in the array: it is listed under its text now. */
  noteChanged(row: Row): void {
    const array = this.catchUp();
    if (!this.positions.has(row) || array[this.positions.get(row) as number] !== row) {
      // A record put in another's place: found once, on this rare write path.
      const position = array.indexOf(row);
      if (position < 0) return;
      this.positions.set(row, position);
    }
    this.list(row);
  }

  /** Brings the index up to the array: the new tail only, unless the array was replaced or shortened. */
  private catchUp(): readonly Row[] {
    const array = this.read();
    if (array !== this.array || array.length < this.indexed) {
      const before = this.positions.size;
      this.array = array;
      this.positions = new Map();
      this.indexed = 0;
      for (; this.indexed < array.length; this.indexed += 1) {
        const row = array[this.indexed] as Row;
        this.positions.set(row, this.indexed);
        this.list(row);
      }
      this.stale += Math.max(0, before - this.positions.size);
    }
    for (; this.indexed < array.length; this.indexed += 1) {
      const row = array[this.indexed] as Row;
      this.positions.set(row, this.indexed);
      this.list(row);
    }
    if (this.stale > Math.max(REBUILD_MIN, array.length / REBUILD_SHARE)) this.rebuild(array);
    return array;
  }

  private list(row: Row): void {
    const text = this.textOf(row);
    const was = this.listedText.get(row);
    if (was === text) return;
    if (was !== undefined) this.stale += 1;
    this.listedText.set(row, text);
    for (const piece of piecesOf(text)) {
      const listed = this.lists.get(piece);
      if (listed) listed.push(row);
      else this.lists.set(piece, [row]);
    }
  }

  /** Lists every record of the array afresh, dropping listings of old texts and of records gone. */
  private rebuild(array: readonly Row[]): void {
    this.lists = new Map();
    this.listedText = new Map();
    this.stale = 0;
    for (const row of array) this.list(row);
  }
}

/**
 * Records of an array by a key they carry that does not change in place (a
 * product id), each key's records in the array's order. Records appended are
 * added to their key's list as they are met; an array replaced by a filtered
 * copy, or a record put in another's place (`noteReplaced`), and the lists are
 * built again on the next read.
 */
export class ArrayGroupIndex<Row extends object> {
  private array: readonly Row[] | null = null;
  private indexed = 0;
  private groups = new Map<string, Row[]>();

  constructor(
    private readonly read: () => readonly Row[],
    private readonly keyOf: (row: Row) => string,
  ) {}

  /** The records carrying `key`, in the array's order. */
  rowsOf(key: string): readonly Row[] {
    const array = this.read();
    if (array !== this.array || array.length < this.indexed) {
      this.array = array;
      this.groups = new Map();
      this.indexed = 0;
    }
    for (; this.indexed < array.length; this.indexed += 1) {
      const row = array[this.indexed] as Row;
      const rowKey = this.keyOf(row);
      const rows = this.groups.get(rowKey);
      if (rows) rows.push(row);
      else this.groups.set(rowKey, [row]);
    }
    return this.groups.get(key) ?? [];
  }

  /** A record took another's place in the array: the lists are built again. */
  noteReplaced(): void {
    this.array = null;
  }
}

// The items of each fixture data (a reset makes new ones) by their product's
// name, as the product picker searches it: the product name, else the item's.
const itemsByProductName = new WeakMap<FixtureData, ArrayTextIndex<StubItem>>();

/** The lower-case name the product picker searches an item by. */
function searchedNameOf(item: StubItem): string {
  const productName = (item as { productName?: unknown }).productName;
  const name = typeof productName === "string" && productName !== "" ? productName : item.name;
  return typeof name === "string" ? name.toLowerCase() : "";
}

export function itemNameIndexOf(data: FixtureData): ArrayTextIndex<StubItem> {
  let index = itemsByProductName.get(data);
  if (!index) {
    index = new ArrayTextIndex(() => data.items, searchedNameOf);
    itemsByProductName.set(data, index);
  }
  return index;
}

// And by their product (its id, else the item's own), as the picker lists a product's variants.
const itemsByProduct = new WeakMap<FixtureData, ArrayGroupIndex<StubItem>>();

/** The product an item is a variant of for the picker: its product id, or the item itself. */
export function pickerProductIdOf(item: StubItem): string {
  const productId = (item as { productId?: unknown }).productId;
  return typeof productId === "string" && productId !== "" ? productId : item.id;
}

export function itemProductIndexOf(data: FixtureData): ArrayGroupIndex<StubItem> {
  let index = itemsByProduct.get(data);
  if (!index) {
    index = new ArrayGroupIndex(() => data.items, pickerProductIdOf);
    itemsByProduct.set(data, index);
  }
  return index;
}

/** An item's product name changed in place: a picker search finds it by its name now. */
export function noteItemNameChanged(data: FixtureData, item: StubItem): void {
  itemsByProductName.get(data)?.noteChanged(item);
}

/** A seeded item took another's place (or was added): the picker's indexes find it as it is now. */
export function noteItemReplaced(data: FixtureData, item: StubItem): void {
  itemsByProductName.get(data)?.noteChanged(item);
  itemsByProduct.get(data)?.noteReplaced();
}
