"use client";
// Mounted by the frame on every page: an office slip the device still holds
// unsent goes to the server as soon as the page starts with the server in
// reach, and again when the server comes back.
import { useEffect, useRef } from "react";

import { useSyncStore } from "@/lib/offline/sync/sync-store";
import { useAuthStore } from "@/lib/session/auth-store";
import { afterNextPaint } from "@/lib/shell/after-paint";
import { markPageStep } from "@/lib/shell/page-marks";
import { useBrowserOnline } from "@/lib/shell/use-browser-online";
import { orderEntryDraftKey } from "@/lib/wholesale/order-editor";
import { readOrderEntry } from "@/lib/wholesale/order-entry-store";
import { sendUnsentOrderDraft, unsentDraftStep } from "@/lib/wholesale/unsent-order-draft";

export function UnsentOrderDraftSender() {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const online = useBrowserOnline();
  const serverReachable = useSyncStore((state) => state.serverReachable);
  // The organisation whose slip this page has read: every page change is a
  // page start, and the send's own read already tells the frame of a waiting edit.
  const readFor = useRef<string | null>(null);
  useEffect(() => {
    const step = unsentDraftStep({ orgId, online, serverReachable: serverReachable !== false, readFor: readFor.current });
    if (!orgId || step === "none") return;
    if (step === "send") {
      readFor.current = orgId;
      // Not put off until the first picture: the sooner the send starts, the
      // less often the next page change cuts it short.
      void sendUnsentOrderDraft(orgId).finally(() => markPageStep("order-draft-read"));
      return;
    }
    // Read whatever the connection, so the frame can count a waiting edit;
    // the read waits for the page's first picture, which does not need it.
    return afterNextPaint(() => {
      readFor.current = orgId;
      void readOrderEntry(orderEntryDraftKey(orgId)).finally(() => markPageStep("order-draft-read"));
    });
  }, [orgId, online, serverReachable]);
  return null;
}
