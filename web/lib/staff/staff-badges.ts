// Staff ID badges with the attendance barcode: which members get one, their
// initials, the HTML badge sheet and the PDF page layout. Every text on a
// badge comes from a staff record that anyone with the right to edit staff
// typed, so the sheet escapes all of it and takes a photo only as an image
// data URL.
import { escapeHtml } from "@/lib/printing/html-text";
import type { StaffBadgeFields } from "@/lib/printing/staff-card";
import type { StaffMember } from "./staff-profile";

export const STAFF_BADGE_TEXTS = {
  generate: (count: number) => `Generate ${count} barcode${count === 1 ? "" : "s"}`,
  regenerateAll: "Regenerate all",
  confirmRegenerate: "Regenerate barcodes for all active staff? Old printed labels will stop working.",
  generated: "Barcodes generated",
  generatedCount: (count: number) => `${count} staff barcode${count === 1 ? "" : "s"} ready`,
  generateFailed: "Bulk generate failed",
  regenerated: "Barcodes regenerated",
  regeneratedCount: (count: number) => `${count} staff barcode${count === 1 ? "" : "s"} updated`,
  regenerateFailed: "Bulk regenerate failed",
  printAll: "Print all",
  pdfAll: "PDF all",
  noBarcodes: "No barcodes yet",
  noBarcodesHint: "Generate barcodes first, then print or download.",
  exportFailed: "Export failed",
  printed: (count: number) => `${count} badge${count === 1 ? "" : "s"} sent to print`,
  pdfSaved: "Badges PDF downloaded",
  sheetTitle: "Staff ID badges",
  staffId: "Staff ID",
  pdfFileName: "staff-attendance-barcodes.pdf",
  barcodesTitle: "Attendance barcodes",
} as const;

const T = STAFF_BADGE_TEXTS;

export interface StaffBadge {
  name: string;
  roleTitle: string;
  phone: string | null;
  email: string | null;
  barcode: string;
  orgName: string | null;
  imageUrl: string | null;
}

/** Active members that carry a barcode, as badges. */
export function badgesOf(members: readonly StaffMember[], orgName: string | null): StaffBadge[] {
  return members
    .filter((member) => member.status === "ACTIVE" && (member.attendanceBarcode ?? "").trim() !== "")
    .map((member) => ({
      name: member.name,
      roleTitle: member.roleTitle,
      phone: member.phone,
      email: member.email,
      barcode: (member.attendanceBarcode ?? "").trim(),
      orgName: orgName?.trim() || null,
      imageUrl: member.imageUrl,
    }));
}

export function membersWithoutBarcode(members: readonly StaffMember[]): number {
  return members.filter((member) => member.status === "ACTIVE" && (member.attendanceBarcode ?? "").trim() === "").length;
}

export function membersWithBarcode(members: readonly StaffMember[]): number {
  return members.filter((member) => (member.attendanceBarcode ?? "").trim() !== "").length;
}

/** First letters of the first and last word, or the first two of a single word; "?" without a name. */
export function staffInitials(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter((word) => word !== "");
  if (words.length === 0) return "?";
  const first = words[0] ?? "";
  const last = words[words.length - 1] ?? "";
  const initials = words.length === 1 ? Array.from(first).slice(0, 2).join("") : `${Array.from(first)[0] ?? ""}${Array.from(last)[0] ?? ""}`;
  return initials.toUpperCase();
}

const IMAGE_DATA_URL = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/=\s]+$/i;

/** A photo is drawn only from an image data URL; anything else shows the initials. */
export function safeBadgePhoto(url: string | null | undefined): string | null {
  return typeof url === "string" && IMAGE_DATA_URL.test(url) ? url : null;
}

const SHEET_STYLE = `
*{box-sizing:border-box}body{margin:8mm;font-family:Arial,Helvetica,sans-serif;color:#111}
.sheet{display:flex;flex-wrap:wrap;gap:6mm}
.badge{width:85.6mm;border:1px solid #333;border-radius:3mm;overflow:hidden;page-break-inside:avoid;break-inside:avoid}
.band{background:#1f2937;color:#fff;font-weight:bold;font-size:11pt;padding:2mm 3mm;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.body{display:flex;gap:3mm;padding:3mm}
.photo{width:18mm;height:18mm;object-fit:cover;border-radius:2mm;flex:none}
.initials{width:18mm;height:18mm;border-radius:2mm;background:#e5e7eb;display:flex;align-items:center;justify-content:center;font-weight:bold;font-size:14pt;flex:none}
.info{min-width:0;font-size:9pt;line-height:1.35}.name{font-weight:bold;font-size:11pt}
.code{padding:0 3mm 3mm;text-align:center}.code svg{max-width:100%;height:auto}.code-text{font-family:monospace;font-size:9pt}
@media print{body{margin:5mm}}
`;

/**
 * The HTML badge sheet. `barcodeSvg` draws a code as SVG markup (made by the
 * DOM, so the code inside is already escaped); every record text is escaped here.
 */
export function buildBadgeSheetHtml(
  badges: readonly StaffBadge[],
  fields: StaffBadgeFields,
  barcodeSvg: (code: string) => string,
): string {
  const cards = badges.map((badge) => {
    const band = fields.showOrgName && badge.orgName ? badge.orgName : T.staffId;
    const photo = safeBadgePhoto(badge.imageUrl);
    const picture = photo
      ? `<img class="photo" alt="" src="${escapeHtml(photo)}">`
      : `<div class="initials">${escapeHtml(staffInitials(badge.name))}</div>`;
    const lines = [
      fields.showName ? `<div class="name">${escapeHtml(badge.name)}</div>` : "",
      fields.showRole && badge.roleTitle ? `<div>${escapeHtml(badge.roleTitle)}</div>` : "",
      fields.showPhone && badge.phone ? `<div>${escapeHtml(badge.phone)}</div>` : "",
      fields.showEmail && badge.email ? `<div>${escapeHtml(badge.email)}</div>` : "",
    ].join("");
    return (
      `<div class="badge"><div class="band">${escapeHtml(band)}</div>` +
      `<div class="body">${picture}<div class="info">${lines}</div></div>` +
      `<div class="code">${barcodeSvg(badge.barcode)}<div class="code-text">${escapeHtml(badge.barcode)}</div></div></div>`
    );
  });
  return (
    `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${escapeHtml(T.sheetTitle)}</title>` +
    `<style>${SHEET_STYLE}</style></head><body><div class="sheet">${cards.join("")}</div></body></html>`
  );
}

// ---------------------------------------------------------------------------
// The PDF: A4 portrait in millimetres, badges of 90 x 52 mm two to a row

export const BADGE_PDF_LAYOUT = {
  startX: 10,
  startY: 10,
  width: 90,
  height: 52,
  pitchX: 96,
  pitchY: 58,
  perRow: 2,
  bottomLimit: 280,
} as const;

export interface BadgePlacement {
  page: number;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where each badge goes; a new page starts when the next row would end below 280 mm. */
export function badgePdfLayout(count: number): BadgePlacement[] {
  const L = BADGE_PDF_LAYOUT;
  const placements: BadgePlacement[] = [];
  let page = 0;
  let y: number = L.startY;
  for (let index = 0; index < count; index += 1) {
    const column = index % L.perRow;
    if (column === 0 && index > 0) {
      y += L.pitchY;
      if (y + L.height > L.bottomLimit) {
        page += 1;
        y = L.startY;
      }
    }
    placements.push({ page, x: L.startX + column * L.pitchX, y, width: L.width, height: L.height });
  }
  return placements;
}

/** The badge canvas of the PDF, in pixels. */
export const BADGE_CANVAS = {
  width: 540,
  height: 312,
  band: 44,
  photo: { x: 16, y: 60, size: 104 },
  barcode: { x: 16, y: 182, width: 508, height: 90 },
  codeTextY: 296,
  bandMax: 34,
  nameMax: 22,
  roleMax: 26,
  emailMax: 30,
} as const;

/** The texts drawn on a badge's canvas, cut to their lengths and following the field switches. */
export function badgeCanvasTexts(badge: StaffBadge, fields: StaffBadgeFields): { band: string; lines: string[]; initials: string } {
  const C = BADGE_CANVAS;
  const band = (fields.showOrgName && badge.orgName ? badge.orgName : T.staffId).slice(0, C.bandMax);
  const lines = [
    fields.showName ? badge.name.slice(0, C.nameMax) : "",
    fields.showRole ? badge.roleTitle.slice(0, C.roleMax) : "",
    fields.showPhone ? (badge.phone ?? "") : "",
    fields.showEmail ? (badge.email ?? "").slice(0, C.emailMax) : "",
  ].filter((line) => line !== "");
  return { band, lines, initials: staffInitials(badge.name) };
}
