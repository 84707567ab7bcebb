"use client";

import { signOut } from "next-auth/react";
import { useEffect, useState } from "react";

import { registerSessionHooks } from "@/lib/session/auth-store";
import { pullWholesaleCatalog } from "@/lib/offline/sync/sync-engine";
import { useSyncStore } from "@/lib/offline/sync/sync-store";

/**
 * Connects the session store to the sync engine and the browser's sign-in
 * library. Registered during the first render, before any bootstrap can
 * schedule the first catalogue pull; the session store imports neither, so
 * the dependency runs one way only.
 */
export function SessionHooks() {
  const [unregister] = useState(() =>
    registerSessionHooks({
      pullWholesaleCatalog: (orgId) => pullWholesaleCatalog(orgId),
      resetSyncSession: () => {
        useSyncStore.getState().setSessionBlocked(false);
        useSyncStore.getState().setError(null);
      },
      signOutBrowserSession: (callbackUrl) => signOut({ callbackUrl }),
    }),
  );
  useEffect(() => unregister, [unregister]);
  return null;
}
