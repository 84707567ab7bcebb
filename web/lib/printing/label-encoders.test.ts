import { afterEach, describe, expect, it } from "vitest";

import { readTspl, readZpl, zplCode128Value, type ZplJob } from "@/tests/support/label-readers";
import { shopItem, wholesaleLabel } from "@/tests/support/label-samples";
import { setLabelDpi } from "@/lib/printing/label-dots";
import {
  buildLabelDocument,
  expandLabelCopies,
  FULL_LABEL_FIELDS_DEFAULT,
  labelBarcodeWidthDots,
  labelSafeText,
  type LabelDocument,
} from "@/lib/printing/label-document";
import {
  encodeTsplLabelBatch,
  encodeZplLabel,
  tsplLabelBatchString,
  tsplLabelString,
  tsplLabelText,
  tsplTestLabel,
  zplLabelBatchString,
  zplLabelString,
  zplLabelText,
  zplTestLabel,
} from "@/lib/printing/label-encoders";

afterEach(() => {
  setLabelDpi(203);
});

const GOLDENS = "./__goldens__/labels";

function barcodeOrigins(jobs: ZplJob[]): Array<[number, number]> {
  return jobs.flatMap((job) => job.fields.filter((field) => field.barcode).map((field) => [field.x ?? -1, field.y ?? -1] as [number, number]));
}

describe("the test label", () => {
  it("matches the hand-computed ZPL at 203 dpi: the bar shrinks from 88 to 72 dots to fit", () => {
    const lines = zplTestLabel("Sharma Stores").split("\n");
    expect(lines.slice(0, 4)).toEqual(["^XA", "^PW815", "^LL208", "^PQ1"]);
    expect(lines.slice(4, 8)).toEqual([
      "^FO10,8^FB380,1,0,C,0^A0N,16,16^FDSharma Stores^FS",
      "^FO10,28^FB380,1,0,C,0^A0N,16,16^FDTest Product^FS",
      "^FO10,48^FB380,1,0,C,0^A0N,22,22^FDRs.99^FS",
      "^FO10,72^FB380,1,0,C,0^A0N,16,16^FDCode: 8901030865121^FS",
    ]);
    expect(lines[8]).toBe("^FO105,104^BY2^BEN,72,Y,N^FD8901030865121^FS");
    expect(lines.at(-1)).toBe("^XZ");
  });

  it("frames the TSPL as one two-across job with the right half empty", () => {
    const text = tsplTestLabel("Sharma Stores");
    expect(text.split("\r\n").slice(0, 6)).toEqual([
      "SIZE 102 mm, 26 mm",
      "GAP 2 mm, 0 mm",
      "DIRECTION 1",
      "REFERENCE 0,0",
      "DENSITY 10",
      "CLS",
    ]);
    expect(text.endsWith("PRINT 1\r\n")).toBe(true);
    const [job] = readTspl(text);
    expect(job.barcodes).toEqual([{ x: 105, y: 104, type: "EAN13", height: 72, narrow: 2, wide: 6, value: "8901030865121" }]);
    expect(job.texts.every((t) => t.x < 400)).toBe(true);
  });

  it.each([
    [203, "^PW815", "^LL208", "SIZE 102 mm, 26 mm"],
    [300, "^PW1205", "^LL307", "SIZE 102 mm, 26 mm"],
    [600, "^PW2409", "^LL614", "SIZE 102 mm, 26 mm"],
  ])("sizes the paper in dots of the current density (%s dpi) and in millimetres for TSPL", (dpi, pw, ll, size) => {
    setLabelDpi(dpi);
    expect(zplTestLabel("Sharma Stores").split("\n").slice(1, 3)).toEqual([pw, ll]);
    expect(tsplTestLabel("Sharma Stores").split("\r\n")[0]).toBe(size);
  });

  it("matches its goldens", async () => {
    await expect(zplTestLabel("Sharma Stores")).toMatchFileSnapshot(`${GOLDENS}/test-label.zpl`);
    await expect(tsplTestLabel("Sharma Stores")).toMatchFileSnapshot(`${GOLDENS}/test-label.tspl`);
  });
});

describe("shop label documents", () => {
  it("builds the lines in print order, the name large and the MRP only on full labels", () => {
    const data = shopItem({ description: "  Slim fit  ", variantLabel: "Slim", sku: "SH-1", unit: "pcs", mrpLabel: "MRP ₹499" });
    data.fields = { ...FULL_LABEL_FIELDS_DEFAULT, showSku: true, showUnit: true };
    const full = buildLabelDocument({ data, size: "full", copies: 2 });
    expect(full.lines).toEqual([
      { kind: "text", text: "Sharma Stores", emphasis: "normal" },
      { kind: "text", text: "Cotton Shirt", emphasis: "large" },
      { kind: "text", text: "Slim fit", emphasis: "normal" },
      { kind: "text", text: "Size: XL", emphasis: "normal" },
      { kind: "text", text: "Color: Blue", emphasis: "normal" },
      { kind: "text", text: "Slim", emphasis: "normal" },
      { kind: "text", text: "SKU: SH-1", emphasis: "normal" },
      { kind: "text", text: "Unit: pcs", emphasis: "normal" },
      { kind: "text", text: "Rate   ₹450 /-", emphasis: "price" },
      { kind: "text", text: "MRP ₹499", emphasis: "normal" },
      { kind: "text", text: "Code: 8901030865121", emphasis: "normal" },
    ]);
    expect([full.widthMm, full.heightMm, full.copies]).toEqual([50, 82, 2]);
    const small = buildLabelDocument({ data, size: "small" });
    expect(small.lines.find((line) => line.text === "Cotton Shirt")?.emphasis).toBe("normal");
    expect(small.lines.some((line) => line.text.startsWith("MRP"))).toBe(false);
  });

  it.each([
    [0, 1],
    [3.6, 4],
    [9999, 500],
    [Number.NaN, 1],
  ])("clamps %s copies to %s", (copies, expected) => {
    expect(buildLabelDocument({ data: shopItem(), size: "small", copies }).copies).toBe(expected);
  });

  it("expands copies into one-copy documents, so expanding again changes nothing", () => {
    const documents = [
      buildLabelDocument({ data: shopItem(), size: "small", copies: 3 }),
      buildLabelDocument({ data: shopItem({ name: "Tie" }), size: "small", copies: 2 }),
    ];
    const once = expandLabelCopies(documents);
    expect(once.map((d) => [d.name, d.copies])).toEqual([
      ["Cotton Shirt", 1],
      ["Cotton Shirt", 1],
      ["Cotton Shirt", 1],
      ["Tie", 1],
      ["Tie", 1],
    ]);
    expect(expandLabelCopies(once)).toHaveLength(5);
    expect(documents[0].copies).toBe(3);
  });
});

describe("printer text of record fields", () => {
  it.each([
    ["₹ 99", 40, "Rs. 99"],
    ["M.R.P = ₹1,250/-\u00a0EACH", 40, "M.R.P = Rs.1,250/- EACH"],
    ["Café\tcrème", 40, "Cafe creme"],
    ["A very long product name that goes on and on", 20, "A very long produ..."],
  ])("labelSafeText(%j, %s) is %j", (text, max, expected) => {
    expect(labelSafeText(text, max)).toBe(expected);
  });

  it.each([
    ["a whole-rupee price", "Rate   ₹450 /-", "Rate Rs.450 /-"],
    ["a long price", "Rate ₹12,34,567.00 only", "Rate Rs.12,34,567.00 only"],
  ])("prints %s whole in both languages, in TSPL's large font when the price font cannot hold it", (_, priceLabel, price) => {
    const data = shopItem({ priceLabel });
    expect(zplLabelText("small", data)).toContain(`^FD${price}^FS`);
    const [job] = readTspl(tsplLabelText("small", data));
    expect(job.texts.find((t) => t.text === price)?.font).toBe("3");
    expect(job.texts.some((t) => t.font === "4")).toBe(false);
  });

  it("keeps a short price in TSPL's price font", () => {
    const [job] = readTspl(tsplLabelText("small", shopItem({ priceLabel: "₹ 99" })));
    expect(job.texts.find((t) => t.font === "4")?.text).toBe("Rs. 99");
  });

  it.each([
    ["EAN-13", "8901030865121", 190],
    ["a wrong check digit prints as Code 128", "8901030865123", (11 * 15 + 13) * 2],
    ["Code 128", "ABC-123", (11 * 9 + 13) * 2],
  ])("labelBarcodeWidthDots: %s", (_, code, width) => {
    expect(labelBarcodeWidthDots(code, 2)).toBe(width);
  });

  it("keeps hostile name and code inside their fields, exact, in both languages", async () => {
    const hostile = 'Tea ^XA~JR "Gold"';
    const code = 'AB^XA~JR"7>_';
    const document = buildLabelDocument({ data: shopItem({ name: hostile, barcode: code, priceLabel: null }), size: "small" });

    const zpl = zplLabelString(document);
    expect(zpl).not.toContain("~");
    const zplJobs = readZpl(zpl);
    expect(zplJobs).toHaveLength(1);
    const fields = zplJobs[0].fields;
    expect(fields.map((f) => f.data)).toContain(hostile);
    expect(fields.map((f) => f.data)).toContain(`Code: ${code}`);
    const barcode = fields.find((f) => f.barcode === "CODE128");
    expect(zplCode128Value(barcode?.data ?? "")).toBe(code);

    const tspl = tsplLabelString(document);
    const [job] = readTspl(tspl);
    expect(job.texts.map((t) => t.text)).toContain(hostile);
    expect(job.barcodes.map((b) => b.value)).toEqual([code]);

    await expect(zpl).toMatchFileSnapshot(`${GOLDENS}/hostile-text.zpl`);
    await expect(tspl).toMatchFileSnapshot(`${GOLDENS}/hostile-text.tspl`);
  });

  it("refuses a TSPL barcode it could only send as raw bytes outside printable ASCII", () => {
    const document = buildLabelDocument({ data: shopItem({ barcode: "SHIRT-\u20b9500", priceLabel: null }), size: "small" });
    expect(() => tsplLabelString(document)).toThrow('The barcode "SHIRT-₹500" has characters a label printer cannot print');
    // ZPL has its own escape: the same value travels hex-escaped, never raw.
    expect(zplLabelString(document)).not.toMatch(/[^\x0a\x0d\x20-\x7e]/);
  });
});

describe("pair framing", () => {
  it("prints 3 copies as two jobs: two labels, then one with the right half empty", async () => {
    // Six lines end at 132 dots: the bar stays at its 7 mm minimum and the gap shrinks to 0.5 mm.
    const document = buildLabelDocument({ data: shopItem(), size: "small", copies: 3 });
    const zpl = readZpl(zplLabelString(document));
    expect(zpl.map((job) => job.setup)).toEqual([
      ["PW815", "LL208", "PQ1"],
      ["PW815", "LL208", "PQ1"],
    ]);
    // The right label starts 52 mm (416 dots) in.
    expect(barcodeOrigins(zpl)).toEqual([
      [105, 136],
      [521, 136],
      [105, 136],
    ]);
    const tspl = readTspl(tsplLabelString(document));
    expect(tspl.map((job) => job.barcodes.length)).toEqual([2, 1]);
    await expect(zplLabelString(document)).toMatchFileSnapshot(`${GOLDENS}/three-copies-pair.zpl`);
    await expect(tsplLabelString(document)).toMatchFileSnapshot(`${GOLDENS}/three-copies-pair.tspl`);
  });

  it("keeps a full 50 x 82 label in pairs but puts a 100 x 50 label on the die without a stock id", () => {
    const full = buildLabelDocument({ data: shopItem(), size: "full" });
    expect(zplLabelString(full).split("\n").slice(0, 4)).toEqual(["^XA", "^PW815", "^LL655", "^PQ1"]);
    expect(tsplLabelString(full).startsWith("SIZE 102 mm, 82 mm\r\n")).toBe(true);
    const wide = { ...full, widthMm: 100, heightMm: 50 };
    expect(zplLabelString(wide).split("\n").slice(0, 6)).toEqual(["^XA", "^JMA", "^PW799", "^LL400", "^LS0", "^PQ1"]);
    expect(tsplLabelString(wide).startsWith("SIZE 100 mm, 50 mm\r\n")).toBe(true);
  });

  it("places the fields on a full label the same way in both languages", () => {
    const full = buildLabelDocument({ data: shopItem({ description: "Slim fit" }), size: "full", copies: 2 });
    const zpl = readZpl(zplLabelString(full));
    const tspl = readTspl(tsplLabelString(full));
    expect(tspl.flatMap((job) => job.barcodes.map((b) => [b.x, b.y]))).toEqual(barcodeOrigins(zpl));
    expect(tspl[0].texts.map((t) => t.y)).toEqual(zpl[0].fields.filter((f) => !f.barcode).map((f) => f.y));
  });
});

describe("stock framing", () => {
  const three = ["Shirt", "Tie", "Belt"].map((name) => buildLabelDocument({ data: shopItem({ name }), size: "small" }));

  it("prints three labels on the 2-up roll as two rows with side both, the third repeated on the right", async () => {
    const options = { paperStockId: "roll_100x25_2up", side: "both" } as const;
    const zpl = zplLabelBatchString(three, options);
    const jobs = readZpl(zpl);
    expect(jobs.map((job) => job.setup)).toEqual([
      ["JMA", "PW799", "LL200", "LS0", "PQ1"],
      ["JMA", "PW799", "LL200", "LS0", "PQ1"],
    ]);
    const names = jobs.map((job) => job.fields.map((f) => f.data).filter((d) => ["Shirt", "Tie", "Belt"].includes(d ?? "")));
    expect(names).toEqual([
      ["Shirt", "Tie"],
      ["Belt", "Belt"],
    ]);
    // Right column: 50 mm in (400 dots).
    expect(barcodeOrigins(jobs)).toEqual([
      [105, 136],
      [505, 136],
      [105, 136],
      [505, 136],
    ]);
    const tspl = tsplLabelBatchString(three, options);
    expect(readTspl(tspl).map((job) => [job.widthMm, job.heightMm, job.barcodes.map((b) => [b.x, b.y])])).toEqual(
      readZpl(zpl).map(() => [100, 25, expect.any(Array)]),
    );
    expect(readTspl(tspl).flatMap((job) => job.barcodes.map((b) => [b.x, b.y]))).toEqual(barcodeOrigins(jobs));
    await expect(zpl).toMatchFileSnapshot(`${GOLDENS}/roll-2up-both.zpl`);
    await expect(tspl).toMatchFileSnapshot(`${GOLDENS}/roll-2up-both.tspl`);
  });

  it("prints each label alone in its column with side left or right", async () => {
    const left = zplLabelBatchString(three, { paperStockId: "roll_100x25_2up", side: "left" });
    expect(barcodeOrigins(readZpl(left))).toEqual([
      [105, 136],
      [105, 136],
      [105, 136],
    ]);
    const right = readTspl(tsplLabelBatchString(three, { paperStockId: "roll_100x25_2up", side: "right" }));
    expect(right.flatMap((job) => job.barcodes.map((b) => b.x))).toEqual([505, 505, 505]);
    await expect(left).toMatchFileSnapshot(`${GOLDENS}/roll-2up-left.zpl`);
    await expect(tsplLabelBatchString(three, { paperStockId: "roll_100x25_2up", side: "left" })).toMatchFileSnapshot(
      `${GOLDENS}/roll-2up-left.tspl`,
    );
  });

  it("centres a plain label on a one-column die and takes an unknown stock as the default", () => {
    const [job] = readZpl(zplLabelString(three[0], { paperStockId: "no_such_stock", side: "right" }));
    expect(job.setup).toEqual(["JMA", "PW799", "LL400", "LS0", "PQ1"]);
    // (100 - 50 x 1.9231) / 2 mm = 1.92 mm = 15 dots in; the label itself is not scaled.
    expect(barcodeOrigins([job])).toEqual([[120, 136]]);
  });

  it("counts copies of a batch once", () => {
    const batch = [buildLabelDocument({ data: shopItem(), size: "small", copies: 3 }), three[1]];
    const jobs = readTspl(new TextDecoder().decode(encodeTsplLabelBatch(batch, { paperStockId: "roll_100x25_2up", side: "left" })));
    expect(jobs).toHaveLength(4);
  });
});

describe("wholesale split labels", () => {
  const cases = [
    ["split", "die_100x50_1up"],
    ["strip", "strip_48x14_2up"],
    ["qty_barcode_full", "strip_48x14_2up"],
  ] as const;

  it.each(cases)("%s on %s matches its goldens, fields inside their jobs", async (layout, paperStockId) => {
    const documents = [wholesaleLabel(layout), wholesaleLabel(layout, { barcode: "BR2041-11" })];
    const zpl = zplLabelBatchString(documents, { paperStockId });
    const tspl = tsplLabelBatchString(documents, { paperStockId });
    const zplJobs = readZpl(zpl);
    const tsplJobs = readTspl(tspl);
    expect(tsplJobs).toHaveLength(zplJobs.length);
    expect(tsplJobs.every((job) => job.texts.length > 0 && job.barcodes.length > 0)).toBe(true);
    await expect(zpl).toMatchFileSnapshot(`${GOLDENS}/split-${layout}.zpl`);
    await expect(tspl).toMatchFileSnapshot(`${GOLDENS}/split-${layout}.tspl`);
  });

  it("spells the rupee and the no-break space of the M.R.P line as plain text in both languages", () => {
    const document = wholesaleLabel("split");
    const zpl = readZpl(zplLabelString(document));
    const tspl = readTspl(tsplLabelString(document));
    expect(zpl[0].fields.map((f) => f.data)).toContain("M.R.P = Rs.1,250/- EACH");
    expect(tspl[0].texts.map((t) => t.text)).toContain("M.R.P = Rs.1,250/- EACH");
    expect(zplLabelString(document)).toMatch(/^[\x20-\x7e\n]*$/);
    expect(tsplLabelString(document)).toMatch(/^[\x20-\x7e\r\n]*$/);
  });

  it("prints the grid's EAN-13 in ZPL and Code 128 in TSPL, scaled to fit the die", () => {
    const document = wholesaleLabel("split");
    const [zpl] = readZpl(zplLabelString(document));
    const barcode = zpl.fields.find((f) => f.barcode);
    expect(barcode?.barcode).toBe("EAN13");
    expect(barcode?.commands).toContain("BY3");
    const [tspl] = readTspl(tsplLabelString(document));
    expect(tspl.barcodes.map((b) => [b.type, b.narrow, b.wide, b.height])).toEqual([["128", 2, 4, 104]]);
  });

  it("moves the right column's fields by the die and the gap, with printable minimums", () => {
    const document = wholesaleLabel("qty_barcode_full");
    const [job] = readZpl(zplLabelBatchString([document], { paperStockId: "strip_48x14_2up", side: "both" }));
    const [left, right] = job.fields.filter((f) => f.barcode);
    // 48 + 2 mm = 400 dots; a 6.5 mm bar (52 dots) is raised to 8 mm (64 dots) on the right.
    expect(right.x).toBe((left.x ?? 0) + 400);
    expect(left.commands.find((c) => c.startsWith("BC"))).toBe("BCN,52,N,N,N");
    expect(right.commands.find((c) => c.startsWith("BC"))).toBe("BCN,64,N,N,N");
    const [tspl] = readTspl(tsplLabelBatchString([document], { paperStockId: "strip_48x14_2up" }));
    expect(tspl.barcodes.map((b) => [b.x, b.height, b.narrow, b.wide])).toEqual([
      [32, 52, 2, 4],
      [432, 64, 2, 4],
    ]);
  });

  it("produces no output without its wholesale text", () => {
    const document = wholesaleLabel("split", { wholesaleTarnwick: null });
    expect(zplLabelString(document)).toBe("");
    expect(tsplLabelString(document)).toBe("");
    expect(encodeZplLabel(document)).toHaveLength(0);
  });
});
