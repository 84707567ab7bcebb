// Fields read from stored or posted records, where an amount or a quantity
// may arrive as a number or as decimal text (and, the other way round, a
// name or a code that may arrive as a number), and a nested record may be
// missing or of another type.

/** The value as a record of fields, or null when it is not an object (arrays are not). */
export function recordOf(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** A finite number or numeric text (blank text is not a number); anything else is null. */
export function numberOrNull(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

/** As `numberOrNull`, with 0 for what is not a number. */
export function numberOrZero(value: unknown): number {
  return numberOrNull(value) ?? 0;
}

/** Text as it was stored, a finite number as its digits; anything else is "". */
export function recordText(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}
