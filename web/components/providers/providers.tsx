"use client";

import { QueryClientProvider } from "@tanstack/react-query";
import type { Session } from "next-auth";
import { SessionProvider } from "next-auth/react";
import { useState, type ReactNode } from "react";

import { createQueryClient } from "@/lib/api/query-client";
import { installAppHandoffs } from "@/lib/session/app-handoffs";

import { ChunkReloadGuard } from "./chunk-reload-guard";
import { LocalStoreErrorToast } from "./local-store-error-toast";
import { NativeSessionGate } from "./native-session-gate";
import { ServerPageRedirect } from "./server-page-redirect";
import { SessionHooks } from "./session-hooks";
import { SessionStrip } from "./session-strip";
import { StaticHostRedirect } from "./static-host-redirect";
import { ToastProvider } from "./toast-provider";
import { UpdatePrompt } from "./update-prompt";

// The API client and the offline layer reach the session and the local API
// through hand-off points; fill them as soon as the page's code loads, before
// the first request.
installAppHandoffs();

/** The browser's cookie session is re-read every 5 minutes, never on focus, never offline. */
const SESSION_REFETCH_INTERVAL_S = 300;

/**
 * Everything a page stands in, outermost first. The theme boot script is not
 * here: the root layout puts it first in every page's head, where it runs
 * before first paint. The Android app's chrome (status bar, keyboard inset)
 * and its sign-in completion belong to that app's build and have no part in
 * the desktop shell or the browser.
 */
export function Providers({ session, children }: { session: Session | null; children: ReactNode }) {
  const [queryClient] = useState(createQueryClient);
  return (
    <SessionProvider
      session={session}
      basePath="/api/auth"
      refetchOnWindowFocus={false}
      refetchInterval={SESSION_REFETCH_INTERVAL_S}
      refetchWhenOffline={false}
    >
      <SessionHooks />
      <QueryClientProvider client={queryClient}>
        <ToastProvider>
          <ChunkReloadGuard>
            <StaticHostRedirect />
            <NativeSessionGate>
              <LocalStoreErrorToast />
              <ServerPageRedirect />
              <SessionStrip />
              <UpdatePrompt />
              {children}
            </NativeSessionGate>
          </ChunkReloadGuard>
        </ToastProvider>
      </QueryClientProvider>
    </SessionProvider>
  );
}
