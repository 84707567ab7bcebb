import { describe, expect, it } from "vitest";

import type { BundleLabelLines } from "@/lib/printing/bundle-label-lines";
import type { LabelBatchPrintJob, LabelPrintJob, PrintResult } from "@/lib/printing/print-job";
import { zplLabelBatchString } from "@/lib/printing/label-encoders";
import { WHOLESALE_LABEL_FIELD_DEFAULTS, type WholesaleLabelFieldToggles } from "@/lib/printing/wholesale-label-settings";

import { buildCartonLabelDoc, chooseCartonLabelStock, printBundleLabels, type BundleLabelFields } from "./bundle-label-print";

const FIELDS: BundleLabelFields = {
  inventoryItemId: "item-1",
  productName: "Brake Pad ^XZ Front",
  partNumber: "BPS-100",
  genericBarcode: "BPS-100-10",
  mrpPaise: 19_900,
  qtyPcs: 10,
  packMonthLabel: "DEC 2026",
  packMonthMmYyyy: "12/2026",
  productTitleLines: ["BRAKE PAD ^XZ", "FRONT"],
  packerCode: "PK1",
  hsnSac: "8708",
};

const ENGINE_OFF = { wholesale: { labelTemplates: { useLabelTemplateEngine: false } } };
const BRANDING = { shopName: "Test Traders", brandName: null, logoUrl: null };

function lines(over: Partial<BundleLabelLines>): BundleLabelLines {
  return { partNumber: "", leftLines: [], mrpMain: null, mrpSub: null, qtyLine: "", packMonthLine: "", packByLine: null, supplierLine: null, hsnLine: null, ...over };
}

const toggles = (over: Partial<WholesaleLabelFieldToggles> = {}): WholesaleLabelFieldToggles => ({ ...WHOLESALE_LABEL_FIELD_DEFAULTS, ...over });

describe("the label stock a bundle needs", () => {
  it.each([
    ["part and product lines", lines({ partNumber: "BP", leftLines: ["BRAKE"] }), "auto", toggles(), ["carton", 100, 50, "split"]],
    ["nothing at all", lines({}), "auto", toggles(), ["strip", 48, 14, "strip"]],
    ["nothing but a company line", lines({ companyLine: "Test Traders" }), "auto", toggles(), ["strip", 48, 17, "strip"]],
    ["only the quantity", lines({ qtyLine: "QTY : 10 PCS" }), "auto", toggles(), ["strip", 48, 14, "qty_barcode_full"]],
    ["quantity hidden", lines({ qtyLine: "QTY : 10 PCS", packByLine: "PK1" }), "auto", toggles({ showQty: false }), ["strip", 48, 14, "strip"]],
    ["price without part", lines({ mrpMain: "M.R.P = ₹1/-" }), "auto", toggles(), ["carton", 100, 50, "split"]],
    ["pack month without part", lines({ packMonthLine: "PKG. MONTH : 12/2026" }), "auto", toggles(), ["carton", 100, 50, "split"]],
    ["forced carton", lines({}), "carton", toggles(), ["carton", 100, 50, "split"]],
    ["forced strip", lines({ partNumber: "BP", qtyLine: "QTY : 1 PC" }), "strip", toggles(), ["strip", 48, 14, "qty_barcode_full"]],
  ] as const)("%s", (_name, given, stockSize, shown, [stock, width, height, layout]) => {
    const choice = chooseCartonLabelStock(given, { stockSize, extraMarginMm: 4 }, shown);
    expect([choice.stock, choice.dieWidthMm, choice.dieHeightMm, choice.layout]).toEqual([stock, width, height, layout]);
    expect(choice.sheetWidthMm).toBe(width + 4);
  });
});

describe("bundle label documents", () => {
  it("draws the organisation's template when its engine is on, ignoring the device's field choices", () => {
    const document = buildCartonLabelDoc({
      code: "10001",
      fields: FIELDS,
      copies: 1,
      branding: BRANDING,
      orgSettings: {},
      printSettings: { carton: { ...WHOLESALE_LABEL_FIELD_DEFAULTS, showPartNumber: false } },
    });
    expect(document.template).toBe("wholesale_barcode_template");
    expect(document.labelBind?.partNumber).toBe("BPS-100");
    expect(document.labelBind?.barcode).toBe("10001");
  });

  it("uses the code's own quantity and the fixed sticker with the engine off", () => {
    const document = buildCartonLabelDoc({ code: "10001", fields: FIELDS, qtyPcs: 6, copies: 900, branding: BRANDING, orgSettings: ENGINE_OFF });
    expect(document.template).toBe("wholesale_tarnwick_split");
    expect(document.copies).toBe(500);
    expect(document.wholesaleTarnwick?.qtyLine).toBe("QTY : 6 PCS");
    expect([document.widthMm, document.heightMm]).toEqual([100, 50]);
  });

  it("stacks the lines of any other layout", () => {
    const document = buildCartonLabelDoc({ code: "10001", fields: FIELDS, copies: 1, branding: BRANDING, orgSettings: ENGINE_OFF, layout: "stacked" });
    expect(document.lines.map((line) => line.text)).toEqual([
      "BPS-100",
      "BRAKE PAD ^XZ",
      "FRONT",
      "M.R.P = ₹199/-\u00a0EACH · BOX ₹1990/-",
      "(Inclusive All Taxes)",
      "QTY : 10 PCS",
      "PKG.MONTH : 12/2026",
      "PKG.BY : PK1",
    ]);
  });

  it("reaches ZPL only through the encoder's escaping", () => {
    const document = buildCartonLabelDoc({ code: "10001", fields: FIELDS, copies: 1, branding: BRANDING, orgSettings: ENGINE_OFF });
    const zpl = zplLabelBatchString([document]);
    expect(zpl.match(/\^XZ/g)).toHaveLength(1);
  });
});

describe("printing a run", () => {
  function recorder() {
    const jobs: Array<LabelPrintJob | LabelBatchPrintJob> = [];
    const run = async (job: LabelPrintJob | LabelBatchPrintJob): Promise<PrintResult> => {
      jobs.push(job);
      return { ok: true, channel: "direct", copies: 1, renderer: "zpl" } as unknown as PrintResult;
    };
    return { jobs, run };
  }
  const base = { organizationName: "Test Traders", branding: BRANDING, orgSettings: ENGINE_OFF, fields: FIELDS };

  it("sends 30 serials as chunks of 20 and 10, one copy each, on the chosen stock and side", async () => {
    const { jobs, run } = recorder();
    const codes = Array.from({ length: 30 }, (_, index) => String(10001 + index));
    await printBundleLabels({ ...base, codes, copies: 1, paperStockId: "roll_100x25_2up", side: "left" }, run);
    const batches = jobs as LabelBatchPrintJob[];
    expect(batches.map((job) => job.documents.length)).toEqual([20, 10]);
    expect(batches[1]?.documents[0]?.barcode).toBe("10021");
    expect(batches.every((job) => job.paperStockId === "roll_100x25_2up" && job.printSide === "left")).toBe(true);
    expect(batches[0]?.documents.every((document) => document.copies === 1)).toBe(true);
  });

  it("prints a generic run as one code with its copies, on the default stock from both sides", async () => {
    const { jobs, run } = recorder();
    await printBundleLabels({ ...base, codes: ["BPS-100-10"], copies: 12 }, run);
    const [job] = jobs as LabelBatchPrintJob[];
    expect(job?.documents).toHaveLength(1);
    expect(job?.documents[0]?.copies).toBe(12);
    expect([job?.paperStockId, job?.printSide]).toEqual(["die_100x50_1up", "both"]);
  });

  it("prints small shop labels named by title when the label fields are missing", async () => {
    const { jobs, run } = recorder();
    await printBundleLabels({ ...base, fields: null, codes: ["10001"], copies: 1, titleByCode: { "10001": "Brake Pad · 10 pcs" } }, run);
    const [job] = jobs as LabelBatchPrintJob[];
    expect(job?.size).toBe("small");
    expect(job?.documents[0]).toMatchObject({ name: "Brake Pad · 10 pcs", barcode: "10001", fields: { showPrice: false, showShopName: true } });
  });
});
