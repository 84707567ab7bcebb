"use client";

import { useEffect } from "react";

import { onLocalDbError } from "@/lib/offline/store/local-db-status";
import { NATIVE_SESSION_TEXTS } from "@/lib/session/native-session-gate";

import { useToast } from "./toast-provider";

/** Every failure of the local store is told to the user, whichever page is open. */
export function LocalStoreErrorToast() {
  const { toast } = useToast();
  useEffect(
    () =>
      onLocalDbError(({ message }) =>
        toast({ title: NATIVE_SESSION_TEXTS.localStoreErrorTitle, description: message, variant: "destructive" }),
      ),
    [toast],
  );
  return null;
}
