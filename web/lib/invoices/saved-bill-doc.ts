// The bill document of a saved sale at checkout: the editor's live document
// with the saved number and time; the answer's pricing snapshot (when it
// carries one, or a wallet amount was used) wins field by field, and its total
// is the document's.
import type { SavedSale } from "@/lib/billing/checkout-answer";
import { reconcilePricing } from "@/lib/billing/line-amounts";
import type { SalePricing } from "@/lib/money/sale-pricing";
import type { JsonObject } from "@/lib/offline/store/local-db-types";

import { type InvoiceDoc, withItemsAlias } from "./invoice-doc";

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
}

export function savedBillDoc(live: InvoiceDoc, sale: SavedSale, options: { walletUsed: boolean }): InvoiceDoc {
  const doc: InvoiceDoc = { ...live, billNumber: text(sale.billNumber) ?? live.billNumber ?? null };
  const createdAt = text(sale.createdAt);
  if (createdAt && Number.isFinite(Date.parse(createdAt))) doc.createdAt = createdAt;
  if (text(sale.notes)) doc.notes = text(sale.notes);
  const snapshot = record(sale.pricingJson);
  const total = sale.totalPaise;
  if ((snapshot || options.walletUsed) && live.pricing) {
    const merged = { ...live.pricing } as Record<string, unknown>;
    for (const [field, value] of Object.entries(snapshot ?? {})) if (value !== undefined && value !== null) merged[field] = value;
    doc.pricing = reconcilePricing(merged as unknown as SalePricing, doc.items, total ?? live.totalPaise) ?? live.pricing;
  }
  if (total !== undefined && total !== null && String(total).trim() !== "") doc.totalPaise = total;
  const irn = text(sale.irn);
  if (irn) doc.einvoice = { irn, ackNo: text(sale.ackNo), signedQr: text(sale.signedQr) };
  return doc;
}

/**
 * The saved bill as its own page reads it (the detail route's `sale`), when
 * the save's answer already is that: a bill kept on this device and not yet
 * on the server, whose detail this device answers from the very record the
 * save wrote. The saved bill's page, which Save & print opens next, then
 * draws the bill at once instead of reading it again behind a loading pass.
 * A bill the server saved answers its post with fewer of the page's fields
 * (what the server allows done with it), so the page asks for that one.
 */
export function savedBillDetailRecord(sale: SavedSale): JsonObject | null {
  if (sale._pendingSync !== true || typeof sale.id !== "string" || sale.id === "") return null;
  return withItemsAlias(sale as JsonObject);
}
