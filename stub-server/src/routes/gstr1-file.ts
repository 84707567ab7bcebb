// The GSTR-1 return file as the GST portal's return format holds it: B2B
// invoices one by one with their printed value, large inter-state sales to
// unregistered buyers (B2CL) one by one, the other sales to unregistered
// buyers (B2CS) added up by place of supply and rate, credit notes to
// registered buyers (CDNR) and against B2CL invoices (CDNUR) note by note,
// and the HSN summary. Figures are the books' own: the posted tax documents
// of the period, read back to the bills and returns they stand for, each
// rate's figures as the bill printed them. Amounts are rupees (numbers with
// two decimals), dates dd-mm-yyyy in India's time, places of supply state codes.
import { gstinStateCode, GST_STATE_NAMES, normalizeStateCode } from "../../../web/lib/vocabulary/gst-states.js";
import type { StubOrganization, StubReturnReceipt, StubSale } from "../fixture.js";
import type { StubState } from "../state.js";
import { storedSale } from "./bill-search.js";
import { returnedLineTaxes } from "./books.js";

/** A posted outward tax document of the period, with the record it was posted from. */
export interface OutwardDocument {
  kind: "INVOICE" | "CREDIT_NOTE";
  /** The bill's id for an invoice, the return's for a credit note. */
  sourceId: string | null;
  documentNumber: string;
  documentDate: string;
  b2b: boolean;
  invoiceValuePaise: bigint;
}

/** An unregistered buyer's inter-state invoice above this value is reported one by one (B2CL). */
export const B2CL_THRESHOLD_PAISE = 10_000_000n;

const IST_OFFSET_MS = 330 * 60_000;

interface RateFigures {
  rate: number;
  taxable: bigint;
  igst: bigint;
  cgst: bigint;
  sgst: bigint;
}

interface HsnFigures extends RateFigures {
  hsn: string;
  uqc: string;
  qty: number;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function numberOf(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isFinite(number) ? number : null;
}

const paiseOf = (rupees: unknown) => BigInt(Math.round((numberOf(rupees) ?? 0) * 100));
/** Paise as the return's rupees: a number with at most two decimals. */
export const rupeesOf = (paise: bigint) => Number(paise) / 100;

function pricingOf(sale: StubSale): Record<string, unknown> {
  return isRecord(sale.posted?.pricingJson) ? sale.posted.pricingJson : {};
}

function taxLinesOf(sale: StubSale): Record<string, unknown>[] | null {
  const lines = pricingOf(sale).taxLines;
  if (!Array.isArray(lines) || lines.length === 0) return null;
  return lines.map((line) => (isRecord(line) ? line : {}));
}

/** dd-mm-yyyy of an instant in India's time. */
export function portalDate(iso: string): string {
  const local = new Date(Date.parse(iso) + IST_OFFSET_MS);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(local.getUTCDate())}-${two(local.getUTCMonth() + 1)}-${local.getUTCFullYear()}`;
}

/** "29-Karnataka", as the portal's spreadsheet names a place of supply. */
export function placeName(code: string): string {
  const name = GST_STATE_NAMES[code];
  return name ? `${code}-${name}` : code;
}

/** The buyer's GSTIN: the bill's own, else the one its record or its pricing carries. */
export function buyerGstinOf(sale: StubSale): string | null {
  const pricing = pricingOf(sale);
  const posted = sale.posted?.buyerGstin;
  const gstin = sale.customerGstin ?? (typeof posted === "string" ? posted : null) ?? (typeof pricing.buyerGstin === "string" ? pricing.buyerGstin : null);
  return gstin && gstin.trim() !== "" ? gstin.trim().toUpperCase() : null;
}

/**
 * The bill's place of supply: the one it recorded, else the state chosen on
 * its A4 details, else its buyer's GSTIN state, else the shop's own state.
 */
export function placeOfSupplyOf(sale: StubSale, shopState: string | null): string | null {
  const pricing = pricingOf(sale);
  // Recorded as a code ("29"), a code and name ("29-Karnataka") or {code, name}.
  const place = isRecord(pricing.placeOfSupply) ? pricing.placeOfSupply.code : pricing.placeOfSupply;
  const recorded = typeof place === "string" ? (normalizeStateCode(place.slice(0, 2)) ?? normalizeStateCode(place)) : null;
  const chosen = sale.gstA4Meta?.placeOfSupplyStateCode ? normalizeStateCode(sale.gstA4Meta.placeOfSupplyStateCode) : null;
  const buyer = typeof pricing.buyerStateCode === "string" ? normalizeStateCode(pricing.buyerStateCode) : null;
  return recorded ?? chosen ?? buyer ?? gstinStateCode(buyerGstinOf(sale)) ?? shopState;
}

function isInterState(sale: StubSale): boolean {
  const pricing = pricingOf(sale);
  return pricing.supplyType === "INTER" || (numberOf(pricing.igstRupees) ?? 0) > 0;
}

/**
 * A bill's figures by rate, as its tax summary prints them: its tax lines
 * added up per rate, or, for a bill priced without tax lines, its stored
 * taxable value and tax at the bill's rate.
 */
export function billRateFigures(sale: StubSale): RateFigures[] {
  const lines = taxLinesOf(sale);
  const pricing = pricingOf(sale);
  if (!lines) {
    return [{ rate: Math.max(0, sale.taxRatePercent), taxable: paiseOf(pricing.taxableRupees ?? pricing.subtotalRupees), igst: paiseOf(pricing.igstRupees), cgst: paiseOf(pricing.cgstRupees), sgst: paiseOf(pricing.sgstRupees) }];
  }
  const byRate = new Map<number, RateFigures>();
  for (const line of lines) {
    const rate = numberOf(line.taxRatePercent) ?? 0;
    const figures = byRate.get(rate) ?? { rate, taxable: 0n, igst: 0n, cgst: 0n, sgst: 0n };
    figures.taxable += paiseOf(line.taxableRupees);
    figures.igst += paiseOf(line.igstRupees);
    figures.cgst += paiseOf(line.cgstRupees);
    figures.sgst += paiseOf(line.sgstRupees);
    byRate.set(rate, figures);
  }
  return [...byRate.values()].sort((a, b) => a.rate - b.rate);
}

/** Units as the portal names them (its UQC list); anything else is "OTH". */
const UQC: Readonly<Record<string, string>> = { pc: "PCS", pcs: "PCS", piece: "PCS", nos: "NOS", set: "SET", kg: "KGS", kgs: "KGS", g: "GMS", ltr: "LTR", l: "LTR", litre: "LTR", ml: "MLT", box: "BOX", pair: "PRS", m: "MTR", mtr: "MTR", dozen: "DOZ", pack: "PAC" };

const uqcOf = (unit: string | null | undefined) => UQC[(unit ?? "").trim().toLowerCase()] ?? "OTH";
const hsnCodeOf = (value: unknown) => {
  const text = typeof value === "string" ? value.replace(/\s+/g, "") : "";
  return text === "" ? "00" : text.slice(0, 8);
};

/** A bill's lines for the HSN summary: each tax line with its code, unit and quantity. */
function billHsnFigures(sale: StubSale): HsnFigures[] {
  const lines = taxLinesOf(sale);
  if (!lines) {
    const [whole] = billRateFigures(sale);
    const qty = sale.items.reduce((sum, line) => sum + line.qty, 0);
    return whole ? [{ ...whole, hsn: "00", uqc: uqcOf(sale.items[0]?.unit), qty }] : [];
  }
  return lines.map((line, index) => ({
    rate: numberOf(line.taxRatePercent) ?? 0,
    taxable: paiseOf(line.taxableRupees),
    igst: paiseOf(line.igstRupees),
    cgst: paiseOf(line.cgstRupees),
    sgst: paiseOf(line.sgstRupees),
    hsn: hsnCodeOf(line.hsnSac),
    uqc: uqcOf(sale.items[index]?.unit),
    qty: numberOf(line.qty) ?? sale.items[index]?.qty ?? 0,
  }));
}

/** What a return gives back, by rate, and its lines for the HSN summary. */
function noteFigures(sale: StubSale, receipt: StubReturnReceipt): { rates: RateFigures[]; hsn: HsnFigures[] } {
  const lines = taxLinesOf(sale);
  const byRate = new Map<number, RateFigures>();
  const hsn: HsnFigures[] = [];
  for (const row of returnedLineTaxes(sale, receipt)) {
    const figures = byRate.get(row.ratePercent) ?? { rate: row.ratePercent, taxable: 0n, igst: 0n, cgst: 0n, sgst: 0n };
    figures.taxable += row.taxable;
    figures.igst += row.igst;
    figures.cgst += row.cgst;
    figures.sgst += row.sgst;
    byRate.set(row.ratePercent, figures);
    const index = sale.items.findIndex((line) => line.lineKey === row.lineKey);
    hsn.push({ rate: row.ratePercent, taxable: row.taxable, igst: row.igst, cgst: row.cgst, sgst: row.sgst, hsn: hsnCodeOf(lines?.[index]?.hsnSac), uqc: uqcOf(sale.items[index]?.unit), qty: row.qty });
  }
  return { rates: [...byRate.values()].sort((a, b) => a.rate - b.rate), hsn };
}

const itemsOf = (rates: readonly RateFigures[]) =>
  rates.map((figures, index) => ({
    num: index + 1,
    itm_det: { rt: figures.rate, txval: rupeesOf(figures.taxable), iamt: rupeesOf(figures.igst), camt: rupeesOf(figures.cgst), samt: rupeesOf(figures.sgst), csamt: 0 },
  }));

export interface Gstr1File {
  gstin: string | null;
  fp: string;
  version: string;
  hash: string;
  b2b?: { ctin: string; inv: { inum: string; idt: string; val: number; pos: string; rchrg: "N"; inv_typ: "R"; itms: ReturnType<typeof itemsOf> }[] }[];
  b2cl?: { pos: string; inv: { inum: string; idt: string; val: number; itms: ReturnType<typeof itemsOf> }[] }[];
  b2cs?: { sply_ty: "INTRA" | "INTER"; pos: string; typ: "OE"; rt: number; txval: number; iamt: number; camt: number; samt: number; csamt: number }[];
  cdnr?: { ctin: string; nt: { ntty: "C"; nt_num: string; nt_dt: string; val: number; pos: string; rchrg: "N"; inv_typ: "R"; itms: ReturnType<typeof itemsOf> }[] }[];
  cdnur?: { typ: "B2CL"; ntty: "C"; nt_num: string; nt_dt: string; val: number; pos: string; itms: ReturnType<typeof itemsOf> }[];
  hsn?: { data: { num: number; hsn_sc: string; desc: string; uqc: string; qty: number; rt: number; txval: number; iamt: number; camt: number; samt: number; csamt: number; val: number }[] };
}

/** The GSTR-1 file of a period from its posted outward documents (invoices and credit notes). */
export function gstr1File(state: StubState, organization: StubOrganization, gstin: string | null, fp: string, documents: readonly OutwardDocument[]): Gstr1File {
  const shopState = gstinStateCode(gstin);
  const b2b = new Map<string, NonNullable<Gstr1File["b2b"]>[number]>();
  const b2cl = new Map<string, NonNullable<Gstr1File["b2cl"]>[number]>();
  const b2cs = new Map<string, { sply_ty: "INTRA" | "INTER"; pos: string; rt: number; figures: RateFigures }>();
  const cdnr = new Map<string, NonNullable<Gstr1File["cdnr"]>[number]>();
  const cdnur: NonNullable<Gstr1File["cdnur"]> = [];
  const hsn = new Map<string, HsnFigures>();

  const addHsn = (rows: readonly HsnFigures[], sign: 1n | -1n) => {
    for (const row of rows) {
      const key = `${row.hsn}\n${row.uqc}\n${row.rate}`;
      const entry = hsn.get(key) ?? { ...row, taxable: 0n, igst: 0n, cgst: 0n, sgst: 0n, qty: 0 };
      entry.taxable += sign * row.taxable;
      entry.igst += sign * row.igst;
      entry.cgst += sign * row.cgst;
      entry.sgst += sign * row.sgst;
      entry.qty += Number(sign) * row.qty;
      hsn.set(key, entry);
    }
  };
  const addB2cs = (sale: StubSale, rates: readonly RateFigures[], sign: 1n | -1n) => {
    const pos = placeOfSupplyOf(sale, shopState) ?? "";
    const supply = isInterState(sale) ? "INTER" : "INTRA";
    for (const figures of rates) {
      const key = `${supply}\n${pos}\n${figures.rate}`;
      const entry = b2cs.get(key) ?? { sply_ty: supply, pos, rt: figures.rate, figures: { rate: figures.rate, taxable: 0n, igst: 0n, cgst: 0n, sgst: 0n } };
      entry.figures.taxable += sign * figures.taxable;
      entry.figures.igst += sign * figures.igst;
      entry.figures.cgst += sign * figures.cgst;
      entry.figures.sgst += sign * figures.sgst;
      b2cs.set(key, entry);
    }
  };
  const isB2cl = (sale: StubSale, valuePaise: bigint) => buyerGstinOf(sale) === null && isInterState(sale) && valuePaise > B2CL_THRESHOLD_PAISE;

  for (const doc of documents) {
    if (doc.sourceId === null) continue;
    if (doc.kind === "INVOICE") {
      const sale = storedSale(state, doc.sourceId);
      if (!sale || sale.organizationId !== organization.id) continue;
      const rates = billRateFigures(sale);
      const pos = placeOfSupplyOf(sale, shopState) ?? "";
      const invoice = { inum: doc.documentNumber, idt: portalDate(doc.documentDate), val: rupeesOf(doc.invoiceValuePaise) };
      const ctin = buyerGstinOf(sale);
      if (ctin !== null) {
        const party = b2b.get(ctin) ?? { ctin, inv: [] };
        party.inv.push({ ...invoice, pos, rchrg: "N", inv_typ: "R", itms: itemsOf(rates) });
        b2b.set(ctin, party);
      } else if (isB2cl(sale, doc.invoiceValuePaise)) {
        const place = b2cl.get(pos) ?? { pos, inv: [] };
        place.inv.push({ ...invoice, itms: itemsOf(rates) });
        b2cl.set(pos, place);
      } else {
        addB2cs(sale, rates, 1n);
      }
      addHsn(billHsnFigures(sale), 1n);
      continue;
    }
    const receipt = state.data.returnReceipts.find((candidate) => candidate.id === doc.sourceId && candidate.organizationId === organization.id);
    const sale = receipt ? storedSale(state, receipt.shopSaleId) : undefined;
    if (!receipt || !sale) continue;
    const { rates, hsn: lines } = noteFigures(sale, receipt);
    const pos = placeOfSupplyOf(sale, shopState) ?? "";
    const note = { ntty: "C" as const, nt_num: doc.documentNumber, nt_dt: portalDate(doc.documentDate), val: rupeesOf(doc.invoiceValuePaise), pos };
    const ctin = buyerGstinOf(sale);
    const billValue = paiseOf(sale.totalRupees) + paiseOf(pricingOf(sale).exchangeReturnRupees);
    if (ctin !== null) {
      const party = cdnr.get(ctin) ?? { ctin, nt: [] };
      party.nt.push({ ...note, rchrg: "N", inv_typ: "R", itms: itemsOf(rates) });
      cdnr.set(ctin, party);
    } else if (isB2cl(sale, billValue)) {
      cdnur.push({ typ: "B2CL", ...note, itms: itemsOf(rates) });
    } else {
      // A return against a small sale to an unregistered buyer is netted in its B2CS row.
      addB2cs(sale, rates, -1n);
    }
    addHsn(lines, -1n);
  }

  const file: Gstr1File = { gstin, fp, version: "GST3.2", hash: "hash" };
  if (b2b.size > 0) file.b2b = [...b2b.values()];
  if (b2cl.size > 0) file.b2cl = [...b2cl.values()];
  const b2csRows = [...b2cs.values()]
    .sort((a, b) => a.pos.localeCompare(b.pos) || a.rt - b.rt || a.sply_ty.localeCompare(b.sply_ty))
    .map(({ sply_ty, pos, rt, figures }) => ({ sply_ty, pos, typ: "OE" as const, rt, txval: rupeesOf(figures.taxable), iamt: rupeesOf(figures.igst), camt: rupeesOf(figures.cgst), samt: rupeesOf(figures.sgst), csamt: 0 }));
  if (b2csRows.length > 0) file.b2cs = b2csRows;
  if (cdnr.size > 0) file.cdnr = [...cdnr.values()];
  if (cdnur.length > 0) file.cdnur = cdnur;
  const hsnRows = [...hsn.values()].sort((a, b) => a.hsn.localeCompare(b.hsn) || a.rate - b.rate);
  if (hsnRows.length > 0) {
    file.hsn = {
      data: hsnRows.map((row, index) => {
        const tax = row.igst + row.cgst + row.sgst;
        return { num: index + 1, hsn_sc: row.hsn, desc: "", uqc: row.uqc, qty: Math.round(row.qty * 1000) / 1000, rt: row.rate, txval: rupeesOf(row.taxable), iamt: rupeesOf(row.igst), camt: rupeesOf(row.cgst), samt: rupeesOf(row.sgst), csamt: 0, val: rupeesOf(row.taxable + tax) };
      }),
    };
  }
  return file;
}

/** The file's sections as the sheets of the portal's spreadsheet layout, one row per invoice, note or rate. */
export function gstr1Sheets(file: Gstr1File, buyerNames: (ctin: string) => string): { name: string; rows: (string | number)[][] }[] {
  const rateOf = (item: { itm_det: { rt: number } }) => item.itm_det.rt;
  return [
    {
      name: "b2b",
      rows: [
        ["GSTIN/UIN of Recipient", "Receiver Name", "Invoice Number", "Invoice date", "Invoice Value", "Place Of Supply", "Reverse Charge", "Applicable % of Tax Rate", "Invoice Type", "E-Commerce GSTIN", "Rate", "Taxable Value", "Cess Amount"],
        ...(file.b2b ?? []).flatMap((party) =>
          party.inv.flatMap((inv) => inv.itms.map((item) => [party.ctin, buyerNames(party.ctin), inv.inum, inv.idt, inv.val, placeName(inv.pos), inv.rchrg, "", "Regular B2B", "", rateOf(item), item.itm_det.txval, item.itm_det.csamt])),
        ),
      ],
    },
    {
      name: "b2cl",
      rows: [
        ["Invoice Number", "Invoice date", "Invoice Value", "Place Of Supply", "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount", "E-Commerce GSTIN"],
        ...(file.b2cl ?? []).flatMap((place) => place.inv.flatMap((inv) => inv.itms.map((item) => [inv.inum, inv.idt, inv.val, placeName(place.pos), "", rateOf(item), item.itm_det.txval, item.itm_det.csamt, ""]))),
      ],
    },
    {
      name: "b2cs",
      rows: [["Type", "Place Of Supply", "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount", "E-Commerce GSTIN"], ...(file.b2cs ?? []).map((row) => [row.typ, placeName(row.pos), "", row.rt, row.txval, row.csamt, ""])],
    },
    {
      name: "cdnr",
      rows: [
        ["GSTIN/UIN of Recipient", "Receiver Name", "Note Number", "Note Date", "Note Type", "Place Of Supply", "Reverse Charge", "Note Supply Type", "Note Value", "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount"],
        ...(file.cdnr ?? []).flatMap((party) =>
          party.nt.flatMap((nt) => nt.itms.map((item) => [party.ctin, buyerNames(party.ctin), nt.nt_num, nt.nt_dt, nt.ntty, placeName(nt.pos), nt.rchrg, "Regular B2B", nt.val, "", rateOf(item), item.itm_det.txval, item.itm_det.csamt])),
        ),
      ],
    },
    {
      name: "cdnur",
      rows: [
        ["UR Type", "Note Number", "Note Date", "Note Type", "Place Of Supply", "Note Value", "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount"],
        ...(file.cdnur ?? []).flatMap((nt) => nt.itms.map((item) => [nt.typ, nt.nt_num, nt.nt_dt, nt.ntty, placeName(nt.pos), nt.val, "", rateOf(item), item.itm_det.txval, item.itm_det.csamt])),
      ],
    },
    {
      name: "hsn",
      rows: [
        ["HSN", "Description", "UQC", "Total Quantity", "Total Value", "Rate", "Taxable Value", "Integrated Tax Amount", "Central Tax Amount", "State/UT Tax Amount", "Cess Amount"],
        ...(file.hsn?.data ?? []).map((row) => [row.hsn_sc, row.desc, row.uqc, row.qty, row.val, row.rt, row.txval, row.iamt, row.camt, row.samt, row.csamt]),
      ],
    },
  ];
}
