// How wide the receipt's item table columns are. The layout has its own
// shares; a number column whose widest value (a four-digit price, say) does
// not fit its share at the paper's text columns takes what it needs from the
// item column, so a price never runs into the quantity beside it.

/** One text column kept clear between two number columns. */
const COLUMN_GAP = 1;
/** The item column keeps room for a few letters of a name, which wraps. */
const MIN_ITEM_COLUMNS = 3;

/** Display width of a cell in text columns (one per character). */
function textWidth(text: string): number {
  return [...text].length;
}

/**
 * Column widths in percent: `base` (item first, then the number columns) with
 * each number column widened to its widest cell at `textColumns` columns. The
 * item column gives up first the layout's unused share, then its own, down to
 * a few columns; beyond that the number columns share what is left.
 */
export function receiptColumnPercents(
  base: readonly number[],
  cells: readonly (readonly string[])[],
  textColumns: number,
): number[] {
  if (base.length < 2 || textColumns <= 0) return [...base];
  const perColumn = 100 / textColumns;
  const numbers = base.slice(1).map((share, index) => {
    const widest = Math.max(0, ...(cells[index + 1] ?? []).map(textWidth));
    return Math.max(share, (widest + COLUMN_GAP) * perColumn);
  });
  const widened = numbers.reduce((sum, share, index) => sum + share - (base[index + 1] ?? 0), 0);
  if (widened <= 0) return [...base];
  const slack = Math.max(0, 100 - base.reduce((sum, share) => sum + share, 0));
  const minItem = Math.min(base[0] ?? 0, MIN_ITEM_COLUMNS * perColumn);
  const item = Math.max(minItem, (base[0] ?? 0) - Math.max(0, widened - slack));
  const numberSum = numbers.reduce((sum, share) => sum + share, 0);
  const room = 100 - item;
  const scale = numberSum > room ? room / numberSum : 1;
  return [item, ...numbers.map((share) => share * scale)];
}
