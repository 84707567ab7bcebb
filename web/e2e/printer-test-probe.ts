// Loaded into the real program's page by tests/e2e/invoice-settings-printers.test.mjs:
// the bytes of the test label as the settings page builds them, so the test
// can compare them with what reached the label queue.
import { buildTestLabelBytes } from "@/lib/printing/printer-tests";
import type { LabelLanguage } from "@/lib/printing/printer-config";
import { bytesToBase64 } from "@/lib/printing/printer-text";

const probe = {
  label(language: LabelLanguage, shopName: string): string {
    return bytesToBase64(buildTestLabelBytes(language, shopName));
  },
};

export type PrinterTestProbe = typeof probe;

(window as unknown as { __printerTestProbe: PrinterTestProbe }).__printerTestProbe = probe;
