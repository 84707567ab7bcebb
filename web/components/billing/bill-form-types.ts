// Shapes the bill editor's hooks and sections share.
import type { ScanItem } from "@/lib/billing/scan-to-cart";
import type { CatalogItem } from "@/lib/billing/catalog-discounts";
import type { GstA4Meta } from "@/lib/money/gst-a4-meta";

export const PAYMENT_METHODS = ["CASH", "UPI", "CARD", "BANK", "CREDIT"] as const;
export type PaymentMethod = (typeof PAYMENT_METHODS)[number];

export function isPaymentMethod(value: string): value is PaymentMethod {
  return (PAYMENT_METHODS as readonly string[]).includes(value);
}

/** An item of the branch's billing list (or one picked from a search). */
export type InventoryItem = ScanItem & CatalogItem & { [field: string]: unknown };

export interface BillingStaff {
  id: string;
  name: string;
}

/** The saved bill being changed: its number, GST A4 extras and date stay with it. */
export interface EditedBill {
  billNumber: string;
  gstA4Meta?: GstA4Meta;
  billIssuedAt?: string;
}
