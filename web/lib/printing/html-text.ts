// Text placed into the HTML that printing builds (label sheets, the A4 bill).

const HTML_ESCAPES: Readonly<Record<string, string>> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
};

/**
 * Text safe in element content and in quoted attributes of either quote, so
 * no value can leave its attribute. Anything but text or a number prints as
 * nothing.
 */
export function escapeHtml(text: unknown): string {
  const value = typeof text === "string" ? text : typeof text === "number" ? String(text) : "";
  return value.replace(/[&<>"']/g, (char) => HTML_ESCAPES[char] ?? char);
}
