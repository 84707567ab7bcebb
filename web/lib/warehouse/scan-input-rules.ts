// The warehouse screens' one scan field: its window event and the attribute
// that keeps a field for typing by hand.

/** Dispatched on the window to give the scan field the focus back. */
export const SCAN_ARM_EVENT = "warehouse-scan-arm";

/** Inputs inside an element with this attribute are typed by hand: the scanner leaves them alone. */
export const MANUAL_INPUT_ATTR = "data-wholesale-manual-input";

/** Gives the active scan field the focus back. */
export function armScanInput(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(SCAN_ARM_EVENT));
}
