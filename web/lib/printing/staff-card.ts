// Staff identity cards: the card document, which of its fields show, and the
// text the card printer speaks (a plain line language: a form of TEXT and
// BARCODE lines, then PRINT).
import { FULL_LABEL_FIELDS_DEFAULT, type ShopLabelData } from "./label-document";
import { encodeLabelText, tsplLabelText, zplLabelText } from "./label-encoders";
import type { LabelLanguage } from "./printer-config";
import { toPrintableAscii } from "./printer-text";
import { recordOf } from "@/lib/money/loose-numbers";

export interface StaffBadgeFields {
  showName: boolean;
  showPhone: boolean;
  showEmail: boolean;
  showRole: boolean;
  showOrgName: boolean;
}

export const DEFAULT_STAFF_BADGE_FIELDS: Readonly<StaffBadgeFields> = Object.freeze({
  showName: true,
  showPhone: true,
  showEmail: false,
  showRole: true,
  showOrgName: true,
});

export interface StaffBadgeDocument {
  kind: "staff_badge";
  staffName: string;
  roleTitle: string;
  phone: string | null;
  email: string | null;
  barcode: string;
  orgName: string | null;
  imageUrl: string | null;
  fields: StaffBadgeFields;
  widthMm: number;
  heightMm: number;
  copies: number;
}

/** A CR80 card. */
const CARD_WIDTH_MM = 85.6;
const CARD_HEIGHT_MM = 54;
const MAX_CARD_COPIES = 50;

function trimmedOrNull(value: string | null | undefined): string | null {
  const text = (value ?? "").trim();
  return text === "" ? null : text;
}

function clampCopies(copies: number | null | undefined): number {
  if (typeof copies !== "number" || !Number.isFinite(copies)) return 1;
  return Math.min(MAX_CARD_COPIES, Math.max(1, Math.floor(copies)));
}

/** The organisation's badge switches: every one on unless stored false, except e-mail, on only when stored true. */
export function staffBadgeFieldsFromSettings(orgSettings: unknown): StaffBadgeFields {
  const stored = recordOf(recordOf(orgSettings)?.staffBarcodeLabel);
  if (!stored) return { ...DEFAULT_STAFF_BADGE_FIELDS };
  return {
    showName: stored.showName !== false,
    showPhone: stored.showPhone !== false,
    showEmail: stored.showEmail === true,
    showRole: stored.showRole !== false,
    showOrgName: stored.showOrgName !== false,
  };
}

/** Whether this organisation prints staff cards on a card printer (set by the maker, never by a page). */
export function isFargoCardPrintEnabled(orgSettings: unknown): boolean {
  const settings = recordOf(orgSettings);
  return settings?.fargoCardPrintEnabled === true || recordOf(settings?.shop)?.fargoCardPrintEnabled === true;
}

export function buildCardDocument(
  staffName: string,
  roleTitle: string,
  phone: string | null | undefined,
  email: string | null | undefined,
  barcode: string,
  orgName: string | null | undefined,
  imageUrl: string | null | undefined,
  fields: StaffBadgeFields = DEFAULT_STAFF_BADGE_FIELDS,
  copies = 1,
): StaffBadgeDocument {
  return {
    kind: "staff_badge",
    staffName,
    roleTitle,
    phone: trimmedOrNull(phone),
    email: trimmedOrNull(email),
    barcode,
    orgName: trimmedOrNull(orgName),
    imageUrl: imageUrl ?? null,
    fields: { ...fields },
    widthMm: CARD_WIDTH_MM,
    heightMm: CARD_HEIGHT_MM,
    copies: clampCopies(copies),
  };
}

const LINE_END = "\r\n";
const FIRST_LINE_Y = 40;
const TEXT_X = 40;

/**
 * A quoted value of the card language ends at the first double quote, so a
 * quote in a name would end the field early and turn the rest of the name
 * into commands; it prints as an apostrophe instead.
 */
function cardText(text: string, max: number): string {
  return toPrintableAscii(text.replace(/"/g, "'"), max);
}

function cardForm(document: StaffBadgeDocument): string[] {
  const { fields } = document;
  const lines = ["~CREATE", "FORM"];
  let y = FIRST_LINE_Y;
  const text = (value: string, max: number, advance: number) => {
    lines.push(`TEXT ${TEXT_X},${y},"${cardText(value, max)}"`);
    y += advance;
  };
  if (fields.showOrgName && document.orgName) text(document.orgName, 32, 36);
  if (fields.showName) text(document.staffName, 32, 36);
  if (fields.showRole && document.roleTitle.trim() !== "") text(document.roleTitle, 32, 32);
  if (fields.showPhone && document.phone) text(document.phone, 24, 28);
  if (fields.showEmail && document.email) text(document.email, 36, 28);
  lines.push(`BARCODE ${TEXT_X},${y + 20},"${cardText(document.barcode, 24)}"`);
  lines.push("PRINT");
  return lines;
}

/** The card printer's text for every copy; it is sent once. */
export function buildFargoCardText(document: StaffBadgeDocument): string {
  const form = cardForm(document).join(LINE_END) + LINE_END;
  const copies = Math.max(1, clampCopies(document.copies));
  return Array.from({ length: copies }, () => form).join(LINE_END);
}

export function buildFargoCardBytes(document: StaffBadgeDocument): Uint8Array {
  return new TextEncoder().encode(buildFargoCardText(document));
}

// ---------------------------------------------------------------------------
// Staff labels: one full shop label per member on the label printer

export interface StaffLabel {
  staffName: string;
  barcode: string;
  roleTitle?: string | null;
  phone?: string | null;
  orgName?: string | null;
}

const STAFF_LABEL_SEPARATOR = " · ";

function staffLabelData(member: StaffLabel, orgName: string | null | undefined): ShopLabelData {
  const parts = [trimmedOrNull(member.roleTitle), trimmedOrNull(member.phone)].filter((part): part is string => part !== null);
  const shop = trimmedOrNull(member.orgName) ?? trimmedOrNull(orgName);
  return {
    name: member.staffName,
    barcode: member.barcode,
    description: parts.length > 0 ? parts.join(STAFF_LABEL_SEPARATOR) : null,
    branding: { shopName: shop, brandName: shop, logoUrl: null },
    fields: { ...FULL_LABEL_FIELDS_DEFAULT },
  };
}

/** Every member's full label in the pair framing, in order, as one printer text. */
export function buildStaffLabelBytes(language: LabelLanguage, staff: readonly StaffLabel[], orgName?: string | null): Uint8Array {
  const text = language === "ZPL" ? zplLabelText : tsplLabelText;
  return encodeLabelText(staff.map((member) => text("full", staffLabelData(member, orgName), 1)).join(""));
}
