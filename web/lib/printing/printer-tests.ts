// The printer tests of the invoice settings page: a short ESC/POS text
// receipt, the encoders' test label and a staff card, each sent to this
// device's printer profile of its kind, in that printer's queue, so a test
// never overtakes a real job on the same printer.
import { tsplTestLabel, zplTestLabel, encodeLabelText } from "./label-encoders";
import { withPrintAreaHeader } from "./escpos-stream";
import type { PrintResult } from "./print-job";
import { enqueuePrinterJob, printerQueueKey } from "./print-queue";
import { createPrintRuntime } from "./print-runtime";
import { pagePrintTransport, type PrintTransport } from "./print-transport";
import { type LabelLanguage } from "./printer-config";
import { printerProfiles, type PrinterProfile } from "./printer-profiles";
import { repeatChar, toPrintableAscii, twoColumnLine } from "./printer-text";
import type { ThermalPaper } from "./print-layout";
import { buildCardDocument, type StaffBadgeDocument } from "./staff-card";

export const PRINTER_TEST_TEXTS = {
  fallbackShopName: "Orvane Shop",
  title: "TEST RECEIPT",
  itemA: ["Item A", "Rs.10.00"],
  itemB: ["Item B", "Rs.25.00"],
  total: ["TOTAL", "Rs.35.00"],
  staffName: "Test Staff",
  staffRole: "Cashier",
  staffCode: "STAFF-TEST-001",
} as const;

const T = PRINTER_TEST_TEXTS;

/** Characters per line of the printer's built-in font on each roll. */
export const TEST_RECEIPT_COLUMNS: Readonly<Record<ThermalPaper, number>> = { "58mm": 32, "80mm": 48 };
/** Printable dots across each roll, as the receipt profile states them. */
const ROLL_WIDTH_DOTS: Readonly<Record<ThermalPaper, number>> = { "58mm": 384, "80mm": 560 };

const INIT = [0x1b, 0x40];
const CENTRE = [0x1b, 0x61, 0x01];
const LEFT = [0x1b, 0x61, 0x00];
const BOLD_ON = [0x1b, 0x45, 0x01];
const BOLD_OFF = [0x1b, 0x45, 0x00];
const LF = 0x0a;
/** GS V 1: partial cut. */
const PARTIAL_CUT = [0x1d, 0x56, 0x01];

/**
 * The test receipt: initialise; the shop name centred in bold and "TEST
 * RECEIPT"; left-aligned, a dashed line, two item lines, a dashed line, the
 * total in bold, an empty line and a partial cut; behind the print-area
 * header that raster receipts carry, so a printer left with a narrower area
 * by an earlier job prints it whole.
 */
export function buildTestReceiptBytes(shopName: string | null | undefined, paper: ThermalPaper): Uint8Array {
  const columns = TEST_RECEIPT_COLUMNS[paper];
  const bytes: number[] = [];
  const text = (line: string) => {
    for (let index = 0; index < line.length; index += 1) bytes.push(line.charCodeAt(index));
    bytes.push(LF);
  };
  const name = toPrintableAscii(shopName ?? "", columns) || T.fallbackShopName;
  const dashes = repeatChar("-", columns);
  bytes.push(...INIT, ...CENTRE, ...BOLD_ON);
  text(name);
  bytes.push(...BOLD_OFF);
  text(T.title);
  bytes.push(...LEFT);
  text(dashes);
  text(twoColumnLine(T.itemA[0], T.itemA[1], columns));
  text(twoColumnLine(T.itemB[0], T.itemB[1], columns));
  text(dashes);
  bytes.push(...BOLD_ON);
  text(twoColumnLine(T.total[0], T.total[1], columns));
  bytes.push(...BOLD_OFF);
  bytes.push(LF);
  bytes.push(...PARTIAL_CUT);
  return withPrintAreaHeader(Uint8Array.from(bytes), ROLL_WIDTH_DOTS[paper]);
}

/** The encoders' test label in the printer's language. */
export function buildTestLabelBytes(language: LabelLanguage, shopName: string): Uint8Array {
  return encodeLabelText(language === "ZPL" ? zplTestLabel(shopName) : tsplTestLabel(shopName));
}

export function testCardDocument(orgName: string | null | undefined): StaffBadgeDocument {
  return buildCardDocument(T.staffName, T.staffRole, null, null, T.staffCode, orgName, null);
}

export interface PrinterTestOptions {
  orgSettings: unknown;
  transport?: PrintTransport;
}

function sendToProfile(transport: PrintTransport, profile: PrinterProfile, bytes: Uint8Array): Promise<void> {
  return enqueuePrinterJob(printerQueueKey(profile.kind, profile.printerName, profile.host), () =>
    transport.sendRawToProfile(profile, bytes, profile.kind),
  );
}

/** Sends the test receipt to this device's receipt printer. */
export function sendTestReceipt(shopName: string | null | undefined, paper: ThermalPaper, options: PrinterTestOptions): Promise<void> {
  const transport = options.transport ?? pagePrintTransport();
  const profile = printerProfiles.resolve("receipt", options.orgSettings);
  return sendToProfile(transport, profile, buildTestReceiptBytes(shopName, paper));
}

/** Sends the test label to this device's label printer, in its language. */
export function sendTestLabel(shopName: string, options: PrinterTestOptions): Promise<void> {
  const transport = options.transport ?? pagePrintTransport();
  const profile = printerProfiles.resolve("label", options.orgSettings);
  return sendToProfile(transport, profile, buildTestLabelBytes(profile.language ?? "TSPL", shopName));
}

/** Prints the test card through the print runtime, which refuses without a card printer. */
export function sendTestCard(orgName: string | null | undefined, options: PrinterTestOptions): Promise<PrintResult> {
  const runtime = createPrintRuntime({ orgSettings: options.orgSettings, ...(options.transport ? { transport: options.transport } : {}) });
  return runtime.print({ kind: "card", document: testCardDocument(orgName) });
}
