// The warning that a product of a similar name exists, and the next number of
// an automatic part prefix. A name is asked about 400 ms after the last
// keystroke and each answer is kept for 30 s; a failed ask counts as "none",
// since the warning only informs and must never stop a save by itself.
import { apiFetch, withQueryParams } from "@/lib/api/api-client";

import { isAutomaticPartPrefix, normalizePartNumber } from "./part-numbers";
import { variantCountText } from "./product-entry";

export const SIMILAR_NAME_DELAY_MS = 400;
export const SIMILAR_NAME_MIN_LENGTH = 2;
export const SIMILAR_NAME_CACHE_MS = 30_000;
/** Matches named in the inline warning; the confirmation lists them all. */
const INLINE_MATCHES = 2;
export const MAX_SUMMARY_BADGES = 6;

export const SIMILAR_PATH = "/api/v1/shop/products/similar";
export const NEXT_PART_PATH = "/api/v1/wholesale/part-numbers/next";

export const SIMILAR_TEXTS = {
  title: "A similar product already exists",
  stillAdd: "You can still add this one — different supplier, batch or cost is a separate product.",
  confirmBody: "Do you want to continue? Duplicate names are fine when the supplier, batch, cost or barcode is different.",
  viewExisting: "View existing product",
  cancel: "Cancel",
  continueSave: "Continue and save",
  searchBanner: (name: string) => `Search the stock list for "${name}" to review it.`,
} as const;

export interface SimilarProduct {
  productId: string;
  name: string;
  supplierName: string | null;
  variantCount: number;
  totalQuantity: number;
  sellPaise: string | null;
  createdAt: string | null;
  variantSummary: string[];
}

function recordOf(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

function count(value: unknown): number {
  const number = typeof value === "number" ? value : Number(value);
  return Number.isFinite(number) ? number : 0;
}

/** The server's list read loosely; entries without an id or name are dropped. */
export function parseSimilarProducts(answer: unknown): SimilarProduct[] {
  if (!Array.isArray(answer)) return [];
  const result: SimilarProduct[] = [];
  for (const entry of answer) {
    const record = recordOf(entry);
    const productId = text(record?.productId);
    const name = text(record?.name);
    if (!record || !productId || !name) continue;
    const sell = record.sellPaise;
    result.push({
      productId,
      name,
      supplierName: text(record.supplierName),
      variantCount: count(record.variantCount),
      totalQuantity: count(record.totalQuantity),
      sellPaise: typeof sell === "string" || typeof sell === "number" ? String(sell) : null,
      createdAt: text(record.createdAt),
      variantSummary: Array.isArray(record.variantSummary) ? record.variantSummary.filter((item): item is string => typeof item === "string") : [],
    });
  }
  return result;
}

/** "<name>[ (<supplier>)] — <n> variant(s)" of the first two, joined by " · ". */
export function similarInlineText(matches: readonly SimilarProduct[]): string {
  return matches
    .slice(0, INLINE_MATCHES)
    .map((match) => `${match.name}${match.supplierName ? ` (${match.supplierName})` : ""} — ${variantCountText(match.variantCount)}`)
    .join(" · ");
}

/** "<n> variant(s) · <qty> in stock[ · <supplier>] · added <date>". */
export function similarDetailText(match: SimilarProduct, timeZone = "Asia/Kolkata"): string {
  const parts = [variantCountText(match.variantCount), `${match.totalQuantity} in stock`];
  if (match.supplierName) parts.push(match.supplierName);
  const created = match.createdAt ? new Date(match.createdAt) : null;
  if (created && !Number.isNaN(created.getTime())) parts.push(`added ${created.toLocaleDateString("en-IN", { timeZone })}`);
  return parts.join(" · ");
}

/** The trimmed name worth asking about, or null. */
export function similarQueryName(name: string): string | null {
  const trimmed = name.trim();
  return trimmed.length >= SIMILAR_NAME_MIN_LENGTH ? trimmed : null;
}

export type SimilarFetcher = (name: string) => Promise<SimilarProduct[]>;

export async function fetchSimilarProducts(name: string): Promise<SimilarProduct[]> {
  try {
    return parseSimilarProducts(await apiFetch<unknown>(withQueryParams(SIMILAR_PATH, { name })));
  } catch {
    return [];
  }
}

/**
 * Answers kept per name for 30 s, so that typing back and forth or saving
 * right after the warning does not ask again.
 */
export class SimilarNameCache {
  private readonly answers = new Map<string, { at: number; matches: SimilarProduct[] }>();

  constructor(
    private readonly fetcher: SimilarFetcher = fetchSimilarProducts,
    private readonly now: () => number = Date.now,
  ) {}

  async lookup(name: string): Promise<SimilarProduct[]> {
    const key = name.trim().toLowerCase();
    const kept = this.answers.get(key);
    if (kept && this.now() - kept.at < SIMILAR_NAME_CACHE_MS) return kept.matches;
    const matches = await this.fetcher(name.trim());
    this.answers.set(key, { at: this.now(), matches });
    return matches;
  }
}

/**
 * Asks about a name after the typing pause and hands over the matches of the
 * name still in the field; an answer for an earlier name is dropped.
 */
export class SimilarNameWatcher {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private current = "";

  constructor(
    private readonly cache: SimilarNameCache,
    private readonly onMatches: (name: string, matches: SimilarProduct[]) => void,
  ) {}

  /** The field's text changed (or the dialog closed: pass active false). */
  update(name: string, active: boolean): void {
    this.current = active ? name.trim() : "";
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const query = active ? similarQueryName(name) : null;
    if (query === null) {
      this.onMatches(this.current, []);
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.cache.lookup(query).then((matches) => {
        if (query === this.current) this.onMatches(query, matches);
      });
    }, SIMILAR_NAME_DELAY_MS);
  }

  dispose(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.current = "";
  }
}

export interface NextPartAnswer {
  auto: boolean;
  next: string | null;
}

/** The next automatic part of a letters-only prefix; null when there is none or the ask fails. */
export async function fetchNextPartNumber(prefix: string): Promise<string | null> {
  const stem = normalizePartNumber(prefix);
  if (!isAutomaticPartPrefix(stem)) return null;
  try {
    const answer = recordOf(await apiFetch<unknown>(withQueryParams(NEXT_PART_PATH, { stem })));
    return answer?.auto === true ? text(answer.next) : null;
  } catch {
    return null;
  }
}
