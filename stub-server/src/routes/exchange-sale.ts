// The bill an exchange's replacement goods are sold on, when the exchange
// names none: the replacements leave the shop as a sale like any other, taxed
// at their own rates and booked as a supply, and the goods taken back pay
// part of it (their own credit note gives their value back). Without it the
// replacements would leave stock untaxed and the money taken for them would
// never reach the books.
import type { ExchangeSaleAnswer } from "../../../web/lib/contract/local-routes-contract.js";
import type { StubBranch, StubItem, StubProduct, StubSale } from "../fixture.js";
import type { RouteContext } from "../router.js";
import { nextServerBillNumber, saleLinesOf } from "./sales-store.js";

export interface ReplacementItem {
  inventoryItemId?: string | null;
  name: string;
  qty: number;
  priceRupees: number;
  /** The rate the counter priced the replacement at, when it says so. */
  gstRatePercent?: number | null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function finite(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : null;
}

const rupees = (paise: number) => paise / 100;

/** Whether the bill was an inter-state supply (its tax went as IGST). */
export function isInterStateSale(sale: StubSale): boolean {
  const pricing = isRecord(sale.posted?.pricingJson) ? sale.posted.pricingJson : {};
  return pricing.supplyType === "INTER" || (finite(pricing.igstRupees) ?? 0) > 0;
}

/**
 * The GST rate a replacement is sold at: the counter's word, else the rate
 * its catalogue product carries, else the rate the original bill charged
 * the same item, else the original bill's rate.
 */
function replacementRate(context: RouteContext, sale: StubSale, item: ReplacementItem): number {
  if (sale.invoiceKind !== "TAX") return 0;
  const given = finite(item.gstRatePercent);
  if (given !== null && given >= 0) return given;
  const { data } = context.state;
  const stocked: (StubItem & { gstRatePercent?: unknown }) | undefined = item.inventoryItemId
    ? data.items.find((candidate) => candidate.id === item.inventoryItemId && candidate.organizationId === sale.organizationId)
    : undefined;
  const own = finite(stocked?.gstRatePercent);
  if (own !== null) return own;
  const product: StubProduct | undefined = stocked?.productId ? data.products.find((candidate) => candidate.id === stocked.productId) : undefined;
  const catalogue = finite(product?.defaultGstRatePercent);
  if (catalogue !== null) return catalogue;
  const pricing = isRecord(sale.posted?.pricingJson) ? sale.posted.pricingJson : {};
  const taxLines = Array.isArray(pricing.taxLines) ? pricing.taxLines : [];
  const index = sale.items.findIndex((line) => item.inventoryItemId && line.inventoryItemId === item.inventoryItemId);
  const billed = index === -1 ? null : finite(isRecord(taxLines[index]) ? (taxLines[index] as Record<string, unknown>).taxRatePercent : null);
  return billed ?? Math.max(0, sale.taxRatePercent);
}

/** The replacement's HSN/SAC code: its catalogue product's, else "00" as a blank one is written. */
function replacementHsn(context: RouteContext, sale: StubSale, item: ReplacementItem): string {
  const { data } = context.state;
  const stocked = item.inventoryItemId ? data.items.find((candidate) => candidate.id === item.inventoryItemId && candidate.organizationId === sale.organizationId) : undefined;
  const product = stocked?.productId ? data.products.find((candidate) => candidate.id === stocked.productId) : undefined;
  const code = (product?.hsnSac ?? "").replace(/\s+/g, "").slice(0, 8);
  return code === "" ? "00" : code;
}

/** The tax inside a price that includes it, in paise: taxable rounded to the paisa, the rest is GST. */
function taxInside(linePaise: number, rate: number): { taxable: number; gst: number } {
  if (!(rate > 0)) return { taxable: linePaise, gst: 0 };
  const taxable = Math.floor((linePaise * 100) / (100 + rate) + 0.5);
  return { taxable, gst: linePaise - taxable };
}

/**
 * The replacement bill of an exchange against `sale`, or null when the
 * replacements are worth nothing. Priced as the counter prices a bill whose
 * prices include tax; split as the original bill was (within the state or
 * across); the returned goods' value (up to the bill's) is what it is paid
 * with first, so its total is what the customer still pays.
 */
export function replacementSale(
  context: RouteContext,
  branch: StubBranch,
  sale: StubSale,
  items: readonly ReplacementItem[],
  facts: { id: string; exchangeId: string; returnValuePaise: number; paymentMethod: string; createdAt: string },
): StubSale | null {
  const taxBill = sale.invoiceKind === "TAX";
  const inter = taxBill && isInterStateSale(sale);
  const original = isRecord(sale.posted?.pricingJson) ? sale.posted.pricingJson : {};
  const taxLines: Record<string, unknown>[] = [];
  let value = 0;
  const heads = { taxable: 0, cgst: 0, sgst: 0, igst: 0 };
  for (const item of items) {
    const linePaise = Math.round(item.qty * Math.round(item.priceRupees * 100));
    const rate = replacementRate(context, sale, item);
    const { taxable, gst } = taxInside(linePaise, rate);
    const cgst = inter ? 0 : Math.floor((gst + 1) / 2);
    const sgst = inter ? 0 : gst - cgst;
    const igst = inter ? gst : 0;
    value += linePaise;
    heads.taxable += taxable;
    heads.cgst += cgst;
    heads.sgst += sgst;
    heads.igst += igst;
    taxLines.push({ hsnSac: replacementHsn(context, sale, item), qty: item.qty, taxableRupees: rupees(taxable), taxRatePercent: rate, gstRupees: rupees(gst), cgstRupees: rupees(cgst), sgstRupees: rupees(sgst), igstRupees: rupees(igst) });
  }
  if (value <= 0) return null;
  const paidWithReturn = Math.min(value, Math.max(0, facts.returnValuePaise));
  const gst = heads.cgst + heads.sgst + heads.igst;
  const firstRate = finite(taxLines[0]?.taxRatePercent) ?? 0;
  const pricingJson: Record<string, unknown> = {
    subtotalRupees: rupees(value),
    afterCatalogDiscountRupees: rupees(value),
    taxableRupees: rupees(heads.taxable),
    gstRupees: rupees(gst),
    cgstRupees: rupees(heads.cgst),
    sgstRupees: rupees(heads.sgst),
    igstRupees: rupees(heads.igst),
    taxIncluded: taxBill,
    taxRatePercent: firstRate,
    roundOffRupees: 0,
    exchangeReturnRupees: rupees(paidWithReturn),
    documentType: "EXCHANGE_INVOICE",
    ...(taxBill ? { taxLines, supplyType: inter ? "INTER" : "INTRA" } : {}),
  };
  // The place and the parties of the supply are the original bill's.
  for (const field of ["placeOfSupply", "sellerStateCode", "buyerStateCode", "sellerGstin", "buyerGstin"] as const) {
    if (taxBill && typeof original[field] === "string") pricingJson[field] = original[field];
  }
  const organization = context.state.data.organizations.find((candidate) => candidate.id === sale.organizationId);
  return {
    id: facts.id,
    organizationId: sale.organizationId,
    branchId: branch.id,
    invoiceKind: sale.invoiceKind,
    billNumber: nextServerBillNumber(context.state, sale.organizationId, organization?.name ?? ""),
    status: "COMPLETED",
    customerId: sale.customerId,
    customerName: sale.customerName,
    customerPhone: sale.customerPhone,
    customerGstin: taxBill ? sale.customerGstin : null,
    staffId: null,
    salesBoyName: null,
    paymentMethod: facts.paymentMethod,
    discountPercent: 0,
    discountRupees: 0,
    taxRatePercent: taxBill ? firstRate : 0,
    taxIncluded: taxBill,
    gstA4Meta: null,
    totalRupees: rupees(value - paidWithReturn),
    createdAt: facts.createdAt,
    items: saleLinesOf(items.map((item) => ({ name: item.name, qty: item.qty, priceRupees: item.priceRupees, inventoryItemId: item.inventoryItemId ?? null }))),
    createdByUserId: context.session?.user.id ?? null,
    posted: { pricingJson, gstPaise: String(gst), exchangeReturnId: facts.exchangeId, exchangeOfSaleId: sale.id },
  };
}

function paiseText(value: unknown): string {
  return String(Math.round((finite(value) ?? 0) * 100));
}

/**
 * The bill `sale` as an exchange's answer names it: its number and the tax it
 * charged, read from the same stored pricing the books post it from, so the
 * exchange invoice states what the books hold for that sale.
 */
export function exchangeSaleOf(sale: StubSale): ExchangeSaleAnswer {
  const pricing = isRecord(sale.posted?.pricingJson) ? sale.posted.pricingJson : {};
  const taxLines = (Array.isArray(pricing.taxLines) ? pricing.taxLines : []).filter(isRecord).map((line) => ({
    hsnSac: typeof line.hsnSac === "string" ? line.hsnSac : "",
    qty: finite(line.qty) ?? 0,
    taxableRupees: finite(line.taxableRupees) ?? 0,
    taxRatePercent: finite(line.taxRatePercent) ?? 0,
    gstRupees: finite(line.gstRupees) ?? 0,
    cgstRupees: finite(line.cgstRupees) ?? 0,
    sgstRupees: finite(line.sgstRupees) ?? 0,
    igstRupees: finite(line.igstRupees) ?? 0,
  }));
  const taxBill = sale.invoiceKind === "TAX";
  return {
    id: sale.id,
    billNumber: sale.billNumber,
    taxablePaise: paiseText(pricing.taxableRupees ?? pricing.subtotalRupees),
    cgstPaise: paiseText(pricing.cgstRupees),
    sgstPaise: paiseText(pricing.sgstRupees),
    igstPaise: paiseText(pricing.igstRupees),
    supplyType: taxBill ? (isInterStateSale(sale) ? "INTER" : "INTRA") : null,
    placeOfSupply: typeof pricing.placeOfSupply === "string" && pricing.placeOfSupply !== "" ? pricing.placeOfSupply : null,
    taxLines: taxBill ? taxLines : [],
  };
}
