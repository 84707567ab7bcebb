// A party's history as the page shows it: the account ledger in rupees read
// from integer paise, and the orders with their dispatches.
import { z } from "zod";

import { formatPaise } from "@/lib/money/money";
import { zonedDateText, zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";

import { wholesalePartySchema } from "./parties";

export const PARTY_LEDGER_TEXTS = {
  ledgerTitle: "Account ledger",
  ledgerHint: "Date, particulars, debit, credit, and running balance (Dr / Cr).",
  deleteParty: "Delete party",
  tableTitle: (name: string) => `Account ledger — ${name}`,
  opening: (amount: string) => `Opening balance: ${amount}`,
  openingRow: "Opening balance",
  colDate: "Date",
  colParticulars: "Particulars",
  colDebit: "Debit (Dr) ₹",
  colCredit: "Credit (Cr) ₹",
  colBalance: "Balance ₹",
  emptyLedger: "No posted vouchers in this period.",
  ordersTitle: "Party orders & dispatch",
  emptyOrders: "No party orders yet.",
  dispatch: "Dispatch",
  voucher: "Voucher",
  dash: "—",
} as const;

const paiseSchema = z.union([z.number().int(), z.string().regex(/^-?\d+$/)]);

export const partyLedgerLineSchema = z.object({
  id: z.string(),
  date: z.string(),
  narration: z.string().nullable().optional(),
  voucherType: z.string().nullable().optional(),
  voucherNumber: z.string().nullable().optional(),
  debitPaise: paiseSchema,
  creditPaise: paiseSchema,
  balancePaise: paiseSchema,
});
export type PartyLedgerLine = z.infer<typeof partyLedgerLineSchema>;

const partyOrderSchema = z.object({
  id: z.string(),
  orderNumber: z.string(),
  status: z.string(),
  createdAt: z.string(),
  requiredQtyPcs: z.number(),
  packedQtyPcs: z.number(),
  loadedQtyPcs: z.number(),
  lines: z.array(z.object({ productName: z.string(), requiredQtyPcs: z.number(), loadedQtyPcs: z.number() })),
  dispatches: z.array(z.object({ loadedAt: z.string(), cartonCode: z.string(), truckNumber: z.string().nullable().optional() })),
});
export type PartyOrder = z.infer<typeof partyOrderSchema>;

export const partyHistorySchema = z.object({
  party: wholesalePartySchema,
  ledger: z.object({ openingBalancePaise: paiseSchema, lines: z.array(partyLedgerLineSchema) }).nullable().optional(),
  orders: z.array(partyOrderSchema).default([]),
});
export type PartyHistory = z.infer<typeof partyHistorySchema>;

export interface LedgerRow {
  key: string;
  date: string;
  particulars: string;
  debit: string;
  credit: string;
  balance: string;
}

/** "5 Mar 2026" on the organisation's calendar, as every office page says a day; a date that cannot be read shows its first ten characters. */
export function ledgerDate(text: string, timeZone: string | null = null): string {
  return zonedDateText(text, timeZone) || text.slice(0, 10);
}

export function ledgerParticulars(line: Pick<PartyLedgerLine, "narration" | "voucherType" | "voucherNumber">): string {
  const parts: string[] = [];
  const narration = line.narration?.trim();
  if (narration) parts.push(narration);
  const number = line.voucherNumber?.trim();
  if (number) parts.push(`${line.voucherType?.trim() || PARTY_LEDGER_TEXTS.voucher} ${number}`);
  return parts.length > 0 ? parts.join(" · ") : PARTY_LEDGER_TEXTS.dash;
}

function positiveAmount(paise: number | string): string {
  return BigInt(paise) > 0n ? formatPaise(paise) : PARTY_LEDGER_TEXTS.dash;
}

/** The opening row, then one row per line with its running balance. */
export function ledgerRows(ledger: NonNullable<PartyHistory["ledger"]>, timeZone: string | null = null): LedgerRow[] {
  const opening: LedgerRow = {
    key: "opening",
    date: "",
    particulars: PARTY_LEDGER_TEXTS.openingRow,
    debit: "",
    credit: "",
    balance: formatPaise(ledger.openingBalancePaise),
  };
  return [
    opening,
    ...ledger.lines.map((line) => ({
      key: line.id,
      date: ledgerDate(line.date, timeZone),
      particulars: ledgerParticulars(line),
      debit: positiveAmount(line.debitPaise),
      credit: positiveAmount(line.creditPaise),
      balance: formatPaise(line.balancePaise),
    })),
  ];
}

export function orderStatusLine(order: Pick<PartyOrder, "status" | "createdAt">, timeZone: string | null = null): string {
  return `${order.status} · ${ledgerDate(order.createdAt, timeZone)}`;
}

export function orderQuantityLine(order: Pick<PartyOrder, "requiredQtyPcs" | "packedQtyPcs" | "loadedQtyPcs">): string {
  return `Req ${order.requiredQtyPcs} pcs · Packed ${order.packedQtyPcs} · Loaded ${order.loadedQtyPcs}`;
}

export function orderLineText(line: PartyOrder["lines"][number]): string {
  return `${line.productName} — ${line.loadedQtyPcs}/${line.requiredQtyPcs} pcs loaded`;
}

export function dispatchText(dispatch: PartyOrder["dispatches"][number], timeZone: string | null = null): string {
  const when = zonedDateTimeText(dispatch.loadedAt, timeZone) || dispatch.loadedAt;
  const truck = dispatch.truckNumber?.trim();
  return `${when} · CTN ${dispatch.cartonCode}${truck ? ` · ${truck}` : ""}`;
}
