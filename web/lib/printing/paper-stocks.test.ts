import { describe, expect, it } from "vitest";

import {
  DEFAULT_PAPER_STOCK_ID,
  labelColumnsForWidth,
  labelPaperWidthMm,
  paperStockById,
  paperStockScale,
} from "@/lib/printing/paper-stocks";

describe("paper stocks", () => {
  it.each([[undefined], [null], [""], ["die_200x100"], ["__proto__"], ["toString"]])("takes %j as the default stock", (id) => {
    expect(paperStockById(id as string | null | undefined).id).toBe(DEFAULT_PAPER_STOCK_ID);
  });

  it("finds the strip stock with its gap", () => {
    expect(paperStockById("strip_48x14_2up")).toMatchObject({ paperWidthMm: 98, dieWidthMm: 48, columns: 2, gapMm: 2 });
  });

  it.each([
    [48, 14, 50, 25, 1.0417],
    [100, 50, 100, 50, 1],
    [60, 40, 100, 50, 1.25],
    [100, 50, 48, 14, 0.28],
    [0, 50, 100, 50, 1],
  ])("scales a %s x %s label onto a %s x %s die by %s", (w, h, dieW, dieH, scale) => {
    expect(paperStockScale(w, h, dieW, dieH)).toBe(scale);
  });

  it.each([
    [50, 2, 102],
    [69.9, 2, 141.8],
    [70, 1, 142],
  ])("a %s mm label prints %s across on a %s mm plain roll", (width, columns, paper) => {
    expect(labelColumnsForWidth(width)).toBe(columns);
    expect(labelPaperWidthMm(width)).toBeCloseTo(paper, 9);
  });
});
