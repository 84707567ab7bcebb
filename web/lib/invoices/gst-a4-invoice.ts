// The formal GST tax invoice of a tax bill on A4 or half-A4 paper, written as
// one HTML fragment. Its class names are a contract: the stylesheet below and
// the page filling measure the same elements.
//
// The form always adds up: item rows (at their taxable value when the bill has
// tax lines), the discount rows, the tax rows, returned goods and Round Off
// give the Grand Total, and the Grand Total is what was charged.
import { numberOrZero } from "@/lib/money/loose-numbers";
import { amountInWordsIndian } from "@/lib/money/amount-in-words";
import {
  billableEntry,
  documentTotalRupees,
  lineNetRupees,
  reconcilePricing,
} from "@/lib/billing/line-amounts";
import type { GstA4Meta } from "@/lib/money/gst-a4-meta";
import { recordedHalves, splitGst, summarizeTaxByRate, type TaxLine } from "@/lib/money/gst";
import { zonedDayText } from "@/lib/vocabulary/zoned-dates";
import type { SaleLine } from "@/lib/offline/store/local-db-types";
import { formatAmountPlain, formatQty, roundToPaise, toPaiseBigInt } from "@/lib/money/money";
import { qrCodeSvg } from "@/lib/printing/code-svg";
import { escapeHtml } from "@/lib/printing/html-text";
import { buildInvoiceUpiUri } from "@/lib/printing/payment-codes";
import { isLinePricedPricing, type SalePricing } from "@/lib/money/sale-pricing";
import type { InvoiceTemplate, PaperSize, WholesaleInvoiceColumn } from "@/lib/settings/shop-settings";

import { invoiceTermsText } from "./bill-texts";
import { irnDisplay, isTestEinvoice, type InvoiceDoc } from "./invoice-doc";
import { variantSubtitle } from "./item-texts";
import { placeOfSupplyCode, placeOfSupplyText } from "./place-of-supply";
import { DEFAULT_UPI_QR_LABEL, rateText } from "./receipt-document";

const A4_TEXTS = {
  gstin: "GSTIN :",
  originalCopy: "Original Copy",
  duplicateCopy: "Duplicate Copy",
  title: "TAX INVOICE",
  phone: (phone: string) => `Phone : ${phone}`,
  email: (email: string) => `email : ${email}`,
  invoiceNo: "Invoice No.",
  draft: "DRAFT",
  dated: "Dated",
  placeOfSupply: "Place of Supply",
  reverseCharge: "Reverse Charge",
  reverseChargeNo: "N",
  exchangeBill: "Exchange bill no.",
  grRrNo: "GR/RR No.",
  transport: "Transport",
  vehicleNo: "Vehicle No.",
  station: "Station",
  billedTo: "Billed to :",
  shippedTo: "Shipped to :",
  walkInCustomer: "Walk-in Customer",
  partyPan: "Party PAN :",
  partyGstin: "GSTIN / UIN :",
  sn: "S.N",
  description: "Description of Goods",
  descriptionReturned: "Description of Goods (Returned)",
  hsn: "HSN/SAC",
  hsnCode: "Code",
  qty: "Qty.",
  unit: "Unit",
  price: "Price",
  amount: "Amount(₹)",
  tag: "Tag",
  exchangeTag: "Exchange",
  defaultUnit: "Nos",
  lines: "lines",
  membershipFee: "Membership fee",
  noValue: "—",
  defaultPartLabel: "Part No.",
  addCgst: "Add : CGST",
  addSgst: "Add : SGST",
  addIgst: "Add : IGST",
  at: "@",
  lessDiscount: "Less : Discount",
  less: "Less",
  lessLoyalty: "Less : Loyalty",
  lessReturned: "Less : Returned goods",
  refund: "Refund / credit",
  roundOff: "Round Off",
  grandTotal: "Grand Total",
  hsnTaxRate: "Tax Rate",
  hsnTaxable: "Taxable Amt.",
  hsnCgst: "CGST Amt.",
  hsnSgst: "SGST Amt.",
  hsnIgst: "IGST Amt.",
  hsnTotalTax: "Total Tax",
  bankDetails: "Bank Details :",
  accountNo: "A/C NO. :",
  ifsc: "IFSC CODE :",
  bankName: "BANK NAME :",
  einvoiceQr: "GST e-Invoice QR",
  sandboxEinvoiceQr: "Sandbox e-Invoice QR — NOT VALID for GST",
  terms: "Terms & Conditions",
  receiverSignature: "Receiver's Signature :",
  forShop: (name: string) => `for ${name}`,
  signatory: "Authorised Signatory",
} as const;

const NOISE = 0.0005;

export { usesGstA4Layout } from "./gst-a4-choice";

export function gstA4MetaOf(invoice: InvoiceDoc): GstA4Meta {
  return invoice.gstA4Meta ?? invoice.pricing?.gstA4Meta ?? {};
}

export { placeOfSupplyCode, placeOfSupplyText } from "./place-of-supply";

function textOf(value: unknown): string {
  return typeof value === "string" ? value.trim() : typeof value === "number" ? String(value) : "";
}

/** A tax rate in a tax row: two decimals at least, more when the rate has them (0.125). */
function taxRowRate(rate: number): string {
  const rounded = Math.round(rate * 1000) / 1000;
  const text = String(rounded);
  const decimals = text.includes(".") ? text.split(".")[1]?.length ?? 0 : 0;
  return rounded.toFixed(Math.max(2, decimals));
}

interface ItemRow {
  sn: number;
  description: string;
  hsn: string;
  qty: number;
  unit: string;
  price: number;
  amount: number;
  partNumber: string;
  mrp: number | null;
}

interface TaxRow {
  label: string;
  ratePercent: number;
  amount: number;
}

interface CalcRow {
  label: string;
  amount: number;
  kind: "less" | "round" | "refund";
}

interface Form {
  sold: ItemRow[];
  returned: ItemRow[];
  preTaxLess: CalcRow | null;
  subtotal: number;
  taxRows: TaxRow[];
  interState: boolean;
  afterTaxLess: CalcRow[];
  roundOff: number;
  grandTotal: number;
  qtySummary: { qty: string; unit: string };
  hsnGroups: HsnGroup[];
}

interface HsnGroup {
  hsn: string;
  ratePercent: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  totalTax: number;
}

/**
 * Shares `total` over the weights, each share rounded to the paisa and the
 * last taking the remainder, so that the shares add up exactly.
 */
function shareByWeights(weights: readonly number[], total: number): number[] {
  const sum = weights.reduce((acc, value) => acc + value, 0);
  if (weights.length === 0) return [];
  if (Math.abs(sum) < NOISE) return weights.map((_, index) => (index === weights.length - 1 ? roundToPaise(total) : 0));
  let given = 0;
  return weights.map((weight, index) => {
    if (index === weights.length - 1) return roundToPaise(total - given);
    const share = roundToPaise((weight / sum) * total);
    given += share;
    return share;
  });
}

function groupHsn(taxLines: readonly TaxLine[], interState: boolean): HsnGroup[] {
  const groups = new Map<string, HsnGroup>();
  for (const line of taxLines) {
    const hsn = line.hsnSac.trim() || A4_TEXTS.noValue;
    const key = `${hsn}\u0000${line.taxRatePercent}`;
    const group = groups.get(key) ?? { hsn, ratePercent: line.taxRatePercent, taxable: 0, cgst: 0, sgst: 0, igst: 0, totalTax: 0 };
    group.taxable = roundToPaise(group.taxable + line.taxableRupees);
    group.totalTax = roundToPaise(group.totalTax + line.gstRupees);
    groups.set(key, group);
  }
  // A group's halves are split from its whole tax, as the rate rows are;
  // between states the whole of it is IGST.
  for (const group of groups.values()) {
    const split = splitGst(group.totalTax, interState ? "INTER" : "INTRA");
    group.cgst = split.cgstRupees;
    group.sgst = split.sgstRupees;
    group.igst = split.igstRupees;
  }
  return [...groups.values()].filter((group) => Math.abs(group.totalTax) > NOISE || Math.abs(group.taxable) > NOISE);
}

function taxRowsOf(pricing: SalePricing | null, interState: boolean, fallbackRate: number, gstRupees: number): TaxRow[] {
  const rows: TaxRow[] = [];
  const taxLines = pricing?.taxLines ?? [];
  if (taxLines.length > 0) {
    const summaries = summarizeTaxByRate(taxLines);
    for (const entry of summaries) {
      const rate = entry.ratePercent;
      if (interState) {
        const igst = Math.abs(entry.igstRupees) > NOISE ? entry.igstRupees : entry.gstRupees;
        if (Math.abs(igst) > NOISE) rows.push({ label: A4_TEXTS.addIgst, ratePercent: rate, amount: igst });
        continue;
      }
      // One rate prints the halves the bill recorded, so the paper and the record agree.
      const { cgstRupees: cgst, sgstRupees: sgst } = summaries.length === 1 ? recordedHalves(entry, pricing) : entry;
      if (Math.abs(cgst) > NOISE) rows.push({ label: A4_TEXTS.addCgst, ratePercent: rate / 2, amount: cgst });
      if (Math.abs(sgst) > NOISE) rows.push({ label: A4_TEXTS.addSgst, ratePercent: rate / 2, amount: sgst });
    }
    return rows;
  }
  if (interState) {
    const igst = pricing && Math.abs(pricing.igstRupees) > NOISE ? pricing.igstRupees : gstRupees;
    if (Math.abs(igst) > NOISE) rows.push({ label: A4_TEXTS.addIgst, ratePercent: fallbackRate, amount: igst });
    return rows;
  }
  const cgst = pricing ? pricing.cgstRupees : roundToPaise(gstRupees / 2);
  const sgst = pricing ? pricing.sgstRupees : roundToPaise(gstRupees - cgst);
  if (Math.abs(cgst) > NOISE) rows.push({ label: A4_TEXTS.addCgst, ratePercent: fallbackRate / 2, amount: cgst });
  if (Math.abs(sgst) > NOISE) rows.push({ label: A4_TEXTS.addSgst, ratePercent: fallbackRate / 2, amount: sgst });
  return rows;
}

function soldAndReturned(invoice: InvoiceDoc): { sold: SaleLine[]; soldPositions: number[]; returned: SaleLine[] } {
  const items = invoice.items;
  const replacements = invoice.replacementItems ?? [];
  const anyExchangeIn = items.some((line) => line.lineRole === "EXCHANGE_IN");
  if (invoice.documentKind === "EXCHANGE_INVOICE" && replacements.length > 0 && !anyExchangeIn) {
    return { sold: items, soldPositions: items.map((_, index) => index), returned: replacements };
  }
  const sold: SaleLine[] = [];
  const soldPositions: number[] = [];
  const returned: SaleLine[] = [];
  items.forEach((line, index) => {
    if (line.lineRole === "EXCHANGE_IN") returned.push(line);
    else {
      sold.push(line);
      soldPositions.push(index);
    }
  });
  return { sold, soldPositions, returned };
}

function buildForm(invoice: InvoiceDoc, template: InvoiceTemplate): Form {
  const items = invoice.items;
  const pricing = reconcilePricing(invoice.pricing, items, invoice.totalPaise);
  const { sold, soldPositions, returned } = soldAndReturned(invoice);
  const showSize = template.showLineSize !== false;
  const wholesale = template.wholesaleItemColumns !== null;
  const partLabel = template.wholesalePartColumnLabel?.trim() || A4_TEXTS.defaultPartLabel;
  const membershipLabel = pricing?.membershipDiscountLabel?.trim();

  const nets = soldPositions.map((position) => lineNetRupees(items[position] as SaleLine, position, pricing, items));
  const taxLines = pricing?.taxLines ?? [];
  const hasTaxLines = taxLines.length > 0;

  // What comes off before tax and is not inside the lines, and what comes off after tax.
  let preTaxLess = 0;
  const afterTaxLess: CalcRow[] = [];
  const storeRupees = pricing ? (pricing.storeDiscountRupees ?? pricing.manualDiscountRupees ?? 0) : 0;
  if (pricing) {
    if (isLinePricedPricing(pricing)) {
      if (pricing.manualDiscountMode === "rupees" && storeRupees > NOISE) {
        afterTaxLess.push({ label: A4_TEXTS.less, amount: storeRupees, kind: "less" });
      }
    } else if (pricing.discountBasis === "total") {
      if (pricing.discountRupees > NOISE) afterTaxLess.push({ label: A4_TEXTS.less, amount: pricing.discountRupees, kind: "less" });
    } else {
      const linesCarryDiscount = pricing.lineDiscountRupees?.length === items.length;
      if (!linesCarryDiscount) preTaxLess = pricing.discountRupees;
    }
    const loyalty = pricing.loyaltyRedeemValueRupees ?? 0;
    if (loyalty > NOISE) afterTaxLess.push({ label: A4_TEXTS.lessLoyalty, amount: loyalty, kind: "less" });
  }

  // Item amounts: the taxable value of each line with tax lines; otherwise the
  // line amounts brought to the taxable base, so that a tax-inclusive price is
  // not counted again with its tax.
  let amounts: number[];
  if (hasTaxLines) {
    amounts = soldPositions.map((position, index) => {
      const taxLine = billableEntry(taxLines, items, position);
      return taxLine ? roundToPaise(taxLine.taxableRupees) : (nets[index] ?? 0);
    });
  } else if (pricing) {
    const netSum = roundToPaise(nets.reduce((sum, value) => sum + value, 0));
    if (preTaxLess > NOISE && pricing.taxIncluded) {
      // Prices include tax: the discount row, like the items, is shown without it.
      const discountedSum = netSum - preTaxLess;
      preTaxLess = roundToPaise(preTaxLess * (discountedSum > NOISE ? pricing.taxableRupees / discountedSum : 1));
    }
    const base = roundToPaise(pricing.taxableRupees + preTaxLess);
    amounts = Math.abs(base - netSum) > NOISE ? shareByWeights(nets, base) : nets.map(roundToPaise);
  } else {
    amounts = nets.map(roundToPaise);
  }

  const soldRows: ItemRow[] = sold.map((line, index) => {
    const qty = numberOrZero(line.qty);
    const price = numberOrZero(line.priceRupees);
    const amount = amounts[index] ?? 0;
    const net = nets[index] ?? 0;
    let description = textOf(line.productName) || textOf(line.name);
    const subtitle = variantSubtitle(line, showSize);
    if (subtitle) description += ` — ${subtitle}`;
    const sku = textOf(line.sku);
    if (!wholesale && template.wholesaleShowPartColumn !== false && sku) description += ` (${partLabel}: ${sku})`;
    if (Math.abs(net - qty * price) > 0.004 && membershipLabel) description += ` (${membershipLabel})`;
    const list = numberOrZero(line.listPriceRupees);
    return {
      sn: index + 1,
      description,
      hsn: textOf(line.hsnSac) || A4_TEXTS.noValue,
      qty,
      unit: textOf(line.unit) || A4_TEXTS.defaultUnit,
      price: qty === 0 ? price : amount / qty,
      amount,
      partNumber: sku,
      mrp: list > 0 ? list : null,
    };
  });
  // A saved bill lists its product lines only; a membership bought on it is
  // priced after them, and its tax line is a row of its own so that the form
  // states the taxable value the bill recorded.
  if (hasTaxLines && taxLines.length > items.length) {
    for (const taxLine of taxLines.slice(items.length)) {
      if (!(taxLine.taxableRupees > NOISE)) continue;
      const amount = roundToPaise(taxLine.taxableRupees);
      const qty = taxLine.qty > 0 ? taxLine.qty : 1;
      soldRows.push({
        sn: soldRows.length + 1,
        description: A4_TEXTS.membershipFee,
        hsn: taxLine.hsnSac || A4_TEXTS.noValue,
        qty,
        unit: A4_TEXTS.defaultUnit,
        price: amount / qty,
        amount,
        partNumber: "",
        mrp: null,
      });
    }
  }
  const returnedRows: ItemRow[] = returned.map((line, index) => {
    const qty = numberOrZero(line.qty);
    const price = numberOrZero(line.priceRupees);
    const list = numberOrZero(line.listPriceRupees);
    return {
      sn: index + 1,
      description: textOf(line.productName) || textOf(line.name),
      hsn: textOf(line.hsnSac) || A4_TEXTS.noValue,
      qty,
      unit: textOf(line.unit) || A4_TEXTS.defaultUnit,
      price: list > 0 ? list : price,
      amount: roundToPaise(Math.abs(qty * price)),
      partNumber: textOf(line.sku),
      mrp: list > 0 ? list : null,
    };
  });

  const soldSum = roundToPaise(soldRows.reduce((sum, row) => sum + row.amount, 0));
  const returnedSum = roundToPaise(returnedRows.reduce((sum, row) => sum + row.amount, 0));
  if (returnedSum > NOISE) afterTaxLess.push({ label: A4_TEXTS.lessReturned, amount: returnedSum, kind: "less" });
  // Goods worth more came back than went out: the difference is paid back, and
  // the bill's own total (nothing to pay) is the grand total.
  const refund = invoice.documentKind === "EXCHANGE_INVOICE" ? roundToPaise(invoice.returnMeta?.refundRupees ?? 0) : 0;

  const gstRupees = pricing?.gstRupees ?? Number(toPaiseBigInt(invoice.gstPaise ?? 0)) / 100;
  const interState = (pricing?.igstRupees ?? 0) > 0.004 || pricing?.supplyType === "INTER";
  const fallbackRate = pricing?.taxRatePercent || template.defaultTaxRatePercent;
  const taxRows = taxRowsOf(pricing, interState, fallbackRate, gstRupees);
  const subtotal = roundToPaise(soldSum - preTaxLess);

  const linePayRupees = nets;
  const charged = refund > NOISE
    ? Number(toPaiseBigInt(invoice.totalPaise)) / 100
    : pricing
    ? documentTotalRupees({ pricing, totalPaise: invoice.totalPaise, lines: items, linePayRupees })
    : roundToPaise(soldSum - returnedSum + gstRupees);
  // The bill's own round-off as it was stored, never a figure worked back from
  // the total: a row that disagrees with the stored totals then shows as the
  // difference it is instead of vanishing into the round-off.
  const roundOff = pricing ? roundToPaise(pricing.roundOffRupees) : 0;

  return {
    sold: soldRows,
    returned: returnedRows,
    preTaxLess: preTaxLess > NOISE ? { label: A4_TEXTS.lessDiscount, amount: preTaxLess, kind: "less" } : null,
    subtotal,
    taxRows,
    interState,
    afterTaxLess: refund > NOISE ? [...afterTaxLess, { label: A4_TEXTS.refund, amount: refund, kind: "refund" }] : afterTaxLess,
    roundOff,
    grandTotal: charged,
    qtySummary: quantitySummary([...soldRows, ...returnedRows]),
    hsnGroups: groupHsn(taxLines, interState),
  };
}

/**
 * The Grand Total's quantity: the pieces and their unit when every row is in
 * one unit; rows in different units (pieces and sets) do not add up, so then
 * it counts the lines.
 */
function quantitySummary(rows: readonly ItemRow[]): { qty: string; unit: string } {
  const units = new Set(rows.map((row) => row.unit.toLowerCase()));
  if (units.size > 1) return { qty: String(rows.length), unit: A4_TEXTS.lines };
  const totalQty = rows.reduce((sum, row) => sum + Math.abs(row.qty), 0);
  return { qty: formatQty(totalQty), unit: rows[0]?.unit ?? A4_TEXTS.defaultUnit };
}

const money = (value: number): string => formatAmountPlain(value);

interface ColumnSpec {
  source: string;
  label: string;
  weight: number;
  cls: string;
  align: "left" | "center" | "right";
}

const COLUMN_WEIGHTS: Readonly<Record<string, number>> = {
  description: 22,
  partNumber: 11,
  accession: 11,
  manual: 11,
  amount: 11,
  hsn: 9,
  rate: 9,
  qty: 7,
  unit: 7,
};

const COLUMN_CLASSES: Readonly<Record<string, string>> = {
  description: "c-desc",
  hsn: "c-hsn",
  qty: "c-qty",
  unit: "c-unit",
  rate: "c-price",
  amount: "c-amt",
  mrp: "c-price",
};

function wholesaleColumns(columns: readonly WholesaleInvoiceColumn[]): ColumnSpec[] {
  return columns
    .filter((column) => column.enabled !== false)
    .map((column) => ({
      source: column.source,
      label: column.label,
      weight: COLUMN_WEIGHTS[column.source] ?? 8,
      cls: COLUMN_CLASSES[column.source] ?? "c-part",
      align:
        column.source === "description"
          ? "left"
          : column.source === "qty" || column.source === "unit" || column.source === "hsn"
            ? "center"
            : "right",
    }));
}

function wholesaleCell(row: ItemRow, source: string): string {
  switch (source) {
    case "description":
      return row.description;
    case "partNumber":
    case "accession":
      return row.partNumber || A4_TEXTS.noValue;
    case "hsn":
      return row.hsn;
    case "qty":
      return formatQty(row.qty);
    case "unit":
      return row.unit;
    case "mrp":
      return row.mrp === null ? A4_TEXTS.noValue : money(row.mrp);
    case "rate":
      return money(row.price);
    case "amount":
      return money(row.amount);
    default:
      return A4_TEXTS.noValue;
  }
}

function td(content: string, cls: string, span = 1): string {
  return `<td class="${cls}"${span > 1 ? ` colspan="${span}"` : ""}>${content}</td>`;
}

function calcRowsHtml(form: Form, merge: number): string {
  const parts: string[] = [];
  const amountRow = (cls: string, label: string, amount: number): string =>
    `<tr class="calc-row ${cls}">${td(escapeHtml(label), "calc-label", merge)}${td(escapeHtml(money(amount)), "c-amt")}</tr>`;
  if (form.preTaxLess) parts.push(amountRow("less-row", form.preTaxLess.label, -form.preTaxLess.amount));
  parts.push(`<tr class="calc-row subtotal-row">${td("", "calc-label", merge)}${td(escapeHtml(money(form.subtotal)), "c-amt")}</tr>`);
  const labelSpan = Math.max(2, merge - 2);
  for (const row of form.taxRows) {
    parts.push(
      `<tr class="calc-row tax-row">${td(`<em>${escapeHtml(row.label)}</em>`, "calc-label", labelSpan)}` +
        `${td(A4_TEXTS.at, "calc-at")}${td(escapeHtml(`${taxRowRate(row.ratePercent)} %`), "calc-rate")}` +
        `${td(escapeHtml(money(row.amount)), "c-amt")}</tr>`,
    );
  }
  for (const row of form.afterTaxLess) {
    parts.push(row.kind === "refund" ? amountRow("refund-row", row.label, row.amount) : amountRow("less-row", row.label, -row.amount));
  }
  if (Math.abs(form.roundOff) > NOISE) parts.push(amountRow("round-row", A4_TEXTS.roundOff, form.roundOff));
  return parts.join("");
}

function fixedItemTable(form: Form): string {
  const merge = 6;
  const head =
    `<colgroup><col style="width:4%"><col style="width:43%"><col style="width:10%"><col style="width:8%">` +
    `<col style="width:8%"><col style="width:12%"><col style="width:15%"></colgroup>` +
    `<thead><tr><th class="c-sn">${A4_TEXTS.sn}</th><th class="c-desc">${escapeHtml(A4_TEXTS.description)}</th>` +
    `<th class="c-hsn">${A4_TEXTS.hsn}<br>${A4_TEXTS.hsnCode}</th><th class="c-qty">${A4_TEXTS.qty}</th>` +
    `<th class="c-unit">${A4_TEXTS.unit}</th><th class="c-price">${A4_TEXTS.price}</th><th class="c-amt">${escapeHtml(A4_TEXTS.amount)}</th></tr></thead>`;
  const rows = form.sold
    .map(
      (row) =>
        `<tr class="item-line-row">${td(`${row.sn}.`, "c-sn")}${td(escapeHtml(row.description), "c-desc")}` +
        `${td(escapeHtml(row.hsn), "c-hsn")}${td(escapeHtml(formatQty(row.qty)), "c-qty")}${td(escapeHtml(row.unit), "c-unit")}` +
        `${td(escapeHtml(money(row.price)), "c-price")}${td(escapeHtml(money(row.amount)), "c-amt")}</tr>`,
    )
    .join("");
  const filler = `<tr class="item-fill-row">${Array.from({ length: merge + 1 }, () => `<td class="item-fill-cell"></td>`).join("")}</tr>`;
  const grand =
    `<tr class="calc-row grand-row">${td("", "c-sn")}${td(A4_TEXTS.grandTotal, "grand-label", 2)}` +
    `${td(`<u>${escapeHtml(form.qtySummary.qty)}</u>`, "c-qty")}${td(escapeHtml(form.qtySummary.unit), "c-unit")}` +
    `${td("", "c-price")}${td(escapeHtml(money(form.grandTotal)), "c-amt")}</tr>`;
  return `<table class="inv-items">${head}<tbody>${rows}${filler}${calcRowsHtml(form, merge)}${grand}</tbody></table>`;
}

function wholesaleItemTable(form: Form, columns: ColumnSpec[]): string {
  const merge = columns.length;
  const weightSum = columns.reduce((sum, column) => sum + column.weight, 0) || 1;
  const colgroup =
    `<colgroup><col style="width:4%">` +
    columns.map((column) => `<col style="width:${((96 * column.weight) / weightSum).toFixed(2)}%">`).join("") +
    `</colgroup>`;
  const head =
    `<thead><tr><th class="c-sn">${A4_TEXTS.sn}</th>` +
    columns.map((column) => `<th class="${column.cls}">${escapeHtml(column.label)}</th>`).join("") +
    `</tr></thead>`;
  const rows = form.sold
    .map(
      (row) =>
        `<tr class="item-line-row">${td(`${row.sn}.`, "c-sn")}` +
        columns
          .map((column) => `<td class="${column.cls} align-${column.align}">${escapeHtml(wholesaleCell(row, column.source))}</td>`)
          .join("") +
        `</tr>`,
    )
    .join("");
  const filler = `<tr class="item-fill-row">${Array.from({ length: merge + 1 }, () => `<td class="item-fill-cell"></td>`).join("")}</tr>`;
  const grandLabel = `${A4_TEXTS.grandTotal} (${form.qtySummary.qty} ${form.qtySummary.unit})`;
  const grand =
    `<tr class="calc-row grand-row">${td("", "c-sn")}${td(escapeHtml(grandLabel), "grand-label", Math.max(1, merge - 1))}` +
    `${td(escapeHtml(money(form.grandTotal)), "c-amt")}</tr>`;
  return `<table class="inv-items inv-items-wholesale">${colgroup}${head}<tbody>${rows}${filler}${calcRowsHtml(form, merge)}${grand}</tbody></table>`;
}

function returnedTable(form: Form): string {
  if (form.returned.length === 0) return "";
  const head =
    `<thead><tr><th class="c-sn">${A4_TEXTS.tag}</th><th class="c-desc">${escapeHtml(A4_TEXTS.descriptionReturned)}</th>` +
    `<th class="c-hsn">${A4_TEXTS.hsn}<br>${A4_TEXTS.hsnCode}</th><th class="c-qty">${A4_TEXTS.qty}</th>` +
    `<th class="c-unit">${A4_TEXTS.unit}</th><th class="c-price">${A4_TEXTS.price}</th><th class="c-amt">${escapeHtml(A4_TEXTS.amount)}</th></tr></thead>`;
  const rows = form.returned
    .map(
      (row) =>
        `<tr class="item-line-row">${td(A4_TEXTS.exchangeTag, "c-sn")}${td(escapeHtml(row.description), "c-desc")}` +
        `${td(escapeHtml(row.hsn), "c-hsn")}${td(escapeHtml(formatQty(row.qty)), "c-qty")}${td(escapeHtml(row.unit), "c-unit")}` +
        `${td(escapeHtml(money(row.price)), "c-price")}${td(escapeHtml(money(row.amount)), "c-amt")}</tr>`,
    )
    .join("");
  return `<table class="inv-items inv-exchange-items">${head}<tbody>${rows}</tbody></table>`;
}

function hsnTable(form: Form): string {
  if (form.hsnGroups.length === 0) return "";
  const dash = A4_TEXTS.noValue;
  const rows = form.hsnGroups
    .map(
      (group) =>
        `<tr><td>${escapeHtml(group.hsn)}</td><td>${escapeHtml(`${rateText(group.ratePercent)}%`)}</td>` +
        `<td>${escapeHtml(money(group.taxable))}</td>` +
        `<td>${form.interState ? dash : escapeHtml(money(group.cgst))}</td>` +
        `<td>${form.interState ? dash : escapeHtml(money(group.sgst))}</td>` +
        (form.interState ? `<td>${escapeHtml(money(group.igst))}</td>` : "") +
        `<td>${escapeHtml(money(group.totalTax))}</td></tr>`,
    )
    .join("");
  return (
    `<table class="inv-hsn-row"><tr><td class="inv-hsn-cell"><table class="inv-hsn">` +
    `<thead><tr><th>${A4_TEXTS.hsn}</th><th>${A4_TEXTS.hsnTaxRate}</th><th>${A4_TEXTS.hsnTaxable}</th>` +
    `<th>${A4_TEXTS.hsnCgst}</th><th>${A4_TEXTS.hsnSgst}</th>` +
    // An inter-state bill's tax is IGST: the summary says so in a column of its own.
    (form.interState ? `<th>${A4_TEXTS.hsnIgst}</th>` : "") +
    `<th>${A4_TEXTS.hsnTotalTax}</th></tr></thead>` +
    `<tbody>${rows}</tbody></table></td><td class="inv-hsn-spare"></td></tr></table>`
  );
}

function einvoiceQrBox(invoice: InvoiceDoc, svg: string | null, qrBox: (svg: string | null, caption: string, under: string) => string): string {
  return qrBox(svg, isTestEinvoice(invoice.einvoice) ? A4_TEXTS.sandboxEinvoiceQr : A4_TEXTS.einvoiceQr, irnDisplay(invoice.einvoice));
}

function bankAndQrRow(invoice: InvoiceDoc, template: InvoiceTemplate, form: Form, half: boolean): string {
  const account = template.bankAccountNo?.trim() ?? "";
  const ifsc = template.bankIfsc?.trim() ?? "";
  const bankName = template.bankName?.trim() ?? "";
  const payUri = buildInvoiceUpiUri(invoice, form.grandTotal);
  const signedQr = invoice.einvoice?.signedQr?.trim() ?? "";
  if (!account && !ifsc && !bankName && !payUri && !signedQr) return "";
  const box = half ? 36 : 44;
  const generated = half ? 72 : 88;
  const qrBox = (svg: string | null, caption: string, under: string): string =>
    svg
      ? `<div class="inv-qr"><div class="inv-qr-caption">${escapeHtml(caption)}</div>` +
        `<div class="inv-qr-code" style="width:${box}px;height:${box}px">${svg}</div>` +
        `<div class="inv-qr-under">${escapeHtml(under)}</div></div>`
      : "";
  const codes =
    (payUri
      ? qrBox(qrCodeSvg(payUri, generated), invoice.upiQrLabel?.trim() || DEFAULT_UPI_QR_LABEL, invoice.upiVpa?.trim() ?? "")
      : "") +
    (signedQr ? einvoiceQrBox(invoice, qrCodeSvg(signedQr, generated), qrBox) : "");
  // Only the bank particulars the shop gave: a QR alone prints no empty labels.
  const firstLine = [account ? `${A4_TEXTS.accountNo} ${escapeHtml(account)}` : "", ifsc ? `${A4_TEXTS.ifsc} ${escapeHtml(ifsc)}` : ""]
    .filter((part) => part !== "")
    .join("&nbsp;&nbsp;&nbsp;");
  const lines = [firstLine, bankName ? `${A4_TEXTS.bankName} ${escapeHtml(bankName)}` : ""].filter((line) => line !== "");
  const details = lines.length > 0 ? `<b>${A4_TEXTS.bankDetails}</b><br>${lines.join("<br>")}` : "";
  return `<table class="inv-bank"><tr><td class="inv-bank-details">${details}</td><td class="inv-bank-codes">${codes}</td></tr></table>`;
}

function termsLines(template: InvoiceTemplate): string {
  const lines = invoiceTermsText(template.termsText)
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter(Boolean);
  return lines
    .map((line, index) => `<div class="inv-term">${index === 0 ? "" : `${index}. `}${escapeHtml(line)}</div>`)
    .join("");
}


function particular(label: string, value: string): string {
  return `<div class="inv-particular"><span class="inv-particular-label">${escapeHtml(label)}</span> : <span class="inv-particular-value">${escapeHtml(value)}</span></div>`;
}

export const GST_A4_STYLE = `
.gst-a4-invoice-root{box-sizing:border-box;width:210mm;padding:6mm;background:#fff;color:#000;font:9pt/1.25 Arial,Helvetica,sans-serif}
.gst-a4-invoice-root *{box-sizing:border-box}
.gst-a4-half-invoice-root{font-size:7.5pt;padding:4mm}
.gst-a4-invoice-root .invoice-outer{border:1px solid #000;display:flex;flex-direction:column;overflow:hidden}
.gst-a4-invoice-root table{width:100%;border-collapse:collapse;table-layout:fixed}
.gst-a4-invoice-root .inv-top{display:flex;justify-content:space-between;padding:2px 4px;border-bottom:1px solid #000}
.gst-a4-invoice-root .inv-head{text-align:center;padding:3px;border-bottom:1px solid #000}
.gst-a4-invoice-root .inv-title{font-weight:bold;text-decoration:underline}
.gst-a4-invoice-root .inv-shop{font-size:1.6em;font-weight:bold}
.gst-a4-invoice-root .inv-particulars,.gst-a4-invoice-root .inv-parties{display:flex;border-bottom:1px solid #000}
.gst-a4-invoice-root .inv-particulars>div,.gst-a4-invoice-root .inv-parties>div{flex:1;padding:2px 4px}
.gst-a4-invoice-root .inv-particulars>div+div,.gst-a4-invoice-root .inv-parties>div+div{border-left:1px solid #000}
.gst-a4-invoice-root .inv-items th,.gst-a4-invoice-root .inv-items td{border-left:1px solid #000;padding:1px 3px;vertical-align:top}
.gst-a4-invoice-root .inv-items th:first-child,.gst-a4-invoice-root .inv-items td:first-child{border-left:0}
.gst-a4-invoice-root .inv-items thead th{border-bottom:1px solid #000}
.gst-a4-invoice-root .c-amt,.gst-a4-invoice-root .c-price,.gst-a4-invoice-root .align-right{text-align:right}
.gst-a4-invoice-root .c-qty,.gst-a4-invoice-root .c-unit,.gst-a4-invoice-root .c-hsn,.gst-a4-invoice-root .c-sn,.gst-a4-invoice-root .align-center{text-align:center}
.gst-a4-invoice-root .c-desc,.gst-a4-invoice-root .align-left{text-align:left}
.gst-a4-invoice-root .item-fill-cell{padding:0}
.gst-a4-invoice-root .subtotal-row td{border-top:1px solid #000}
.gst-a4-invoice-root .calc-label{text-align:right}
.gst-a4-invoice-root .inv-items .calc-row td{border-left:0}
.gst-a4-invoice-root .inv-items .calc-row td.c-amt{border-left:1px solid #000}
.gst-a4-invoice-root .grand-row td{border-top:1px solid #000;border-bottom:1px solid #000;font-weight:bold}
.gst-a4-invoice-root .inv-exchange-items{border-top:1px solid #000}
.gst-a4-invoice-root table.inv-hsn{table-layout:auto}
.gst-a4-invoice-root .inv-hsn th,.gst-a4-invoice-root .inv-hsn td{border:1px solid #000;padding:1px 3px;text-align:right}
.gst-a4-invoice-root .inv-hsn-row{border-bottom:1px solid #000}
.gst-a4-invoice-root .inv-words{font-weight:bold;padding:2px 4px;border-bottom:1px solid #000}
.gst-a4-invoice-root .inv-bank{border-bottom:1px solid #000}
.gst-a4-invoice-root .inv-bank td{padding:2px 4px;vertical-align:top}
.gst-a4-invoice-root .inv-bank-codes{text-align:right}
.gst-a4-invoice-root .inv-qr{display:inline-block;text-align:center;margin-left:8px}
.gst-a4-invoice-root .inv-qr-code{display:inline-block}
.gst-a4-invoice-root .inv-footer td{vertical-align:top;padding:2px 4px}
.gst-a4-invoice-root .inv-footer td+td{border-left:1px solid #000}
.gst-a4-invoice-root .inv-sign{text-align:right}
`;

export interface GstA4InvoiceInput {
  invoice: InvoiceDoc;
  template: InvoiceTemplate;
  duplicateCopy?: boolean;
  paperSize?: PaperSize;
}

export interface GstA4InvoiceHtml {
  html: string;
  grandTotalRupees: number;
}

export function renderGstA4InvoiceHtml({
  invoice,
  template,
  duplicateCopy = false,
  paperSize,
}: GstA4InvoiceInput): GstA4InvoiceHtml {
  const half = (paperSize ?? template.paperSize) === "A4_HALF";
  const form = buildForm(invoice, template);
  const meta = gstA4MetaOf(invoice);
  const exchangeBill = invoice.originalBillNumber?.trim() || invoice.exchangeSourceBillNumber?.trim() || "";
  const customer = invoice.customerName?.trim() || A4_TEXTS.walkInCustomer;
  const party = (label: string): string =>
    `<div><div class="inv-party-label"><b>${escapeHtml(label)}</b></div><div class="inv-party-name">${escapeHtml(customer)}</div>` +
    `<div>${A4_TEXTS.partyPan} ${escapeHtml(meta.customerPan ?? "")}</div>` +
    `<div>${escapeHtml(A4_TEXTS.partyGstin)} ${escapeHtml(invoice.customerGstin?.trim() ?? "")}</div></div>`;

  const columns = template.wholesaleItemColumns ? wholesaleColumns(template.wholesaleItemColumns) : null;
  const itemTable = columns && columns.length > 0 ? wholesaleItemTable(form, columns) : fixedItemTable(form);
  const email = template.email?.trim();
  const phone = template.phone?.trim();

  const html =
    `<div class="invoice-doc gst-a4-invoice-root${half ? " gst-a4-half-invoice-root" : ""}">` +
    `<style>${GST_A4_STYLE}</style>` +
    `<div class="invoice-outer">` +
    `<div class="inv-top"><span><b>${A4_TEXTS.gstin}</b> ${escapeHtml(template.gstin ?? "")}</span>` +
    `<span>${duplicateCopy ? A4_TEXTS.duplicateCopy : A4_TEXTS.originalCopy}</span></div>` +
    `<div class="inv-head"><div class="inv-title">${A4_TEXTS.title}</div>` +
    `<div class="inv-shop">${escapeHtml(template.displayName)}</div>` +
    (template.address ? `<div class="inv-address">${escapeHtml(template.address).replace(/\r?\n/g, "<br>")}</div>` : "") +
    (phone ? `<div class="inv-phone">${escapeHtml(A4_TEXTS.phone(phone))}</div>` : "") +
    (email ? `<div class="inv-email">${escapeHtml(A4_TEXTS.email(email))}</div>` : "") +
    `</div>` +
    `<div class="inv-particulars"><div>` +
    particular(A4_TEXTS.invoiceNo, invoice.billNumber?.trim() || A4_TEXTS.draft) +
    particular(A4_TEXTS.dated, zonedDayText(invoice.createdAt, invoice.timeZone)) +
    particular(A4_TEXTS.placeOfSupply, placeOfSupplyText(placeOfSupplyCode(invoice, template))) +
    particular(A4_TEXTS.reverseCharge, A4_TEXTS.reverseChargeNo) +
    (exchangeBill ? particular(A4_TEXTS.exchangeBill, exchangeBill) : "") +
    `</div><div>` +
    particular(A4_TEXTS.grRrNo, meta.grRrNo ?? "") +
    particular(A4_TEXTS.transport, meta.transport ?? "") +
    particular(A4_TEXTS.vehicleNo, meta.vehicleNo ?? "") +
    particular(A4_TEXTS.station, meta.station ?? "") +
    `</div></div>` +
    `<div class="inv-parties">${party(A4_TEXTS.billedTo)}${party(A4_TEXTS.shippedTo)}</div>` +
    itemTable +
    returnedTable(form) +
    hsnTable(form) +
    `<div class="inv-words">${escapeHtml(amountInWordsIndian(form.grandTotal))}</div>` +
    bankAndQrRow(invoice, template, form, half) +
    `<table class="inv-footer"><tr><td class="inv-terms"><b>${escapeHtml(A4_TEXTS.terms)}</b>${termsLines(template)}</td>` +
    `<td class="inv-sign"><div>${escapeHtml(A4_TEXTS.receiverSignature)}</div>` +
    `<div class="inv-for">${escapeHtml(A4_TEXTS.forShop(template.displayName))}</div>` +
    `<div class="inv-signatory">${A4_TEXTS.signatory}</div></td></tr></table>` +
    `</div></div>`;
  return { html, grandTotalRupees: form.grandTotal };
}
