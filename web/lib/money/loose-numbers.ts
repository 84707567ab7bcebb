// Numbers read from stored or posted records, where an amount or a quantity
// may arrive as a number or as decimal text.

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
