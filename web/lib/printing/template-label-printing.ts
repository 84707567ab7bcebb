// Where designer-template labels enter the printer languages: the stock
// framing places a template label on a die and asks this module for its
// fields at that placement. The template renderers live with the templates;
// this is the one place that hands a template label over to them.

import { buildTemplateBind } from "@/lib/printing/bundle-label-lines";
import type { LabelDocument } from "@/lib/printing/label-document";
import { type LabelBind, labelBindOf, type LabelTemplate, labelTemplateSchema } from "@/lib/printing/label-template-model";
import { renderTemplateTspl, renderTemplateZpl } from "@/lib/printing/label-template-printer";
import { migrateLabelTemplate } from "@/lib/printing/label-template-settings";
import { lineFontsByField, type LineFontsMm } from "@/lib/printing/label-template-text";

export type LabelLanguage = "zpl" | "tspl";

/** Where and how large a template label sits on the paper. */
export interface TemplateLabelPlacement {
  /** 0 for the left die, 1 for the right one. */
  column: 0 | 1;
  /** The template's millimetres times this give millimetres on the die. */
  scale: number;
  xOffsetMm: number;
  yOffsetMm: number;
  xOffsetDots: number;
  yOffsetDots: number;
}

export const TEMPLATE_UNREADABLE = "This label's template cannot be read. Choose the template again in the label designer.";

// Every copy of a label (and every label of a batch built from one template)
// holds the same template object, so it is read and repaired once; the
// renderers never change what they are given.
const readTemplates = new WeakMap<object, LabelTemplate>();

/** The document's template, repaired as every read template is; an unreadable one is an error, never a blank label. */
export function documentTemplate(document: Pick<LabelDocument, "labelTemplate">): LabelTemplate {
  const source = document.labelTemplate;
  const known = source && typeof source === "object" ? readTemplates.get(source) : undefined;
  if (known) return known;
  const parsed = labelTemplateSchema.safeParse(source);
  if (!parsed.success) throw new Error(TEMPLATE_UNREADABLE);
  const template = migrateLabelTemplate(parsed.data);
  if (source && typeof source === "object") readTemplates.set(source, template);
  return template;
}

/** The document's bind (only the known fields, as text), else the one built from its wholesale text. */
export function documentBind(document: LabelDocument): { bind: LabelBind; lineFonts: LineFontsMm } {
  const fromText = buildTemplateBind({
    barcode: document.barcode,
    wholesaleTarnwick: document.wholesaleTarnwick ?? null,
    printSettings: (document.printSettings ?? null) as Parameters<typeof buildTemplateBind>[0]["printSettings"],
  });
  const bind = document.labelBind ? labelBindOf(document.labelBind) : fromText.bind;
  const lineFonts = document.labelLineFontsMm?.length ? lineFontsByField(document.labelLineFontsMm) : fromText.lineFontsMm;
  return { bind, lineFonts };
}

/** The printer-language field lines of one template label; never framing lines. */
export function templateLabelFieldLines(language: LabelLanguage, document: LabelDocument, placement: TemplateLabelPlacement): string[] {
  const template = documentTemplate(document);
  const { bind, lineFonts } = documentBind(document);
  const at = { scale: placement.scale, xOffsetMm: placement.xOffsetMm, yOffsetMm: placement.yOffsetMm };
  return language === "zpl" ? renderTemplateZpl(template, bind, lineFonts, at) : renderTemplateTspl(template, bind, lineFonts, at);
}
