// Part numbers of wholesale-style items: what may be typed, the normal form,
// a product prefix joined to a variant suffix, packaging codes, and the stem
// of an automatic sequence (letters followed by two digits). Label and
// packaging pages read the same functions, so a code prints as it was saved.

/** Longest part number the inputs keep. */
export const PART_NUMBER_MAX_LENGTH = 40;

/** Longest packaging code a label can carry. */
export const PACK_CODE_MAX_LENGTH = 64;

/** Pieces per packaging offered as one-click choices. */
export const PACK_SIZE_PRESETS: readonly number[] = [4, 5, 6, 10, 12, 15, 16, 20, 24, 30];

/** Sequence numbers of an automatic part run from 01 to this. */
export const PART_SEQUENCE_MAX = 99;

const AUTO_PREFIX = /^[A-Z]{2,6}$/;
const STEM_WITH_SEQUENCE = /^([A-Z]{2,6})(\d{2})$/;

/** What a part-number input keeps of typed text: A–Z, 0–9 and single hyphens, upper case, at most 40. */
export function partNumberInput(text: string | null | undefined): string {
  return (text ?? "")
    .toUpperCase()
    .replace(/\s+/g, "")
    .replace(/[^A-Z0-9-]/g, "")
    .replace(/-+/g, "-")
    .slice(0, PART_NUMBER_MAX_LENGTH);
}

/** The stored form: as typed through the input, without a hyphen at either end. */
export function normalizePartNumber(text: string | null | undefined): string {
  return partNumberInput(text).replace(/^-/, "").replace(/-$/, "");
}

/** A variant's full part: the suffix alone when it already carries the prefix, else both joined by a hyphen. */
export function joinPartNumber(prefix: string | null | undefined, suffix: string | null | undefined): string {
  const head = normalizePartNumber(prefix);
  const tail = normalizePartNumber(suffix);
  if (head !== "" && tail !== "") return tail.startsWith(head) ? tail : normalizePartNumber(`${head}-${tail}`);
  return head || tail;
}

/** "<part>-<pieces per pack>", or null when either is missing or the code would be too long. */
export function packCode(part: string | null | undefined, packPcs: number | string | null | undefined): string | null {
  const text = (part ?? "").trim();
  const pack = Math.round(Number(packPcs));
  if (text === "" || !Number.isFinite(pack) || pack < 1) return null;
  const code = `${text}-${pack}`;
  return code.length > PACK_CODE_MAX_LENGTH ? null : code;
}

/** Whole packagings that the pieces fill; 0 for a pack below one piece or negative pieces. */
export function cartonCount(pieces: number, packPcs: number): number {
  const pack = Math.round(packPcs);
  const count = Math.round(pieces);
  if (!Number.isFinite(pack) || !Number.isFinite(count) || pack < 1 || count < 0) return 0;
  return Math.floor(count / pack);
}

export interface PartStem {
  stem: string;
  sequence: number;
}

/** A part of 2–6 letters and a two-digit number 01–99, split; null for anything else. */
export function splitPartStem(part: string | null | undefined): PartStem | null {
  const match = STEM_WITH_SEQUENCE.exec(normalizePartNumber(part));
  if (!match) return null;
  const sequence = Number(match[2]);
  if (sequence < 1 || sequence > PART_SEQUENCE_MAX) return null;
  return { stem: match[1] as string, sequence };
}

/** Letters only (2–6): the server numbers each variant of such a prefix on save. */
export function isAutomaticPartPrefix(prefix: string | null | undefined): boolean {
  return AUTO_PREFIX.test(normalizePartNumber(prefix));
}

/** "<stem><nn>" for a sequence number. */
export function partWithSequence(stem: string, sequence: number): string {
  return `${stem}${String(sequence).padStart(2, "0")}`;
}
