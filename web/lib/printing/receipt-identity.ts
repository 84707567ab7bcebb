// Which bill a receipt preview shows, so the printer can reuse a preview that
// is already on screen instead of rendering the bill a second time.

export interface ReceiptIdentitySource {
  billNumber?: string | null;
  totalPaise?: string | number | bigint | null;
  invoiceKind?: unknown;
}

/** "<RETAIL|TAX>:<bill number>:<total in paise>", with "draft" and "0" for blanks. */
export function receiptPrintIdentity({ billNumber, totalPaise, invoiceKind }: ReceiptIdentitySource): string {
  const kind = invoiceKind === "RETAIL" ? "RETAIL" : "TAX";
  const number = (billNumber ?? "").trim() || "draft";
  const total = String(totalPaise ?? "").trim() || "0";
  return `${kind}:${number}:${total}`;
}
