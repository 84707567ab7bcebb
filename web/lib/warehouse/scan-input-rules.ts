// The warehouse screens' one scan field: its window event, the attribute that
// keeps a field for typing by hand, and the single active scan handler (the
// field of the screen in front; a later field takes over from an earlier one).

/** Dispatched on the window to give the scan field the focus back. */
export const SCAN_ARM_EVENT = "warehouse-scan-arm";

/** Inputs inside an element with this attribute are typed by hand: the scanner leaves them alone. */
export const MANUAL_INPUT_ATTR = "data-wholesale-manual-input";

export type ScanHandler = (code: string) => void;

const registry: { handler: ScanHandler | null } = { handler: null };

/** Makes `handler` the active one; the returned function releases it (only if it is still the active one). */
export function setActiveScanHandler(handler: ScanHandler | null): () => void {
  registry.handler = handler;
  return () => {
    if (registry.handler === handler) registry.handler = null;
  };
}

export function activeScanHandler(): ScanHandler | null {
  return registry.handler;
}

/** Gives the active scan field the focus back. */
export function armScanInput(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(SCAN_ARM_EVENT));
}
