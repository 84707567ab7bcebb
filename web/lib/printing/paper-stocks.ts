// The label paper the shop loads: a feed (the paper) holds one or two dies
// (the stickers), side by side with an optional gap between them.

export interface PaperStock {
  id: string;
  label: string;
  shortLabel: string;
  paperWidthMm: number;
  paperHeightMm: number;
  dieWidthMm: number;
  dieHeightMm: number;
  columns: 1 | 2;
  gapMm: number;
  hint: string;
}

export const DEFAULT_PAPER_STOCK_ID = "die_100x50_1up";

export const PAPER_STOCK_LIST: readonly PaperStock[] = [
  {
    id: "roll_100x25_2up",
    label: "100 × 25 mm roll · two 50 × 25 mm stickers",
    shortLabel: "100×25 · 2-up",
    paperWidthMm: 100,
    paperHeightMm: 25,
    dieWidthMm: 50,
    dieHeightMm: 25,
    columns: 2,
    gapMm: 0,
    hint: "One feed is 100 mm wide. The cut is in the middle: left sticker and right sticker.",
  },
  {
    id: "die_100x50_1up",
    label: "100 × 50 mm · one sticker per feed",
    shortLabel: "100×50 · 1-up",
    paperWidthMm: 100,
    paperHeightMm: 50,
    dieWidthMm: 100,
    dieHeightMm: 50,
    columns: 1,
    gapMm: 0,
    hint: "Full carton sticker — one design fills the whole page.",
  },
  {
    id: "strip_48x14_2up",
    label: "48 × 14 mm strip · two across (~98 mm row)",
    shortLabel: "48×14 · 2-up",
    paperWidthMm: 98,
    paperHeightMm: 14,
    dieWidthMm: 48,
    dieHeightMm: 14,
    columns: 2,
    gapMm: 2,
    hint: "Narrow strip stock with a 2 mm gap between stickers.",
  },
];

export const PAPER_STOCKS: Readonly<Record<string, PaperStock>> = Object.fromEntries(
  PAPER_STOCK_LIST.map((stock) => [stock.id, stock]),
);

/** A missing or unknown id means the default stock. */
export function paperStockById(id: string | null | undefined): PaperStock {
  return (id && Object.hasOwn(PAPER_STOCKS, id) ? PAPER_STOCKS[id] : undefined) ?? PAPER_STOCKS[DEFAULT_PAPER_STOCK_ID];
}

/** How much a label must shrink (or may grow) to fit the die, to 4 decimals. */
export function paperStockScale(labelW: number, labelH: number, dieW: number, dieH: number): number {
  if (!(labelW > 0) || !(labelH > 0) || !(dieW > 0) || !(dieH > 0)) return 1;
  return Math.round(Math.min(dieW / labelW, dieH / labelH) * 10000) / 10000;
}

/** The gap between the two columns of a plain two-across roll. */
export const LABEL_COLUMN_GAP_MM = 2;

export function labelColumnsForWidth(widthMm: number): 1 | 2 {
  return widthMm >= 70 ? 1 : 2;
}

export function labelPaperWidthMm(labelWidthMm: number): number {
  return 2 * labelWidthMm + LABEL_COLUMN_GAP_MM;
}
