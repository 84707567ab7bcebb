// A sample wholesale product bound to each built-in template, as a label
// document ready for the encoders and the sheets.
import { buildBundleLabelLines, type BundleLabelLines } from "@/lib/printing/bundle-label-lines";
import { buildLabelDocument, FULL_LABEL_FIELDS_DEFAULT, type LabelDocument } from "@/lib/printing/label-document";
import { builtinTemplateById, type LabelBind, type LabelTemplate } from "@/lib/printing/label-template-model";
import { bindFromLines } from "@/lib/printing/bundle-label-lines";
import { lineFontsByField, type LineFontsMm, productLineFontsMm } from "@/lib/printing/label-template-text";
import { WHOLESALE_LABEL_FIELD_DEFAULTS } from "@/lib/printing/wholesale-label-settings";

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
