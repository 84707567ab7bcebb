"use client";
// Scanning and search: the scan queue of the billing screen (local barcode
// map, lookup, name search for words), the keyboard-wedge scanner, and adding
// a found item with its stock checked.
import { type MutableRefObject, type RefObject, useCallback, useLayoutEffect, useRef, useState } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import type { CartLine } from "@/lib/billing/cart";
import { type LocalBarcodeMap, type ScanItem, ScanLookupError, addScannedItem, barcodeLookupPath, createScanToCart } from "@/lib/billing/scan-to-cart";
import type { BillingItem } from "@/lib/contract/local-routes-contract";

import type { BillingStaff } from "./bill-form-types";
import { refocusScanInputAfterScan, useHardwareScanner } from "./scanner-hooks";

export interface BillScanningInput {
  /** The branch's codes; replaced when the branch's catalogue answers, and on a branch change. */
  barcodeMap: MutableRefObject<LocalBarcodeMap>;
  linesRef: MutableRefObject<CartLine[]>;
  setLines: (lines: CartLine[]) => void;
  salesStaffRef: MutableRefObject<BillingStaff | null>;
  inventoryOn: boolean;
  liveBranchRefusal: () => string | null;
  setMessage: (message: string | null) => void;
  scanInput: RefObject<HTMLInputElement | null>;
  /**
   * A sale being saved: a scan that arrives meanwhile waits for it and joins
   * the next bill, rather than the cart being saved (which the save clears).
   */
  saleRunning: RefObject<boolean>;
  /** A printed bill's barcode was scanned: its return or exchange opens with it. */
  openBill: (code: string) => void;
}

export function useBillScanning({ barcodeMap, linesRef, setLines, salesStaffRef, inventoryOn, liveBranchRefusal, setMessage, scanInput, saleRunning, openBill }: BillScanningInput) {
  const [nameSearch, setNameSearch] = useState<string | null>(null);

  const addItem = useCallback((item: ScanItem): string | null => {
    // Known from now on, so that its stock is checked like a scanned item's.
    barcodeMap.current.remember(item);
    const staff = salesStaffRef.current;
    const result = addScannedItem(linesRef.current, item, barcodeMap.current, staff ? { staffId: staff.id, staffName: staff.name } : undefined);
    setLines(result.lines);
    return result.error;
  }, [barcodeMap, linesRef, salesStaffRef, setLines]);

  // One scan queue for the form's life: a new one made while a scan waited
  // in the old one for its lookup would let the next scan overtake it. What
  // changes while the form lives (the branch's map, whether stock is on, the
  // handlers the form hands in) is read as each scan runs.
  const latest = useRef({ inventoryOn, addItem, liveBranchRefusal, setMessage, openBill });
  useLayoutEffect(() => {
    latest.current = { inventoryOn, addItem, liveBranchRefusal, setMessage, openBill };
  }, [inventoryOn, addItem, liveBranchRefusal, setMessage, openBill]);
  const [scanToCart] = useState(() =>
    createScanToCart({
      barcodeMap: () => barcodeMap.current,
      inventoryEnabled: () => latest.current.inventoryOn,
      branchRefusal: () => latest.current.liveBranchRefusal(),
      lookup: async (code) => {
        try {
          return await apiFetch<ScanItem & BillingItem>(barcodeLookupPath(code));
        } catch (error) {
          if (error instanceof ApiClientError && error.status === 404) return null;
          throw new ScanLookupError(error instanceof Error ? error.message : "");
        }
      },
      addItem: (item) => {
        latest.current.setMessage(null);
        return latest.current.addItem(item);
      },
      showMessage: (message) => latest.current.setMessage(message),
      openNameSearch: setNameSearch,
      openBill: (code) => latest.current.openBill(code),
      refocusScanInput: () => refocusScanInputAfterScan(scanInput.current),
    }),
  );

  const held = useRef<string[]>([]);
  /** A scan from any source (the field's Enter, the wedge scanner, the camera): now, or once the sale being saved is. */
  const onScan = useCallback(
    (code: string) => {
      if (saleRunning.current) held.current.push(code);
      else void scanToCart(code);
    },
    [scanToCart, saleRunning],
  );
  /** The scans that waited for a sale, in their order, once it is saved (or refused). */
  const releaseHeldScans = useCallback(() => {
    for (const code of held.current.splice(0)) void scanToCart(code);
  }, [scanToCart]);
  useHardwareScanner({ enabled: true, scanInput, onScan, gatherInScanInput: true });
  /** Empties the scan field: its text is the field's own, so typing in it renders nothing here. */
  const clearScanText = useCallback(() => {
    const field = scanInput.current;
    if (field) field.value = "";
  }, [scanInput]);

  return { clearScanText, nameSearch, setNameSearch, addItem, scanToCart, onScan, releaseHeldScans };
}
