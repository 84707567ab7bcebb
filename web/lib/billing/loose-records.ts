// Reading the loose records the bill editor gets back: server answers,
// JSON columns and what the browser stored, where any field may be missing
// or of another type.

import { recordOf } from "@/lib/money/loose-numbers";

/** Stored JSON text as a record; null for no text, bad JSON or anything but an object. */
export function parseStoredRecord(stored: string | null): Record<string, unknown> | null {
  if (!stored) return null;
  try {
    return recordOf(JSON.parse(stored) as unknown);
  } catch {
    return null;
  }
}

/** Text as stored; "" for anything else. */
export function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Text without its surrounding blanks; "" for anything else. */
export function trimmedText(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/** A finite amount of 0 or more; 0 for anything else. */
export function amountOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : 0;
}
