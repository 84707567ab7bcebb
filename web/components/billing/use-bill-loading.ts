"use client";
// What the editor opens with besides a blank bill: a saved bill to copy
// (`duplicate`) or to change (`edit`), and one item handed over by another
// screen in the tab's session storage.
import { useEffect, useRef } from "react";

import { apiFetch } from "@/lib/api/api-client";
import { BILL_EDITOR_STORAGE_KEYS } from "@/lib/billing/bill-editor";
import { BILL_LOADING_TEXTS, type LoadedBill, handedOverLine, invoicePath, loadedBillOf, salePath } from "@/lib/billing/bill-loading";
import type { NewCartLine } from "@/lib/billing/cart";

export const HANDED_OVER_TEXTS = {
  addedFromScan: "Added from scan",
} as const;

export interface BillLoadingOptions {
  duplicateId: string | null;
  editId: string | null;
  invoiceApiBase: string;
  /** Waits until the editor can take items (an organisation and a branch). */
  ready: boolean;
  onLoaded: (bill: LoadedBill, mode: "duplicate" | "edit") => void;
  onFailed: (message: string) => void;
}

export function useBillLoading({ duplicateId, editId, invoiceApiBase, ready, onLoaded, onFailed }: BillLoadingOptions): void {
  const loadedRef = useRef(onLoaded);
  loadedRef.current = onLoaded;
  const failedRef = useRef(onFailed);
  failedRef.current = onFailed;
  const asked = useRef<string | null>(null);

  useEffect(() => {
    const mode = editId ? "edit" : duplicateId ? "duplicate" : null;
    const id = editId ?? duplicateId;
    if (!mode || !id || !ready) return;
    const ask = `${mode}:${id}`;
    if (asked.current === ask) return;
    asked.current = ask;
    const failure = mode === "edit" ? BILL_LOADING_TEXTS.editFailed : BILL_LOADING_TEXTS.duplicateFailed;
    const path = mode === "edit" ? invoicePath(invoiceApiBase, id) : salePath(id);
    apiFetch<unknown>(path).then(
      (answer) => {
        const bill = loadedBillOf(answer, mode);
        if (bill) loadedRef.current(bill, mode);
        else failedRef.current(failure);
      },
      () => failedRef.current(failure),
    );
  }, [duplicateId, editId, invoiceApiBase, ready]);
}

/** The line another screen left for the editor, taken out of storage; null when there is none. */
export function takeHandedOverLine(): NewCartLine | null {
  try {
    const text = window.sessionStorage.getItem(BILL_EDITOR_STORAGE_KEYS.scanAddItem);
    if (text === null) return null;
    window.sessionStorage.removeItem(BILL_EDITOR_STORAGE_KEYS.scanAddItem);
    return handedOverLine(text);
  } catch {
    return null;
  }
}
