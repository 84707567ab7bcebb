"use client";

import { useEffect, useRef, useState } from "react";

import { barcodeRenderOptions, barcodeSvgStyle, drawBarcode } from "@/lib/printing/barcode-svg";
import { isBillBarcodeValue, shopBarcodePrintPayload } from "@/lib/printing/barcode-values";
import { markBarcodeSvgInk } from "@/lib/printing/code-svg";

export interface ShopBarcodeProps {
  value: string;
  height?: number;
  barWidth?: number;
  showText?: boolean;
  className?: string;
  /** Widest the barcode may print, in millimetres. */
  maxWidthMm?: number;
}

/** An item or bill barcode, drawn once mounted; nothing when the value cannot be drawn. */
export function ShopBarcode({ value, height = 48, barWidth = 1.6, showText = true, className, maxWidthMm }: ShopBarcodeProps) {
  const svgRef = useRef<SVGSVGElement>(null);
  const [mounted, setMounted] = useState(false);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    setMounted(true);
  }, []);

  useEffect(() => {
    const svg = svgRef.current;
    if (!mounted || !svg) return;
    const options = barcodeRenderOptions(height, barWidth, showText);
    const digits = value.replace(/\D/g, "");
    const isBill = isBillBarcodeValue(value) && digits.length === value.trim().length;
    const payload = shopBarcodePrintPayload(value);
    const drawn = isBill
      ? drawBarcode(svg, digits, {
          format: "CODE128",
          width: Math.max(2.1, options.width),
          height: options.height,
          margin: 10,
          displayValue: options.displayValue,
          fontSize: options.fontSize,
        })
      : drawBarcode(svg, payload.value, {
          format: payload.format,
          width: options.width,
          height: options.height,
          margin: 6,
          displayValue: options.displayValue,
          fontSize: options.fontSize,
        });
    setFailed(!drawn);
    if (!drawn) return;
    svg.setAttribute("style", barcodeSvgStyle(maxWidthMm));
    svg.setAttribute("preserveAspectRatio", "xMidYMid meet");
    markBarcodeSvgInk(svg);
  }, [mounted, value, height, barWidth, showText, maxWidthMm]);

  if (!mounted) return <div className={className} style={{ height: height + 16 }} aria-hidden="true" />;
  // The SVG stays mounted when a value fails, so that the next value can be drawn into it.
  return (
    <div className={className} style={failed ? { display: "none" } : undefined}>
      <svg ref={svgRef} />
    </div>
  );
}
