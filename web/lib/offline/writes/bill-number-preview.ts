// The bill number the invoice settings page previews for a numbering choice:
// the same store code, period and format rules that number bills made on
// this device, applied to the form's values before they are saved. The store
// part is the shop's own code (retail bills "RTL"), as on every bill this
// device numbers: one series per shop, never a branch's code the shop's bills
// do not carry.
import { storedBillNumbering, type BillNumberingSelection } from "../../settings/shop-settings";
import { DEFAULT_ORG_TIME_ZONE, storeCodeFromSettings } from "../../vocabulary/bill-number-template";
import { billPeriodKey, formatBillNumber, RETAIL_STORE_CODE } from "./local-bill-number";
import type { InvoiceKind } from "../store/local-db-types";

export interface BillNumberPreviewInput {
  kind: InvoiceKind;
  orgName: string | null | undefined;
  /** The form's store code (blank: derived from the organisation's name). */
  storeCode: string;
  numbering: BillNumberingSelection;
  customFormat: string;
  /** The kind's next counter value; 1 when none is known. */
  next: number | null | undefined;
  cashierCode: string;
  date?: Date;
  timeZone?: string;
}

export function previewBillNumber(input: BillNumberPreviewInput): string {
  const { scheme, continuousReset } = storedBillNumbering(input.numbering);
  const date = input.date ?? new Date();
  const timeZone = input.timeZone ?? DEFAULT_ORG_TIME_ZONE;
  const customFormat = input.customFormat.trim();
  const sequence = typeof input.next === "number" && Number.isFinite(input.next) && input.next >= 1 ? Math.trunc(input.next) : 1;
  return formatBillNumber({
    scheme,
    customFormat,
    storeCode: input.kind === "RETAIL" ? RETAIL_STORE_CODE : storeCodeFromSettings({ storeCode: input.storeCode }, input.orgName),
    cashierCode: input.cashierCode,
    periodKey: billPeriodKey(scheme, customFormat, date, continuousReset, timeZone),
    sequence,
    date,
    timeZone,
  });
}
