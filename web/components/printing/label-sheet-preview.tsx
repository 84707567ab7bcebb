"use client";

// One sticker of a label design (or two side by side, as on a two-across
// roll: the paper twice the sticker's width plus the column gap), drawn at
// its real proportions and scaled to the container's width.
import type { ReactNode } from "react";

import { LabelTemplatePreview } from "@/components/printing/label-template-preview";
import { useElementWidth } from "@/hooks/use-element-width";
import type { LabelBind, LabelTemplate } from "@/lib/printing/label-template-model";
import { migrateLabelTemplate } from "@/lib/printing/label-template-settings";
import { LABEL_COLUMN_GAP_MM } from "@/lib/printing/paper-stocks";

const SCREEN_PX_PER_MM = 96 / 25.4;
/** The scale before the container has been measured. */
const UNMEASURED_SCALE = 0.5;

export interface LabelSheetPreviewProps {
  template: LabelTemplate;
  bind: Partial<LabelBind>;
  /** Two stickers side by side with the column gap, as on a two-across roll. */
  twoUp?: boolean;
  /** Shows each empty text's field name. */
  designMode?: boolean;
  /** Drawn over the first sticker at 96 px per inch (e.g. the designer's boxes); gets the scale. */
  overlay?: (scale: number) => ReactNode;
  className?: string;
}

export function LabelSheetPreview({ template, bind, twoUp = false, designMode = false, overlay, className }: LabelSheetPreviewProps) {
  const [containerRef, containerWidth] = useElementWidth<HTMLDivElement>();
  const paperWidthMm = twoUp ? 2 * template.widthMm + LABEL_COLUMN_GAP_MM : template.widthMm;

  const scale = containerWidth && containerWidth > 0 ? containerWidth / (paperWidthMm * SCREEN_PX_PER_MM) : UNMEASURED_SCALE;
  // Drawn as it prints: the stored design's repairs and normalising applied.
  const drawn = migrateLabelTemplate(template);
  const sticker = (key: string, withOverlay: boolean) => (
    <div key={key} className="relative shrink-0">
      <LabelTemplatePreview template={drawn} bind={bind} designMode={designMode} />
      {withOverlay && overlay ? <div className="absolute inset-0">{overlay(scale)}</div> : null}
    </div>
  );

  return (
    <div
      ref={containerRef}
      className={className}
      style={{ height: `${(template.heightMm * SCREEN_PX_PER_MM + 2) * scale}px` }}
      data-testid="label-sheet-preview"
    >
      <div
        className="flex origin-top-left"
        style={{ width: `${paperWidthMm * SCREEN_PX_PER_MM + 4}px`, gap: `${LABEL_COLUMN_GAP_MM * SCREEN_PX_PER_MM}px`, transform: `scale(${scale})` }}
      >
        {sticker("a", true)}
        {twoUp ? sticker("b", false) : null}
      </div>
    </div>
  );
}
