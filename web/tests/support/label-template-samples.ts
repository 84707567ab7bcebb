// A sample wholesale product bound to each built-in template, as a label
// document ready for the encoders and the sheets.
import { buildBundleLabelLines, type BundleLabelLines } from "@/lib/printing/bundle-label-lines";
import { buildLabelDocument, FULL_LABEL_FIELDS_DEFAULT, type LabelDocument } from "@/lib/printing/label-document";
import { builtinTemplateById, type LabelBind, type LabelTemplate } from "@/lib/printing/label-template-model";
import { bindFromLines } from "@/lib/printing/bundle-label-lines";
import { lineFontsByField, type LineFontsMm, productLineFontsMm } from "@/lib/printing/label-template-text";
import { defaultWholesaleLabelSettings, WHOLESALE_LABEL_FIELD_DEFAULTS, type WholesaleLabelSettings } from "@/lib/printing/wholesale-label-settings";
import { buildCartonLabelDoc } from "@/lib/warehouse/bundle-label-print";

export const SAMPLE_BARCODE = "8901030865121";
export const SAMPLE_COMPANY = "Sharma Auto Parts";

export function sampleLines(): BundleLabelLines {
  const lines = buildBundleLabelLines(
    {
      partNumber: "HL-2041",
      productTitleLines: ["HEAD", "LAMP", "ASSEMBLY", "FRONT", "RED"],
      mrpPaise: 124_900,
      qtyPcs: 10,
      packMonthMmYyyy: "03/2026",
      packerCode: "P7",
    },
    WHOLESALE_LABEL_FIELD_DEFAULTS,
    "multi",
  );
  return { ...lines, companyLine: SAMPLE_COMPANY };
}

export interface SampleLabel {
  template: LabelTemplate;
  bind: LabelBind;
  lines: BundleLabelLines;
  lineFonts: LineFontsMm;
  fontSizes: number[];
}

export function sampleLabel(templateId: string, barcode = SAMPLE_BARCODE): SampleLabel {
  const template = builtinTemplateById(templateId) as LabelTemplate;
  const lines = sampleLines();
  const fontSizes = productLineFontsMm(lines.leftLines);
  return { template, bind: bindFromLines(barcode, lines), lines, lineFonts: lineFontsByField(fontSizes), fontSizes };
}

/** The sample as a template label document, as the wholesale label page builds one. */
export function sampleTemplateDocument(templateId: string, copies = 1, barcode = SAMPLE_BARCODE): LabelDocument {
  const sample = sampleLabel(templateId, barcode);
  const base = buildLabelDocument({
    data: { name: "Head lamp", barcode, branding: { shopName: SAMPLE_COMPANY, brandName: null, logoUrl: null }, fields: { ...FULL_LABEL_FIELDS_DEFAULT } },
    size: "full",
    copies,
  });
  return {
    ...base,
    widthMm: sample.template.widthMm,
    heightMm: sample.template.heightMm,
    template: "wholesale_barcode_template",
    labelTemplate: sample.template,
    labelBind: sample.bind,
    labelLineFontsMm: sample.fontSizes,
    useBarcodeTemplateEngine: true,
    wholesaleTarnwick: sample.lines,
  };
}

/** The fixed wholesale stickers (template engine off), as the bundle label page builds them. */
export type FixedStickerCase = "carton" | "strip" | "qty and barcode";

const FIXED_STICKER_SETTINGS: Record<FixedStickerCase, Partial<WholesaleLabelSettings>> = {
  carton: { stockSize: "carton" },
  strip: { stockSize: "strip", carton: { ...WHOLESALE_LABEL_FIELD_DEFAULTS, showQty: false } },
  "qty and barcode": { stockSize: "strip" },
};

export const FIXED_STICKER_CASES = Object.keys(FIXED_STICKER_SETTINGS) as FixedStickerCase[];

export function sampleFixedStickerDocument(kind: FixedStickerCase, texts: "sample" | "long texts"): LabelDocument {
  const long = texts === "long texts";
  return buildCartonLabelDoc({
    code: long ? "BR2041-1000045" : SAMPLE_BARCODE,
    fields: {
      inventoryItemId: "item-1",
      productName: long ? "Head lamp assembly front side mirror" : "Head lamp",
      partNumber: long ? "HL-2041-LH-XL" : "HL-2041",
      genericBarcode: null,
      // Rs.180 each in a box of 1000: the widest price line a bundle carries.
      mrpPaise: long ? 18_000 : 124_900,
      qtyPcs: long ? 1000 : 10,
      packMonthLabel: "MAR 2026",
      packMonthMmYyyy: "03/2026",
      productTitleLines: long ? ["HEAD LAMP ASSEMBLY FRONT", "SIDE MIRROR O/LEFT HAND SIDE", "CHROME FINISH DELUXE"] : ["HEAD", "LAMP", "ASSEMBLY"],
      packerCode: long ? "P7-ANIL" : "P7",
      hsnSac: long ? "87120000" : null,
    },
    copies: 1,
    branding: { shopName: long ? "SHARMA AUTO SPARES WHOLESALE PVT LTD" : SAMPLE_COMPANY, brandName: null, logoUrl: null },
    orgSettings: { wholesale: { labelTemplates: { useLabelTemplateEngine: false } } },
    printSettings: { ...defaultWholesaleLabelSettings(), ...FIXED_STICKER_SETTINGS[kind] },
  });
}
