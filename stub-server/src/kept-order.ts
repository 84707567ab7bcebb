// Rows kept in a list's order between requests, as a server's ordered index
// keeps them: a row that changes is taken out and put back in its place (a
// search and a move), so the first rows of the list are read without sorting
// every row for each answer. Rows are not changed in place: a changed row is
// a new row, put in after the old one is taken out, so that the old one is
// found where its own fields placed it.

export class KeptOrder<Row> {
  private sorted: Row[] = [];

  /** `compare` must be a total order of the rows (ties broken by an id). */
  constructor(private readonly compare: (left: Row, right: Row) => number) {}

  /** Every row of the list, in order. */
  get rows(): readonly Row[] {
    return this.sorted;
  }

  /** Orders `rows` afresh as the whole list. */
  reset(rows: Row[]): void {
    this.sorted = rows.sort(this.compare);
  }

  put(row: Row): void {
    this.sorted.splice(this.placeOf(row), 0, row);
  }

  remove(row: Row): void {
    const at = this.positionOf(row);
    if (at >= 0) this.sorted.splice(at, 1);
  }

  /** Where `row` stands in the list, or -1 when it is not there. */
  positionOf(row: Row): number {
    const at = this.placeOf(row);
    if (this.sorted[at] === row) return at;
    // A row equal in order to another (no id to tell them apart) is looked for in full.
    return this.sorted.indexOf(row);
  }

  /** The first position whose row does not come before `row`. */
  private placeOf(row: Row): number {
    let low = 0;
    let high = this.sorted.length;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (this.compare(this.sorted[middle] as Row, row) < 0) low = middle + 1;
      else high = middle;
    }
    return low;
  }
}
