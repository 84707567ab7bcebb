// The bill's own printing (the print runtime with its ESC/POS encoder, the
// receipt's capture and rasters, the PDF builder) is fetched when a bill
// screen first needs it rather than with the page. In the desktop program
// every page change is a new document that runs its first-load scripts again:
// the saved bill's page, which every Save & print opens, draws the bill and
// prints only when pressed, and the bill editor fetches it once its first
// picture is on screen, well before its first print.
export type ReceiptPrintModule = typeof import("./receipt-print");

export function loadReceiptPrint(): Promise<ReceiptPrintModule> {
  return import("./receipt-print");
}
