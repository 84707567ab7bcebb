// Where designer-template labels enter the printer languages: the stock
// framing places a template label on a die and asks this module for its
// fields at that placement. The template renderers live with the templates;
// this is the one place that hands a template label over to them.

import type { LabelDocument } from "@/lib/printing/label-document";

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

export const TEMPLATE_RENDERER_MISSING = "Template labels cannot be printed in this version.";

/** The printer-language field lines of one template label; never framing lines. */
export function templateLabelFieldLines(
  language: LabelLanguage,
  document: LabelDocument,
  placement: TemplateLabelPlacement,
): string[] {
  void language;
  void document;
  void placement;
  throw new Error(TEMPLATE_RENDERER_MISSING);
}
