// Which bills print as the GST A4 form, apart from the form's renderer: a bill
// screen asks it on every page, and the renderer loads only when the answer is yes.
import { normalizeInvoiceKind } from "./bill-texts";

/** Tax bills on sheets print as the GST A4 form; everything else as a receipt. */
export function usesGstA4Layout(invoiceKind: unknown, paperSize: unknown): boolean {
  return normalizeInvoiceKind(invoiceKind) !== "RETAIL" && (paperSize === "A4" || paperSize === "A4_HALF");
}
