import { beforeEach, describe, expect, it, vi } from "vitest";

import { buildLabelDocument, FULL_LABEL_FIELDS_DEFAULT, type LabelDocument } from "@/lib/printing/label-document";
import { tsplLabelBatchString, zplLabelBatchString, zplLabelString } from "@/lib/printing/label-encoders";
import { templateLabelFieldLines, type TemplateLabelPlacement } from "@/lib/printing/template-label-printing";

vi.mock("@/lib/printing/template-label-printing", async (importActual) => {
  const actual = await importActual<typeof import("@/lib/printing/template-label-printing")>();
  return { ...actual, templateLabelFieldLines: vi.fn(actual.templateLabelFieldLines) };
});

const renderer = vi.mocked(templateLabelFieldLines);

function templateLabel(widthMm: number, heightMm: number, barcode = "BR2041-10"): LabelDocument {
  const base = buildLabelDocument({
    data: { name: "Head Lamp", barcode, branding: { shopName: "Sharma", brandName: null, logoUrl: null }, fields: { ...FULL_LABEL_FIELDS_DEFAULT } },
    size: "full",
  });
  return {
    ...base,
    widthMm,
    heightMm,
    template: "wholesale_barcode_template",
    labelTemplate: { widthMm, heightMm },
  };
}

function placementsOf(): TemplateLabelPlacement[] {
  return renderer.mock.calls.map(([, , placement]) => ({
    ...placement,
    xOffsetMm: Math.round(placement.xOffsetMm * 1000) / 1000,
    yOffsetMm: Math.round(placement.yOffsetMm * 1000) / 1000,
  }));
}

describe("template labels in the stock framing", () => {
  beforeEach(() => {
    renderer.mockReset();
    renderer.mockImplementation((language, document) => [language === "zpl" ? `^FO0,0^FD${document.barcode}^FS` : `TEXT 0,0,"0",0,1,1,"${document.barcode}"`]);
  });

  it("hands each label its die placement: scale to fit, centred on a one-column die", () => {
    zplLabelString(templateLabel(60, 40), { paperStockId: "die_100x50_1up" });
    expect(placementsOf()).toEqual([{ column: 0, scale: 1.25, xOffsetMm: 12.5, yOffsetMm: 0, xOffsetDots: 100, yOffsetDots: 0 }]);
  });

  it("places a strip template in both columns of the 2-up roll, the odd last label repeated", () => {
    const documents = [templateLabel(48, 14, "A1"), templateLabel(48, 14, "A2"), templateLabel(48, 14, "A3")];
    const text = tsplLabelBatchString(documents, { paperStockId: "roll_100x25_2up" });
    expect(renderer.mock.calls.map(([language, document]) => [language, document.barcode])).toEqual([
      ["tspl", "A1"],
      ["tspl", "A2"],
      ["tspl", "A3"],
      ["tspl", "A3"],
    ]);
    expect(placementsOf().slice(0, 2)).toEqual([
      { column: 0, scale: 1.0417, xOffsetMm: 0, yOffsetMm: 5.208, xOffsetDots: 0, yOffsetDots: 42 },
      { column: 1, scale: 1.0417, xOffsetMm: 50, yOffsetMm: 5.208, xOffsetDots: 400, yOffsetDots: 42 },
    ]);
    expect(text.split("\r\n").filter((line) => line.startsWith("SIZE "))).toEqual(["SIZE 100 mm, 25 mm", "SIZE 100 mm, 25 mm"]);
  });

  it("puts the renderer's fields between the stock's framing lines", () => {
    const text = zplLabelBatchString([templateLabel(100, 50, "C9")]);
    expect(text.split("\n")).toEqual(["^XA", "^JMA", "^PW799", "^LL400", "^LS0", "^PQ1", "^FO0,0^FDC9^FS", "^XZ"]);
  });

});
