"use client";
// The scanner hooks of the counter and the warehouse screens.
import { type RefObject, useEffect, useRef } from "react";

import {
  type KeyActivity,
  type KeyTarget,
  MIN_SCAN_LENGTH,
  SCAN_FIELD_BURST_GAP_MS,
  SCAN_INPUT_IDLE_MS,
  createScanFieldGatherer,
  createScanInputWatcher,
  createWedgeBuffer,
  msUntilKeysStill,
} from "@/lib/billing/wedge-scanner";
import { MANUAL_INPUT_ATTR } from "@/lib/warehouse/scan-input-rules";

/** Marks an area whose inputs the warehouse screens keep for typing by hand. */
export const MANUAL_INPUT_ATTRIBUTE = "data-manual-input";
export const WAREHOUSE_SCAN_EVENT = "warehouse-newland-scan";
export const WAREHOUSE_SCAN_ARM_EVENT = "warehouse-scan-arm";

/** Focuses the scan input in a microtask, without scrolling the page. */
export function focusScanInput(input: HTMLInputElement | null | undefined): void {
  if (!input) return;
  queueMicrotask(() => input.focus({ preventScroll: true }));
}

/**
 * Puts the cursor back in the scan input once a scan is in, unless it is in
 * another field by then: a slow lookup ends while the cashier may already be
 * typing a name or a discount, whose keys would otherwise land in the scan input.
 */
export function refocusScanInputAfterScan(input: HTMLInputElement | null | undefined): void {
  if (!input) return;
  queueMicrotask(() => {
    const active = document.activeElement;
    if (active && active !== input && isEditable(active)) return;
    input.focus({ preventScroll: true });
  });
}

/** When the key was sent, not when this (possibly busy) page got to it. */
function sentAt(event: Event): number {
  return event.timeStamp > 0 ? event.timeStamp : performance.now();
}

/**
 * The last key pressed anywhere on the page, kept up to date while enabled:
 * how long to wait before a burst counts as over is read from it
 * (`msUntilKeysStill`).
 */
export function useKeyActivity(enabled: boolean): RefObject<KeyActivity | null> {
  const last = useRef<KeyActivity | null>(null);
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      last.current = { sentAt: sentAt(event), handledAt: performance.now() };
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [enabled]);
  return last;
}

function isEditable(element: Element): boolean {
  if (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) {
    return true;
  }
  return element instanceof HTMLElement && element.isContentEditable;
}

function targetOf(event: KeyboardEvent, scanInput: HTMLInputElement | null): KeyTarget {
  const target = event.target;
  if (!(target instanceof Element)) return "other";
  if (target.closest(`[${MANUAL_INPUT_ATTRIBUTE}], [${MANUAL_INPUT_ATTR}]`)) return "manual-input";
  if (scanInput && target === scanInput) return "scan-input";
  return isEditable(target) ? "editable" : "other";
}

/** Writes `text` into the field at its cursor (over any selection), as typing it would. */
function typeIntoField(input: HTMLInputElement | null, text: string): void {
  if (!input || text === "") return;
  const start = input.selectionStart ?? input.value.length;
  input.setRangeText(text, start, input.selectionEnd ?? start, "end");
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

export interface HardwareScannerOptions {
  enabled: boolean;
  scanInput: RefObject<HTMLInputElement | null>;
  onScan: (code: string) => void;
  redirectFromOtherInputs?: boolean;
  refocusAfterScan?: boolean;
  /**
   * A scanner's burst into the scan input goes in as one change (see
   * `createScanFieldGatherer`): for a field whose text is its own, not a
   * component's state.
   */
  gatherInScanInput?: boolean;
}

/** Listens on the window, before the page, for a keyboard-wedge scanner's codes. */
export function useHardwareScanner({
  enabled,
  scanInput,
  onScan,
  redirectFromOtherInputs = false,
  refocusAfterScan = true,
  gatherInScanInput = false,
}: HardwareScannerOptions): void {
  const onScanRef = useRef(onScan);
  useEffect(() => {
    onScanRef.current = onScan;
  }, [onScan]);

  useEffect(() => {
    if (!enabled) return;
    const buffer = createWedgeBuffer(redirectFromOtherInputs);
    const deliver = (code: string) => {
      onScanRef.current(code);
      if (refocusAfterScan) focusScanInput(scanInput.current);
    };
    const gatherer = gatherInScanInput ? createScanFieldGatherer() : null;
    let quiet: ReturnType<typeof setTimeout> | null = null;
    const stopQuietTimer = () => {
      if (quiet !== null) clearTimeout(quiet);
      quiet = null;
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const target = targetOf(event, scanInput.current);
      const key = {
        key: event.key,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        // When the key was sent, not when this busy page got to it: a scanner's
        // keys queued behind a render still read as one quick burst.
        time: sentAt(event),
      };
      if (gatherer) {
        stopQuietTimer();
        if (target === "scan-input") {
          const gathered = gatherer.feed(key);
          typeIntoField(scanInput.current, gathered.release);
          if (gathered.hold) {
            event.preventDefault();
            event.stopPropagation();
            // A burst that stops without its Enter (quick typing by hand) shows its characters once it has.
            quiet = setTimeout(() => {
              quiet = null;
              typeIntoField(scanInput.current, gatherer.take());
            }, 2 * SCAN_FIELD_BURST_GAP_MS);
          }
          return;
        }
        // The cursor left the field mid-burst: what was held is the field's.
        typeIntoField(scanInput.current, gatherer.take());
        gatherer.reset();
      }
      const decision = buffer.feed({ ...key, target });
      if (decision.consume) {
        event.preventDefault();
        event.stopPropagation();
      }
      if (decision.code) deliver(decision.code);
    };
    const onWarehouseScan = (event: Event) => {
      const detail = (event as CustomEvent<{ barcode?: unknown } | null>).detail;
      const code = typeof detail?.barcode === "string" ? detail.barcode.trim() : "";
      if (code.length >= MIN_SCAN_LENGTH) deliver(code);
    };
    const onArm = () => focusScanInput(scanInput.current);
    window.addEventListener("keydown", onKeyDown, { capture: true });
    window.addEventListener(WAREHOUSE_SCAN_EVENT, onWarehouseScan);
    window.addEventListener(WAREHOUSE_SCAN_ARM_EVENT, onArm);
    return () => {
      if (gatherer) stopQuietTimer();
      window.removeEventListener("keydown", onKeyDown, { capture: true });
      window.removeEventListener(WAREHOUSE_SCAN_EVENT, onWarehouseScan);
      window.removeEventListener(WAREHOUSE_SCAN_ARM_EVENT, onArm);
    };
  }, [enabled, redirectFromOtherInputs, refocusAfterScan, gatherInScanInput, scanInput]);
}

export interface ScanInputAutoSubmitOptions {
  enabled: boolean;
  value: string;
  onSubmit: (code: string) => void;
  minLength?: number;
  idleMs?: number;
}

/**
 * Submits a scan-like input once the scanner's characters stop arriving. A
 * page that handled the last key late waits that much longer, so a burst
 * queued behind a busy page is not cut into pieces.
 */
export function useScanInputAutoSubmit({
  enabled,
  value,
  onSubmit,
  minLength = MIN_SCAN_LENGTH,
  idleMs = SCAN_INPUT_IDLE_MS,
}: ScanInputAutoSubmitOptions): void {
  const watcher = useRef(createScanInputWatcher());
  const keys = useKeyActivity(enabled);
  const onSubmitRef = useRef(onSubmit);
  useEffect(() => {
    onSubmitRef.current = onSubmit;
  }, [onSubmit]);

  useEffect(() => {
    if (!enabled) return;
    const scanning = watcher.current.change(value, performance.now());
    if (!scanning) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const fire = () => {
      const wait = msUntilKeysStill(keys.current, performance.now(), idleMs);
      if (wait > 0) {
        timer = setTimeout(fire, wait);
        return;
      }
      const code = value.trim();
      watcher.current.clear();
      if (code.length >= minLength) onSubmitRef.current(code);
    };
    timer = setTimeout(fire, idleMs);
    return () => {
      if (timer) clearTimeout(timer);
    };
  }, [enabled, value, minLength, idleMs, keys]);
}
