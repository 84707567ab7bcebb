// Fields of stored records read as text or time: a stored record comes from
// the server, an older version or a hand edit, so a field may hold anything.

export function textField(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

export function nullableText(value: unknown): string | null {
  const text = textField(value);
  return text === "" ? null : text;
}

/** A stored timestamp as milliseconds; 0 when it is missing or unreadable. */
export function timeOf(value: unknown): number {
  const time = Date.parse(textField(value));
  return Number.isNaN(time) ? 0 : time;
}
