"use client";
// The bill in progress in the tab's session storage: restored once when the
// editor opens (an older draft is deleted), written 300 ms after the last
// change, removed when the cart empties. Edits of saved bills keep none.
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
  const text = enabled ? billDraftText(fields, 0) : null;
  useEffect(() => {
    if (!orgId || !enabled || restoredFor.current !== orgId) return;
    const timer = setTimeout(() => {
      const latest = billDraftText(fieldsRef.current, Date.now());
      try {
        if (latest === null) storage()?.removeItem(billDraftKey(orgId));
        else storage()?.setItem(billDraftKey(orgId), latest);
      } catch {
        // A full or missing session storage only loses the draft.
      }
    }, BILL_DRAFT_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
    // The text (with a fixed time) says whether anything in the draft changed.
  }, [orgId, enabled, text]);
}
