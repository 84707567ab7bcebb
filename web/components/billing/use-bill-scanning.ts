"use client";
// Scanning and search: the scan queue of the billing screen (local barcode
// map, lookup, name search for words), the keyboard-wedge scanner, and adding
// a found item with its stock checked.
import { type MutableRefObject, type RefObject, useCallback, useMemo, useRef, useState } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import type { CartLine } from "@/lib/billing/cart";
import { type LocalBarcodeMap, type ScanItem, ScanLookupError, addScannedItem, barcodeLookupPath, createScanToCart } from "@/lib/billing/scan-to-cart";
import type { BillingItem } from "@/lib/contract/local-routes-contract";

import type { BillingStaff, InventoryItem } from "./bill-form-types";
import { focusScanInput, useHardwareScanner } from "./scanner-hooks";

export interface BillScanningInput {
  /** The branch's codes; replaced on a branch change. */
  barcodeMap: MutableRefObject<LocalBarcodeMap>;
  linesRef: MutableRefObject<CartLine[]>;
  setLines: (lines: CartLine[]) => void;
  salesStaffRef: MutableRefObject<BillingStaff | null>;
  inventoryOn: boolean;
  inventory: InventoryItem[];
  liveBranchRefusal: () => string | null;
  setMessage: (message: string | null) => void;
  scanInput: RefObject<HTMLInputElement | null>;
  /**
   * A sale being saved: a scan that arrives meanwhile waits for it and joins
   * the next bill, rather than the cart being saved (which the save clears).
   */
  saleRunning: RefObject<boolean>;
}

export function useBillScanning({ barcodeMap, linesRef, setLines, salesStaffRef, inventoryOn, inventory, liveBranchRefusal, setMessage, scanInput, saleRunning }: BillScanningInput) {
  const [scanText, setScanText] = useState("");
  const [nameSearch, setNameSearch] = useState<string | null>(null);

  const addItem = useCallback((item: ScanItem): string | null => {
    // Known from now on, so that its stock is checked like a scanned item's.
    barcodeMap.current.remember(item);
    const staff = salesStaffRef.current;
    const result = addScannedItem(linesRef.current, item, barcodeMap.current, staff ? { staffId: staff.id, staffName: staff.name } : undefined);
    setLines(result.lines);
    return result.error;
  }, [barcodeMap, linesRef, salesStaffRef, setLines]);

  const scanToCart = useMemo(
    () =>
      createScanToCart({
        barcodeMap: barcodeMap.current,
        inventoryEnabled: () => inventoryOn,
        branchRefusal: liveBranchRefusal,
        lookup: async (code) => {
          try {
            return await apiFetch<ScanItem & BillingItem>(barcodeLookupPath(code));
          } catch (error) {
            if (error instanceof ApiClientError && error.status === 404) return null;
            throw new ScanLookupError(error instanceof Error ? error.message : "");
          }
        },
        addItem: (item) => {
          setMessage(null);
          return addItem(item);
        },
        showMessage: setMessage,
        openNameSearch: setNameSearch,
        resetScanInput: (scannedText) => {
          setScanText((current) => (current === scannedText ? "" : current));
          focusScanInput(scanInput.current);
        },
      }),
    // The map is replaced on a branch change; the handler follows it.
    [addItem, inventoryOn, inventory, liveBranchRefusal, barcodeMap, setMessage, scanInput],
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
  useHardwareScanner({ enabled: true, scanInput, onScan });

  return { scanText, setScanText, nameSearch, setNameSearch, addItem, scanToCart, onScan, releaseHeldScans };
}
