// Makes the GST A4 form fill its page: the item area stretches so that the
// footer sits at the bottom of the sheet, a half sheet gives up filler and
// footer space before it clips, and a narrow panel shows the page scaled.
import { SCALED_PREVIEW_ATTRIBUTE } from "@/lib/printing/print-layout";

/** A4 content height (277 mm) and the half sheet's (128 mm) in CSS pixels. */
const FULL_PAGE_PX = Math.round((96 * 277) / 25.4);
const HALF_PAGE_PX = Math.round((96 * 128) / 25.4);
const FULL_FOOTER_RESERVE_PX = 86;
const HALF_FOOTER_RESERVE_PX = 52;
const FULL_MIN_FILLER_PX = 100;
const MIN_FOOTER_PX = 36;
const FILLER_STEP_PX = 6;
const FOOTER_STEP_PX = 4;
const FILLER_STEPS = 128;
const ALL_STEPS = 160;
const SLACK_PX = 2;
const FRAME_SELECTOR = ".invoice-preview-wrap, .invoice-a4-page";
const MIN_FRAME_PX = 80;

/** The page is 794 px wide at 96 dpi; below 786 px of panel it is scaled down. */
export const GST_A4_PAGE_WIDTH_PX = 794;
const FIT_BELOW_PX = 786;
const MIN_SCALE = 0.35;

function height(element: Element | null): number {
  return element ? element.getBoundingClientRect().height : 0;
}

function setHeights(elements: readonly HTMLElement[], px: number): void {
  for (const element of elements) element.style.height = `${px}px`;
}

export interface GstA4FillResult {
  half: boolean;
  pageHeightPx: number;
  fillerPx: number;
  footerPx: number;
}

/** Fills the form inside the container to its page; null when it holds no GST A4 form. */
export function fillGstA4Page(container: HTMLElement): GstA4FillResult | null {
  const root = container.matches(".gst-a4-invoice-root")
    ? container
    : container.querySelector<HTMLElement>(".gst-a4-invoice-root");
  const form = root?.querySelector<HTMLElement>(".invoice-outer");
  if (!root || !form) return null;
  const fillers = Array.from(form.querySelectorAll<HTMLElement>(".item-fill-cell"));
  const footer = form.querySelector<HTMLElement>(":scope > .inv-footer");
  const footerCells = footer ? Array.from(footer.querySelectorAll<HTMLElement>(":scope > tbody > tr > td, :scope > tr > td")) : [];

  for (const element of [...fillers, ...footerCells]) element.style.height = "";
  for (const element of [form, root]) {
    element.style.minHeight = "";
    element.style.height = "";
    element.style.overflow = "";
  }

  const half = root.classList.contains("gst-a4-half-invoice-root");
  const reserve = half ? HALF_FOOTER_RESERVE_PX : FULL_FOOTER_RESERVE_PX;
  const itemTable = form.querySelector<HTMLElement>(":scope > .inv-items:not(.inv-exchange-items)");
  let used = reserve;
  if (itemTable) {
    used += height(itemTable.querySelector("thead"));
    for (const row of Array.from(itemTable.querySelectorAll(".item-line-row, .calc-row"))) used += height(row);
  }
  for (const child of Array.from(form.children)) {
    if (child !== itemTable && child !== footer) used += height(child);
  }

  let page = half ? HALF_PAGE_PX : FULL_PAGE_PX;
  const frame = root.closest<HTMLElement>(FRAME_SELECTOR);
  const frameHeight = frame ? frame.clientHeight : 0;
  if (frameHeight >= MIN_FRAME_PX) page = half ? frameHeight : Math.max(page, frameHeight);

  let filler = Math.max(half ? 0 : FULL_MIN_FILLER_PX, Math.round(page - used));
  let footerPx = reserve;
  setHeights(fillers, filler);
  setHeights(footerCells, footerPx);

  if (!half) {
    const shortBy = page - height(form);
    if (shortBy > SLACK_PX) {
      filler += Math.round(shortBy);
      setHeights(fillers, filler);
    }
    form.style.minHeight = `${page}px`;
    root.style.minHeight = `${page}px`;
    return { half, pageHeightPx: page, fillerPx: filler, footerPx };
  }

  let steps = 0;
  while (height(form) - page > SLACK_PX && filler > 0 && steps < FILLER_STEPS) {
    filler = Math.max(0, filler - FILLER_STEP_PX);
    setHeights(fillers, filler);
    steps += 1;
  }
  while (height(form) - page > SLACK_PX && footerPx > MIN_FOOTER_PX && steps < ALL_STEPS) {
    footerPx = Math.max(MIN_FOOTER_PX, footerPx - FOOTER_STEP_PX);
    setHeights(footerCells, footerPx);
    steps += 1;
  }
  for (const element of [form, root]) {
    element.style.height = `${page}px`;
    element.style.overflow = "hidden";
  }
  return { half, pageHeightPx: page, fillerPx: filler, footerPx };
}

export type GstA4PreviewScale = "fit" | "natural";

/** The scale of the page in a panel of the given width: 1 in "natural" mode or on a wide panel. */
export function gstA4PreviewScale(panelWidthPx: number, mode: GstA4PreviewScale): number {
  if (mode !== "fit" || !(panelWidthPx < FIT_BELOW_PX)) return 1;
  return Math.max(MIN_SCALE, Math.min(1, (panelWidthPx - 4) / GST_A4_PAGE_WIDTH_PX));
}

/**
 * Scales the frame from its top centre and pulls up the space the scaling
 * frees below it. The frame is held at the page's width and centred on the
 * panel first: a frame as wide as the panel would scale the page about the
 * panel's middle, not the page's, and cut its right side (the totals) off.
 * The frame is marked, so a capture for printing undoes the scale.
 */
export function applyGstA4Scale(frame: HTMLElement, scale: number, panelWidthPx: number = GST_A4_PAGE_WIDTH_PX): void {
  if (scale === 1) {
    frame.style.transform = "";
    frame.style.transformOrigin = "";
    frame.style.marginBottom = "";
    frame.style.marginLeft = "";
    frame.style.width = "";
    frame.removeAttribute(SCALED_PREVIEW_ATTRIBUTE);
    return;
  }
  frame.setAttribute(SCALED_PREVIEW_ATTRIBUTE, "true");
  frame.style.width = `${GST_A4_PAGE_WIDTH_PX}px`;
  frame.style.marginLeft = `${Math.round((panelWidthPx - GST_A4_PAGE_WIDTH_PX) / 2)}px`;
  frame.style.transform = `scale(${scale})`;
  frame.style.transformOrigin = "top center";
  frame.style.marginBottom = `${-Math.round(frame.offsetHeight * (1 - scale))}px`;
}
