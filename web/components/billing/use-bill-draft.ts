"use client";
// The bill in progress in the tab's session storage: restored once when the
// editor opens (an older draft is deleted), written 300 ms after the last
// change, removed when the cart empties (unless a card-machine payment was
// taken for the bill: that stays until the bill is saved or cleared). Edits of
// saved bills keep none.
import { useEffect, useRef } from "react";

import { BILL_DRAFT_SAVE_DELAY_MS, type BillDraft, type BillDraftFields, billDraftKey, billDraftText, parseBillDraft } from "@/lib/billing/bill-draft";

function storage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function removeBillDraft(orgId: string | null): void {
  if (!orgId) return;
  try {
    storage()?.removeItem(billDraftKey(orgId));
  } catch {
    // Nothing stored can be in the way.
  }
}

export interface BillDraftOptions {
  orgId: string | null;
  enabled: boolean;
  fields: BillDraftFields;
  onRestore: (draft: BillDraft) => void;
}

export function useBillDraft({ orgId, enabled, fields, onRestore }: BillDraftOptions): void {
  const restoredFor = useRef<string | null>(null);
  const restoreRef = useRef(onRestore);
  restoreRef.current = onRestore;

  useEffect(() => {
    if (!orgId || !enabled || restoredFor.current === orgId) return;
    restoredFor.current = orgId;
    const store = storage();
    if (!store) return;
    let stored: string | null = null;
    try {
      stored = store.getItem(billDraftKey(orgId));
    } catch {
      return;
    }
    const draft = parseBillDraft(stored, Date.now());
    if (draft) restoreRef.current(draft);
    // An old or unreadable draft goes; a restored one is written again on the next change.
    else if (stored !== null) removeBillDraft(orgId);
  }, [orgId, enabled]);

  const fieldsRef = useRef(fields);
  fieldsRef.current = fields;
  const pending = useRef<(() => void) | null>(null);
  const text = enabled ? billDraftText(fields, 0) : null;

  // A reload or a move to another page within the 300 ms would lose the last
  // change: it is written at once. (Declared before the save below, so that on
  // unmount this runs while the save is still pending.)
  useEffect(() => {
    const flush = () => pending.current?.();
    window.addEventListener("pagehide", flush);
    return () => {
      window.removeEventListener("pagehide", flush);
      flush();
    };
  }, []);
  useEffect(() => {
    if (!orgId || !enabled || restoredFor.current !== orgId) return;
    const write = () => {
      pending.current = null;
      const latest = billDraftText(fieldsRef.current, Date.now());
      try {
        if (latest === null) storage()?.removeItem(billDraftKey(orgId));
        else storage()?.setItem(billDraftKey(orgId), latest);
      } catch {
        // A full or missing session storage only loses the draft.
      }
    };
    const timer = setTimeout(write, BILL_DRAFT_SAVE_DELAY_MS);
    const flushNow = () => {
      clearTimeout(timer);
      write();
    };
    pending.current = flushNow;
    return () => {
      clearTimeout(timer);
      if (pending.current === flushNow) pending.current = null;
    };
    // The text (with a fixed time) says whether anything in the draft changed.
  }, [orgId, enabled, text]);
}
