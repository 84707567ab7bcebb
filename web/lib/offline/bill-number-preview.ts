// The bill number the invoice settings page previews for a numbering choice:
// the same store code, period and format rules that number bills made on
// this device, applied to the form's values before they are saved.
import { storedBillNumbering, type BillNumberingSelection, type BillNumberScope } from "../settings/shop-settings";
import { DEFAULT_ORG_TIME_ZONE } from "../vocabulary/bill-number-template";
import { billPeriodKey, billStoreCode, formatBillNumber } from "./local-bill-number";
import type { InvoiceKind } from "./local-db-types";

export interface BillNumberPreviewInput {
  kind: InvoiceKind;
  orgName: string | null | undefined;
  /** The form's store code (blank: derived from the organisation's name). */
  storeCode: string;
  branchCode: string | null | undefined;
  scope: BillNumberScope;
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
    storeCode: billStoreCode({
      kind: input.kind,
      scope: input.scope,
      storeCode: input.storeCode,
      branchCode: input.branchCode ?? null,
      orgName: input.orgName ?? null,
    }),
    cashierCode: input.cashierCode,
    periodKey: billPeriodKey(scheme, customFormat, date, continuousReset, timeZone),
    sequence,
    date,
    timeZone,
  });
}
