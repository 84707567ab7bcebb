// Printing and saving staff ID badges: cards on the card printer when the
// organisation uses one, else one full label per member on the label printer,
// else (or when a direct label print fails and the browser may take over) the
// HTML badge sheet from a hidden frame; and the PDF of all badges.
import JsBarcode from "jsbarcode";

import { printHtmlInHiddenFrame, downloadBlob } from "@/lib/printing/print-browser";
import { printRuntime } from "@/lib/printing/print-runtime";
import { isAnyDirectPrintTransportAvailable, printLabelRaw } from "@/lib/printing/print-transport";
import {
  isBrowserOnlyPrintMode,
  LABEL_NO_BRIDGE_MESSAGE,
  labelDirectPrintBlocked,
  labelPrintAllowsBrowserFallback,
  printerProfiles,
  shouldPrintLabelsViaBrowser,
} from "@/lib/printing/printer-profiles";
import { buildCardDocument, buildStaffLabelBytes, isFargoCardPrintEnabled, type StaffBadgeFields } from "@/lib/printing/staff-card";
import { isNativeShell } from "@/lib/shell/native-bridge";
import type { SaveFileOutcome } from "@/lib/shell/save-file";
import { BADGE_CANVAS, badgeCanvasTexts, badgePdfLayout, buildBadgeSheetHtml, safeBadgePhoto, STAFF_BADGE_TEXTS, type StaffBadge } from "@/lib/staff/staff-badges";

const SVG_NS = "http://www.w3.org/2000/svg";
const BARCODE_OPTIONS = { format: "CODE128", width: 1.4, height: 48, margin: 2, fontSize: 10, displayValue: true } as const;

/** A Code 128 SVG of the code with its text; the DOM escapes the code. */
export function badgeBarcodeSvg(code: string): string {
  const svg = document.createElementNS(SVG_NS, "svg");
  try {
    JsBarcode(svg, code, { ...BARCODE_OPTIONS, lineColor: "#000000", background: "#ffffff" });
  } catch {
    return "";
  }
  return new XMLSerializer().serializeToString(svg);
}

export function badgeSheetHtml(badges: readonly StaffBadge[], fields: StaffBadgeFields): string {
  return buildBadgeSheetHtml(badges, fields, badgeBarcodeSvg);
}

export type BadgePrintChannel = "card" | "label" | "browser";

/** Prints every badge by the organisation's printers; returns the way it went. */
export async function printStaffBadges(badges: readonly StaffBadge[], fields: StaffBadgeFields, orgSettings: unknown): Promise<BadgePrintChannel> {
  if (isFargoCardPrintEnabled(orgSettings) && !isBrowserOnlyPrintMode(orgSettings)) {
    for (const badge of badges) {
      const document = buildCardDocument(badge.name, badge.roleTitle, badge.phone, badge.email, badge.barcode, badge.orgName, badge.imageUrl, fields, 1);
      await printRuntime({ kind: "card", document });
    }
    return "card";
  }
  const profile = printerProfiles.resolve("label", orgSettings);
  const transportAvailable = await isAnyDirectPrintTransportAvailable();
  const nativeShell = isNativeShell();
  if (labelDirectPrintBlocked(profile, transportAvailable, nativeShell)) throw new Error(LABEL_NO_BRIDGE_MESSAGE);
  if (shouldPrintLabelsViaBrowser(profile, transportAvailable, nativeShell)) {
    await printHtmlInHiddenFrame(badgeSheetHtml(badges, fields));
    return "browser";
  }
  const staff = badges.map((badge) => ({
    staffName: badge.name,
    barcode: badge.barcode,
    roleTitle: fields.showRole ? badge.roleTitle : null,
    phone: fields.showPhone ? badge.phone : null,
    orgName: fields.showOrgName ? badge.orgName : null,
  }));
  try {
    const bytes = buildStaffLabelBytes(profile.language ?? "TSPL", staff);
    await printLabelRaw({ connection: profile.connection, printerName: profile.printerName ?? null, host: profile.host ?? null, port: profile.port }, bytes);
    return "label";
  } catch (error) {
    if (!labelPrintAllowsBrowserFallback(profile, nativeShell)) throw error;
    await printHtmlInHiddenFrame(badgeSheetHtml(badges, fields));
    return "browser";
  }
}

// ---------------------------------------------------------------------------
// The PDF

function loadImage(url: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => resolve(null);
    image.src = url;
  });
}

function barcodePng(code: string): string | null {
  const canvas = document.createElement("canvas");
  try {
    JsBarcode(canvas, code, { ...BARCODE_OPTIONS, displayValue: false, width: 2, height: 90, margin: 4 });
  } catch {
    return null;
  }
  return canvas.toDataURL("image/png");
}

async function badgeCanvas(badge: StaffBadge, fields: StaffBadgeFields): Promise<string> {
  const C = BADGE_CANVAS;
  const canvas = document.createElement("canvas");
  canvas.width = C.width;
  canvas.height = C.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error(STAFF_BADGE_TEXTS.exportFailed);
  const texts = badgeCanvasTexts(badge, fields);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, C.width, C.height);
  context.fillStyle = "#1f2937";
  context.fillRect(0, 0, C.width, C.band);
  context.fillStyle = "#ffffff";
  context.font = "bold 22px Arial, sans-serif";
  context.textBaseline = "middle";
  context.fillText(texts.band, 16, C.band / 2);

  const { x, y, size } = C.photo;
  const photoUrl = safeBadgePhoto(badge.imageUrl);
  const photo = photoUrl ? await loadImage(photoUrl) : null;
  if (photo && photo.naturalWidth > 0 && photo.naturalHeight > 0) {
    const side = Math.min(photo.naturalWidth, photo.naturalHeight);
    context.drawImage(photo, (photo.naturalWidth - side) / 2, (photo.naturalHeight - side) / 2, side, side, x, y, size, size);
  } else {
    context.fillStyle = "#e5e7eb";
    context.fillRect(x, y, size, size);
    context.fillStyle = "#111827";
    context.font = "bold 40px Arial, sans-serif";
    context.textAlign = "center";
    context.fillText(texts.initials, x + size / 2, y + size / 2);
    context.textAlign = "left";
  }
  context.fillStyle = "#111827";
  texts.lines.forEach((line, index) => {
    context.font = index === 0 && fields.showName ? "bold 24px Arial, sans-serif" : "18px Arial, sans-serif";
    context.fillText(line, 136, 76 + index * 26);
  });
  const bars = barcodePng(badge.barcode);
  const barsImage = bars ? await loadImage(bars) : null;
  if (barsImage) context.drawImage(barsImage, C.barcode.x, C.barcode.y, C.barcode.width, C.barcode.height);
  context.font = "16px monospace";
  context.textAlign = "center";
  context.fillText(badge.barcode, C.width / 2, C.codeTextY);
  return canvas.toDataURL("image/png");
}

export async function buildStaffBadgePdf(badges: readonly StaffBadge[], fields: StaffBadgeFields): Promise<Blob> {
  const { jsPDF } = await import("jspdf");
  const pdf = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4" });
  const layout = badgePdfLayout(badges.length);
  let page = 0;
  for (const [index, badge] of badges.entries()) {
    const place = layout[index];
    if (!place) continue;
    while (page < place.page) {
      pdf.addPage();
      page += 1;
    }
    pdf.addImage(await badgeCanvas(badge, fields), "PNG", place.x, place.y, place.width, place.height);
  }
  return pdf.output("blob");
}

/** Saves the badge sheet as a PDF; how it was saved and the file's name. */
export async function downloadStaffBadgePdf(badges: readonly StaffBadge[], fields: StaffBadgeFields): Promise<{ outcome: SaveFileOutcome; fileName: string }> {
  const outcome = await downloadBlob(await buildStaffBadgePdf(badges, fields), STAFF_BADGE_TEXTS.pdfFileName);
  return { outcome, fileName: STAFF_BADGE_TEXTS.pdfFileName };
}
