"use client";

import { type CSSProperties, useLayoutEffect, useRef, useState } from "react";

import { ShopBarcode } from "@/components/printing/shop-barcode";
import {
  isProductLineField,
  LABEL_BIND_LABELS,
  type LabelBarcodeElement,
  type LabelBind,
  type LabelTemplate,
  type LabelTextElement,
  safeTemplateColor,
} from "@/lib/printing/label-template-model";
import { elementsInDrawOrder } from "@/lib/printing/label-template-printer";
import { type LineFontsMm, resolveTemplateText, splitProductLine } from "@/lib/printing/label-template-text";
import { cn } from "@/lib/utils";

const PX_PER_MM = 96 / 25.4;
const MIN_PREVIEW_FONT_MM = 2.55;
const SHRINK_STEP_MM = 0.1;
const MAX_SHRINK_STEPS = 48;

function px(mm: number): number {
  return Math.round(mm * PX_PER_MM * 100) / 100;
}

function boxStyle(element: { x: number; y: number; w: number; h: number }): CSSProperties {
  return { position: "absolute", left: px(element.x), top: px(element.y), width: px(element.w), height: px(element.h) };
}

function startFontMm(element: LabelTextElement, lineFonts: LineFontsMm): number {
  const lineFont = element.bind ? lineFonts[element.bind] : undefined;
  return typeof lineFont === "number" && lineFont > 0 ? Math.min(element.fontMm, lineFont) : element.fontMm;
}

function overflows(node: HTMLElement): boolean {
  return node.scrollWidth > node.clientWidth + 0.5 || node.scrollHeight > node.clientHeight + 0.5;
}

function PreviewText({ element, text, placeholder, lineFonts }: { element: LabelTextElement; text: string; placeholder: string; lineFonts: LineFontsMm }) {
  const ref = useRef<HTMLDivElement>(null);
  const start = startFontMm(element, lineFonts);
  const shrinks = element.fit === "shrinkToWidth" || isProductLineField(element.bind);
  const [fontMm, setFontMm] = useState(start);

  // Measured in the page rather than estimated: the designer sees exactly where a line stops fitting.
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    let size = start;
    node.style.fontSize = `${px(size)}px`;
    if (shrinks && text) {
      for (let step = 0; step < MAX_SHRINK_STEPS && overflows(node); step += 1) {
        const next = Math.round((size - SHRINK_STEP_MM) * 100) / 100;
        if (next < MIN_PREVIEW_FONT_MM) break;
        size = next;
        node.style.fontSize = `${px(size)}px`;
      }
    }
    setFontMm(size);
  }, [start, shrinks, text]);

  const split = text && isProductLineField(element.bind) ? splitProductLine(text) : null;
  const justify = element.align === "center" ? "center" : element.align === "right" ? "flex-end" : "flex-start";
  const style: CSSProperties = {
    ...boxStyle(element),
    display: "flex",
    flexDirection: split?.second ? "column" : "row",
    alignItems: split?.second ? "stretch" : "center",
    justifyContent: split?.second ? "center" : justify,
    textAlign: element.align,
    whiteSpace: "nowrap",
    overflow: "hidden",
    lineHeight: split?.second ? 1.08 : 1.05,
    fontSize: px(fontMm),
    fontWeight: element.fontWeight ?? 800,
    color: safeTemplateColor(element.color) ?? "#000000",
  };
  if (!text) {
    if (!placeholder) return null;
    return (
      <div style={{ ...style, fontStyle: "italic", color: "#9ca3af", fontWeight: 500 }} data-element-id={element.id} data-placeholder="true">
        {placeholder}
      </div>
    );
  }
  return (
    <div ref={ref} style={style} data-element-id={element.id} data-font-mm={fontMm}>
      {split?.second ? (
        <>
          <span>{split.first}</span>
          <span>{split.second}</span>
        </>
      ) : (
        text
      )}
    </div>
  );
}

function PreviewBarcode({ element, bind }: { element: LabelBarcodeElement; bind: Partial<LabelBind> }) {
  const ratio = element.scanSafe?.barHeightRatio ?? 0.82;
  const height = Math.max(22, Math.round((element.h / 25.4) * 96 * Math.min(1, ratio + 0.06)));
  const minModule = element.scanSafe?.minModuleWidth ?? 0;
  const barWidth = minModule > 1.4 ? Math.min(2.4, minModule) : 1.55;
  const caption = element.captionBind ? (bind[element.captionBind === "partNumber" ? "partNumberCaption" : "barcode"] ?? "") : "";
  return (
    <div
      style={{ ...boxStyle(element), display: "flex", flexDirection: "column", alignItems: "center", overflow: "hidden" }}
      data-element-id={element.id}
    >
      <ShopBarcode value={bind.barcode ?? ""} height={height} barWidth={barWidth} showText={false} maxWidthMm={element.w} />
      {caption ? <div style={{ fontSize: px(Math.min(5.4, 0.45 * element.h)), fontWeight: 800, lineHeight: 1 }}>{caption}</div> : null}
    </div>
  );
}

export interface LabelTemplatePreviewProps {
  template: LabelTemplate;
  bind: Partial<LabelBind>;
  lineFonts?: LineFontsMm;
  className?: string;
  /** Shows each empty text's field name, so a designer sees every box. */
  designMode?: boolean;
}

/** The designer's live preview of a template at 96 pixels per inch. */
export function LabelTemplatePreview({ template, bind, lineFonts = {}, className, designMode = false }: LabelTemplatePreviewProps) {
  return (
    <div
      className={cn("relative overflow-hidden bg-white text-black", className)}
      style={{
        width: px(template.widthMm),
        height: px(template.heightMm),
        border: `${px(0.35)}px solid #000`,
        borderRadius: px(2.5),
        boxSizing: "content-box",
        fontFamily: "Arial, Helvetica, sans-serif",
      }}
      data-label-template={template.id}
    >
      {elementsInDrawOrder(template).map((element, index) => {
        const key = `${index}:${element.id}`;
        if (element.type === "rect") {
          const stroke = safeTemplateColor(element.stroke);
          return (
            <div
              key={key}
              data-element-id={element.id}
              style={{
                ...boxStyle(element),
                boxSizing: "border-box",
                background: safeTemplateColor(element.fill) ?? "transparent",
                border: stroke ? `${px(element.strokeWidthMm ?? 0.3)}px solid ${stroke}` : undefined,
                borderRadius: px(element.radiusMm ?? 0),
              }}
            />
          );
        }
        if (element.type === "barcode") return <PreviewBarcode key={key} element={element} bind={bind} />;
        const text = resolveTemplateText(element, bind);
        const placeholder = designMode && element.bind ? LABEL_BIND_LABELS[element.bind] : "";
        return <PreviewText key={key} element={element} text={text} placeholder={placeholder} lineFonts={lineFonts} />;
      })}
    </div>
  );
}
