"use client";

import { useEffect, useState } from "react";

import { dropPageCarry } from "@/lib/api/page-carry";
import { allowChunkReload, CHUNK_ERROR_TEXTS, isChunkLoadError, pageReloadCounters } from "@/lib/shell/chunk-reload";
import { applyThemePreference, getThemePreference } from "@/lib/frame/theme";

import "./globals.css";

/** The last-resort error page: it replaces the root layout, so it brings its own html. */
export default function GlobalError({ error, reset }: { error: Error & { digest?: string }; reset: () => void }) {
  const chunkFailure = isChunkLoadError(error);
  const [reloading, setReloading] = useState(false);

  // This page replaces the root layout, whose html element carried the theme.
  useEffect(() => applyThemePreference(getThemePreference()), []);

  useEffect(() => {
    if (chunkFailure && allowChunkReload(pageReloadCounters())) {
      setReloading(true);
      window.location.reload();
    }
  }, [chunkFailure]);

  const title = chunkFailure ? CHUNK_ERROR_TEXTS.chunkTitle : CHUNK_ERROR_TEXTS.otherTitle;
  const body = chunkFailure ? CHUNK_ERROR_TEXTS.chunkBody : error.message || CHUNK_ERROR_TEXTS.otherFallback;

  return (
    <html lang="en" suppressHydrationWarning>
      <body>
        <main className="mx-auto flex min-h-screen max-w-md flex-col justify-center gap-3 px-6">
          <h1 className="text-xl font-semibold">{title}</h1>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{body}</p>
          <div>
            <button
              type="button"
              disabled={reloading}
              className="rounded-md bg-neutral-900 px-4 py-2 text-sm font-medium text-white disabled:opacity-50 dark:bg-neutral-100 dark:text-neutral-900"
              onClick={() => {
                if (chunkFailure) {
                  window.location.reload();
                  return;
                }
                // What earlier pages carried may be what broke this one.
                dropPageCarry();
                reset();
              }}
            >
              {chunkFailure ? CHUNK_ERROR_TEXTS.reload : CHUNK_ERROR_TEXTS.tryAgain}
            </button>
          </div>
        </main>
      </body>
    </html>
  );
}
