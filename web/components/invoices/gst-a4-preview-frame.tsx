"use client";

import { useEffect, useRef } from "react";

import {
  applyGstA4Scale,
  fillGstA4Page,
  gstA4PreviewScale,
  type GstA4PreviewScale,
} from "@/lib/invoices/gst-a4-page-fill";

export interface GstA4PreviewFrameProps {
  /** The fragment of renderGstA4InvoiceHtml, whose record texts are already escaped. */
  html: string;
  previewScale?: GstA4PreviewScale;
}

/** The GST A4 form, filled to its page and, in "fit" mode, scaled to a narrow panel. */
export function GstA4PreviewFrame({ html, previewScale = "fit" }: GstA4PreviewFrameProps) {
  const frameRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const frame = frameRef.current;
    if (!frame) return;
    const parent = frame.parentElement;
    // The sizes the last fit left: the observer's word that one of them is
    // what it is now (as its first word always is) asks for no fit again.
    let fitted = "";
    const sizes = (): string => `${parent?.clientWidth ?? ""}:${frame.offsetWidth}:${frame.offsetHeight}`;
    const refit = (): void => {
      applyGstA4Scale(frame, 1);
      fillGstA4Page(frame);
      const panel = parent?.clientWidth ?? Number.POSITIVE_INFINITY;
      applyGstA4Scale(frame, gstA4PreviewScale(panel, previewScale), panel);
      fitted = sizes();
    };
    const beforePrint = (): void => {
      applyGstA4Scale(frame, 1);
      fillGstA4Page(frame);
      fitted = "";
    };
    refit();
    const frameId = requestAnimationFrame(refit);
    const observer =
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver(() => {
            if (sizes() !== fitted) refit();
          });
    observer?.observe(frame);
    if (previewScale === "fit" && parent) observer?.observe(parent);
    const printMedia = window.matchMedia?.("print");
    const onPrintMedia = (event: MediaQueryListEvent): void => {
      if (event.matches) beforePrint();
      else refit();
    };
    printMedia?.addEventListener?.("change", onPrintMedia);
    window.addEventListener("beforeprint", beforePrint);
    window.addEventListener("afterprint", refit);
    return () => {
      cancelAnimationFrame(frameId);
      observer?.disconnect();
      printMedia?.removeEventListener?.("change", onPrintMedia);
      window.removeEventListener("beforeprint", beforePrint);
      window.removeEventListener("afterprint", refit);
    };
  }, [html, previewScale]);

  return <div ref={frameRef} className="gst-a4-preview-frame" dangerouslySetInnerHTML={{ __html: html }} />;
}
