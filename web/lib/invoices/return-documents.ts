// A return or exchange made against a saved bill, as its papers and the bill
// page state it: the credit note (or exchange receipt) document the receipt
// prints, and the tax the return gives back. The tax is worked out as the
// books work out the return's credit note: each returned line's share of its
// bill line's tax, or, for a bill stored without tax lines, the bill's rate
// taken out of the refund.
import { cartLineKey, normalizeCartLines } from "@/lib/billing/cart";
import { type SupplyType, type TaxLine } from "@/lib/money/gst";
import { numberOrZero } from "@/lib/money/loose-numbers";
import { paiseToRupees, roundToPaise, rupeesToPaise, toPaiseBigInt } from "@/lib/money/money";
import { parsePricingJson, type SalePricing } from "@/lib/money/sale-pricing";
import type { JsonObject, SaleLine } from "@/lib/offline/store/local-db-types";

import { normalizeInvoiceKind } from "./bill-texts";
import { invoiceDocFromSale, saleItems, type InvoiceDoc, type InvoiceDocContext } from "./invoice-doc";

const RETURN_DOC_TEXTS = {
  refundToCustomer: "Refund to customer",
  customerPays: "Customer pays",
  nothingToSettle: "Nothing to settle",
} as const;

export type ReturnReceiptType = "RETURN" | "EXCHANGE";

/** One line of a return receipt: goods taken back, or (an exchange) goods handed out instead. */
export interface ReturnReceiptLine {
  lineKey: string | null;
  inventoryItemId: string | null;
  productName: string;
  size: string | null;
  returnQty: number;
  unitPricePaise: bigint;
  lineRefundPaise: bigint;
  isExchangeIn: boolean;
}

/**
 * The bill an exchange's replacement goods were sold on, and the tax it
 * charged them as its books post that sale (rupees).
 */
export interface ExchangeSaleTax {
  id: string;
  billNumber: string;
  taxableRupees: number;
  cgstRupees: number;
  sgstRupees: number;
  igstRupees: number;
  gstRupees: number;
  supplyType: SupplyType;
  placeOfSupply: string | null;
  taxLines: TaxLine[];
}

/** A return receipt as the server (or this device) stores and answers it. */
export interface ReturnReceipt {
  id: string;
  returnNumber: string;
  type: ReturnReceiptType;
  reason: string | null;
  refundMethod: string | null;
  createdAt: string;
  returnValuePaise: bigint;
  exchangeValuePaise: bigint;
  refundAmountPaise: bigint;
  additionalPaidPaise: bigint;
  lines: ReturnReceiptLine[];
  /** An exchange's replacement bill; null on a return, or while no bill has sold the replacements yet. */
  exchangeSale: ExchangeSaleTax | null;
}

function text(value: unknown): string {
  return typeof value === "string" ? value.trim() : typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

function paise(value: unknown): bigint {
  try {
    const amount = toPaiseBigInt(value as Parameters<typeof toPaiseBigInt>[0]);
    return amount > 0n ? amount : 0n;
  } catch {
    return 0n;
  }
}

function finiteOrZero(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** Whole paise as text (as the answer carries them), in rupees; null when it is not that. */
function paiseTextRupees(value: unknown): number | null {
  return typeof value === "string" && /^-?\d+$/.test(value.trim()) ? paiseToRupees(Number(value.trim())) : null;
}

/** The replacement bill an exchange's answer names; null when it names none or not whole. */
function readExchangeSale(raw: unknown): ExchangeSaleTax | null {
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return null;
  const record = raw as Record<string, unknown>;
  const id = text(record.id);
  const billNumber = text(record.billNumber);
  const [taxable, cgst, sgst, igst] = [record.taxablePaise, record.cgstPaise, record.sgstPaise, record.igstPaise].map(paiseTextRupees);
  if (id === "" || billNumber === "" || taxable == null || cgst == null || sgst == null || igst == null) return null;
  const taxLines: TaxLine[] = (Array.isArray(record.taxLines) ? record.taxLines : [])
    .filter((line): line is Record<string, unknown> => typeof line === "object" && line !== null)
    .map((line) => ({
      hsnSac: text(line.hsnSac),
      qty: finiteOrZero(line.qty),
      taxableRupees: finiteOrZero(line.taxableRupees),
      taxRatePercent: finiteOrZero(line.taxRatePercent),
      gstRupees: finiteOrZero(line.gstRupees),
      cgstRupees: finiteOrZero(line.cgstRupees),
      sgstRupees: finiteOrZero(line.sgstRupees),
      igstRupees: finiteOrZero(line.igstRupees),
    }));
  return {
    id,
    billNumber,
    taxableRupees: taxable,
    cgstRupees: cgst,
    sgstRupees: sgst,
    igstRupees: igst,
    gstRupees: paiseToRupees(rupeesToPaise(cgst) + rupeesToPaise(sgst) + rupeesToPaise(igst)),
    supplyType: record.supplyType === "INTER" || igst > 0 ? "INTER" : "INTRA",
    placeOfSupply: text(record.placeOfSupply) || null,
    taxLines,
  };
}

/** Reads a return receipt from an answer or a stored record; null when it is not one. */
export function readReturnReceipt(raw: unknown): ReturnReceipt | null {
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return null;
  const record = raw as Record<string, unknown>;
  const id = text(record.id);
  const returnNumber = text(record.returnNumber);
  if (id === "" || returnNumber === "") return null;
  const lines = (Array.isArray(record.lines) ? record.lines : [])
    .filter((line): line is Record<string, unknown> => typeof line === "object" && line !== null)
    .map((line) => {
      const qty = Math.max(0, numberOrZero(line.returnQty));
      const unit = paise(line.unitPricePaise);
      const given = line.lineRefundPaise === undefined ? null : paise(line.lineRefundPaise);
      return {
        lineKey: text(line.lineKey) || null,
        inventoryItemId: text(line.inventoryItemId) || null,
        productName: text(line.productName) || text(line.name),
        size: text(line.size) || null,
        returnQty: qty,
        unitPricePaise: unit,
        lineRefundPaise: given ?? rupeesToPaise(roundToPaise(qty * paiseToRupees(unit))),
        isExchangeIn: line.isExchangeIn === true,
      };
    });
  return {
    id,
    returnNumber,
    type: record.type === "EXCHANGE" ? "EXCHANGE" : "RETURN",
    reason: text(record.reason) || null,
    refundMethod: text(record.refundMethod) || null,
    createdAt: text(record.createdAt),
    returnValuePaise: paise(record.returnValuePaise),
    exchangeValuePaise: paise(record.exchangeValuePaise),
    refundAmountPaise: paise(record.refundAmountPaise),
    additionalPaidPaise: paise(record.additionalPaidPaise),
    lines,
    exchangeSale: record.type === "EXCHANGE" ? readExchangeSale(record.exchangeSale) : null,
  };
}

/** The tax a return gives back, in rupees; its lines' own shares beside it. */
export interface ReturnTax {
  valueRupees: number;
  taxableRupees: number;
  cgstRupees: number;
  sgstRupees: number;
  igstRupees: number;
  gstRupees: number;
  supplyType: SupplyType;
  /** One per returned line, in the receipt's order. */
  taxLines: TaxLine[];
}

interface Heads {
  cgst: bigint;
  sgst: bigint;
  igst: bigint;
}

function shareOf(rupees: unknown, fraction: number): bigint {
  const value = typeof rupees === "number" && Number.isFinite(rupees) ? rupees : 0;
  return BigInt(Math.round(value * 100 * fraction));
}

/** The bill line a returned line names: by its key, as the returnable lines were keyed. */
function saleLineIndex(lines: readonly SaleLine[], lineKey: string | null, name: string): number {
  const keys = lines.map((line) => {
    const stored = text((line as Record<string, unknown>).lineKey);
    if (stored) return stored;
    const cart = normalizeCartLines([line])[0];
    return cart ? cartLineKey(cart) : "";
  });
  const byKey = lineKey ? keys.indexOf(lineKey) : -1;
  if (byKey >= 0) return byKey;
  const lower = name.toLowerCase();
  return lines.findIndex((line) => text(line.name).toLowerCase() === lower);
}

/**
 * The tax of the goods a return takes back: the same figures the books post
 * for its credit note. A retail bill's return carries no tax.
 */
export function returnTaxOf(sale: JsonObject, receipt: ReturnReceipt): ReturnTax {
  const pricing: SalePricing | null = parsePricingJson(sale.pricingJson);
  const interState = (pricing?.igstRupees ?? 0) > 0 || pricing?.supplyType === "INTER";
  const taxBill = normalizeInvoiceKind(sale.invoiceKind) === "TAX";
  const items = saleItems(sale);
  const taxLines = pricing?.taxLines ?? [];
  const perLineTaxLines = taxLines.length >= items.length;
  // The bill's own rate, as the books take it; a copy of the bill without that column has it in its pricing.
  const rate = Math.max(0, numberOrZero(sale.taxRatePercent) || (pricing?.taxRatePercent ?? 0));
  const total: Heads = { cgst: 0n, sgst: 0n, igst: 0n };
  let value = 0n;
  const lines: TaxLine[] = [];
  for (const returned of receipt.lines) {
    if (returned.isExchangeIn) continue;
    value += returned.lineRefundPaise;
    const heads: Heads = { cgst: 0n, sgst: 0n, igst: 0n };
    const index = saleLineIndex(items, returned.lineKey, returned.productName);
    const line = index >= 0 ? items[index] : undefined;
    const taxLine = line && perLineTaxLines ? taxLines[index] : undefined;
    let lineRate = 0;
    if (taxBill && line && numberOrZero(line.qty) > 0 && taxLine) {
      const fraction = returned.returnQty / numberOrZero(line.qty);
      heads.cgst = shareOf(taxLine.cgstRupees, fraction);
      heads.sgst = shareOf(taxLine.sgstRupees, fraction);
      heads.igst = shareOf(taxLine.igstRupees, fraction);
      lineRate = taxLine.taxRatePercent;
    } else if (taxBill && line && rate > 0) {
      const gst = BigInt(Math.round((Number(returned.lineRefundPaise) * rate) / (100 + rate)));
      if (interState) heads.igst = gst;
      else {
        heads.cgst = (gst + 1n) / 2n;
        heads.sgst = gst - heads.cgst;
      }
      lineRate = rate;
    }
    const gst = heads.cgst + heads.sgst + heads.igst;
    total.cgst += heads.cgst;
    total.sgst += heads.sgst;
    total.igst += heads.igst;
    lines.push({
      hsnSac: text(taxLine?.hsnSac) || text(line?.hsnSac),
      qty: returned.returnQty,
      taxableRupees: paiseToRupees(returned.lineRefundPaise - gst),
      taxRatePercent: lineRate,
      gstRupees: paiseToRupees(gst),
      cgstRupees: paiseToRupees(heads.cgst),
      sgstRupees: paiseToRupees(heads.sgst),
      igstRupees: paiseToRupees(heads.igst),
    });
  }
  const gst = total.cgst + total.sgst + total.igst;
  return {
    valueRupees: paiseToRupees(value),
    taxableRupees: paiseToRupees(value - gst),
    cgstRupees: paiseToRupees(total.cgst),
    sgstRupees: paiseToRupees(total.sgst),
    igstRupees: paiseToRupees(total.igst),
    gstRupees: paiseToRupees(gst),
    supplyType: interState ? "INTER" : "INTRA",
    taxLines: lines,
  };
}

function receiptLine(line: ReturnReceiptLine): SaleLine {
  return {
    name: line.productName,
    qty: line.returnQty,
    priceRupees: paiseToRupees(line.unitPricePaise),
    ...(line.inventoryItemId ? { inventoryItemId: line.inventoryItemId } : {}),
    ...(line.size ? { size: line.size } : {}),
  } as SaleLine;
}

/** What the return settles and in which direction: the money back, or what the customer pays on an exchange. */
export function returnSettlement(receipt: ReturnReceipt): { label: string; paise: bigint } {
  if (receipt.refundAmountPaise > 0n) return { label: RETURN_DOC_TEXTS.refundToCustomer, paise: receipt.refundAmountPaise };
  if (receipt.additionalPaidPaise > 0n) return { label: RETURN_DOC_TEXTS.customerPays, paise: receipt.additionalPaidPaise };
  return { label: RETURN_DOC_TEXTS.nothingToSettle, paise: 0n };
}

/**
 * The paper of a return: a credit note for the goods taken back, or an
 * exchange receipt listing the goods handed out instead and those taken
 * back. It names the bill it is against, the customer of that bill, the
 * return block and, on a tax bill's credit note, the tax given back. It
 * never carries a payment QR: nothing is to be paid to the shop by it.
 */
export function returnReceiptDoc(sale: JsonObject, receipt: ReturnReceipt, context: InvoiceDocContext = {}): InvoiceDoc {
  const bill = invoiceDocFromSale(sale, context);
  const back = receipt.lines.filter((line) => !line.isExchangeIn);
  const out = receipt.lines.filter((line) => line.isExchangeIn);
  const exchange = receipt.type === "EXCHANGE";
  const settlement = returnSettlement(receipt);
  const tax = returnTaxOf(sale, receipt);
  const taxed = !exchange && bill.invoiceKind === "TAX" && tax.gstRupees > 0;
  const recorded = parsePricingJson(sale.pricingJson);
  // An exchange's paper states the tax of the bill its replacements were sold on, as that bill's books post it.
  const replacement = exchange && bill.invoiceKind === "TAX" ? receipt.exchangeSale : null;
  const replacementValue = paiseToRupees(receipt.exchangeValuePaise);
  const pricing: SalePricing | null = replacement
    ? {
        subtotalRupees: replacementValue,
        afterCatalogDiscountRupees: replacementValue,
        discountRupees: 0,
        discountPercent: 0,
        discountBasis: "subtotal",
        taxableRupees: replacement.taxableRupees,
        gstRupees: replacement.gstRupees,
        cgstRupees: replacement.cgstRupees,
        sgstRupees: replacement.sgstRupees,
        igstRupees: replacement.igstRupees,
        supplyType: replacement.supplyType,
        ...(replacement.placeOfSupply || recorded?.placeOfSupply ? { placeOfSupply: replacement.placeOfSupply ?? recorded?.placeOfSupply } : {}),
        taxLines: replacement.taxLines,
        taxIncluded: true,
        taxRatePercent: replacement.taxLines.find((line) => line.taxRatePercent > 0)?.taxRatePercent ?? 0,
        roundOffRupees: 0,
        manualGstRupees: null,
        ...(recorded?.gstA4Meta ? { gstA4Meta: recorded.gstA4Meta } : {}),
      }
    : taxed
    ? {
        subtotalRupees: tax.valueRupees,
        afterCatalogDiscountRupees: tax.valueRupees,
        discountRupees: 0,
        discountPercent: 0,
        discountBasis: "subtotal",
        taxableRupees: tax.taxableRupees,
        gstRupees: tax.gstRupees,
        cgstRupees: tax.cgstRupees,
        sgstRupees: tax.sgstRupees,
        igstRupees: tax.igstRupees,
        supplyType: tax.supplyType,
        ...(recorded?.placeOfSupply ? { placeOfSupply: recorded.placeOfSupply } : {}),
        taxLines: tax.taxLines,
        // The refund prices are what was paid, tax included.
        taxIncluded: true,
        taxRatePercent: tax.taxLines.find((line) => line.taxRatePercent > 0)?.taxRatePercent ?? 0,
        roundOffRupees: 0,
        manualGstRupees: null,
        ...(recorded?.gstA4Meta ? { gstA4Meta: recorded.gstA4Meta } : {}),
      }
    : null;
  return {
    orgName: bill.orgName,
    billNumber: receipt.returnNumber,
    invoiceKind: bill.invoiceKind,
    documentKind: exchange ? "EXCHANGE_INVOICE" : "CREDIT_NOTE",
    returnReceiptId: receipt.id,
    customerName: bill.customerName ?? null,
    customerPhone: bill.customerPhone ?? null,
    customerGstin: bill.customerGstin ?? null,
    cashierName: bill.cashierName ?? null,
    paymentMethod: receipt.refundMethod ?? "CASH",
    items: (exchange ? out : back).map(receiptLine),
    ...(exchange ? { replacementItems: back.map(receiptLine) } : {}),
    originalBillNumber: bill.billNumber ?? null,
    exchangeSourceBillNumber: bill.billNumber ?? null,
    ...(exchange ? { exchangeSaleBillNumber: receipt.exchangeSale?.billNumber ?? null } : {}),
    returnMeta: {
      returnValueRupees: paiseToRupees(receipt.returnValuePaise),
      ...(exchange ? { exchangeValueRupees: paiseToRupees(receipt.exchangeValuePaise) } : {}),
      refundRupees: paiseToRupees(receipt.refundAmountPaise),
      additionalPaidRupees: paiseToRupees(receipt.additionalPaidPaise),
      refundMethod: receipt.refundMethod,
      netLabel: settlement.label,
      reason: receipt.reason,
    },
    totalPaise: String(settlement.paise),
    gstPaise: String(rupeesToPaise(replacement ? replacement.gstRupees : taxed ? tax.gstRupees : 0)),
    pricing,
    createdAt: receipt.createdAt || bill.createdAt,
    ...(bill.timeZone ? { timeZone: bill.timeZone } : {}),
    showUpiQr: false,
    upiVpa: null,
  };
}
