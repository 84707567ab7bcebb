// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { SAMPLE_BARCODE, sampleTemplateDocument } from "@/tests/support/label-template-samples";

import { buildLabelDocument, type ShopLabelData } from "./label-document";
import { encodeTsplLabelBatch, encodeZplLabel } from "./label-encoders";
import { labelJobServices as LABEL_JOB_SERVICES } from "./label-job-services";
import { printLabelDocuments, printShopLabel, printShopLabelBatch } from "./label-print-jobs";
import { BUILTIN_COMPACT_TEMPLATE_ID } from "./label-template-model";

function item(name: string): ShopLabelData {
  return { name, barcode: SAMPLE_BARCODE, priceLabel: "₹499", branding: { shopName: "Sharma Cloth", brandName: null, logoUrl: null } };
}

describe("label print jobs", () => {
  it("build the label and label-batch jobs the print runtime takes", async () => {
    const run = vi.fn(async () => ({ ok: true as const, channel: "browser" as const, copies: 1, renderer: "browser_html" as const }));
    await printShopLabel("small", item("Blue Shirt"), 4, { org: 1 }, run);
    expect(run).toHaveBeenLastCalledWith({ kind: "label", document: expect.objectContaining({ size: "small", copies: 4, name: "Blue Shirt" }) }, { org: 1 });

    await printShopLabelBatch("full", [{ data: item("A"), copies: 2 }, { data: item("B"), copies: 900 }], null, run);
    expect(run).toHaveBeenLastCalledWith(
      { kind: "label_batch", size: "full", documents: [expect.objectContaining({ name: "A", copies: 2 }), expect.objectContaining({ name: "B", copies: 500 })] },
      null,
    );

    const documents = [sampleTemplateDocument(BUILTIN_COMPACT_TEMPLATE_ID, 3)];
    await printLabelDocuments(documents, "full", null, "strip_48x14_2up", "right", run);
    expect(run).toHaveBeenLastCalledWith({ kind: "label_batch", size: "full", documents, paperStockId: "strip_48x14_2up", printSide: "right" }, null);
  });
});

describe("the label services of the print runtime", () => {
  it("route each language to its encoder and each sheet to its builder", () => {
    const document = buildLabelDocument({ data: item("Blue Shirt"), size: "small", copies: 3 });
    expect(LABEL_JOB_SERVICES.encodeLabel("ZPL", document, { side: "both" })).toEqual(encodeZplLabel(document, { side: "both" }));
    const strip = [sampleTemplateDocument(BUILTIN_COMPACT_TEMPLATE_ID, 2)];
    expect(LABEL_JOB_SERVICES.encodeLabelBatch("TSPL", strip, { paperStockId: "strip_48x14_2up" })).toEqual(
      encodeTsplLabelBatch(strip, { paperStockId: "strip_48x14_2up" }),
    );
    expect(LABEL_JOB_SERVICES.labelSheetHtml("small", document)).toContain("<title>Blue Shirt labels x3</title>");
    expect(LABEL_JOB_SERVICES.wholesaleLabelSheetHtml("full", strip, "strip_48x14_2up", "left")).toContain("@page{size:98mm 14mm;margin:0}");
  });
});
