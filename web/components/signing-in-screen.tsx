"use client";

import { Loader2 } from "lucide-react";
import { useEffect, useState } from "react";

import { Button } from "@/components/ui/button";

const SIGNING_IN_TEXTS = {
  title: "Signing you in…",
  body: "Please wait while we complete your login.",
  slow: "Taking longer than usual. Check your connection, then try again.",
  retry: "Retry sign-in",
} as const;

/** After this long the screen offers a way out. */
export const SIGNING_IN_SLOW_AFTER_MS = 18_000;

/** Full-screen wait while a native sign-in completes; it covers the page beneath it. */
export function SigningInScreen({ onRetry }: { onRetry: () => void }) {
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSlow(true), SIGNING_IN_SLOW_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div role="status" aria-live="polite" className="fixed inset-0 z-[80] flex flex-col items-center justify-center gap-3 bg-white px-6 text-center dark:bg-neutral-950">
      <Loader2 className="size-8 animate-spin text-neutral-500" aria-hidden />
      <p className="text-lg font-semibold">{SIGNING_IN_TEXTS.title}</p>
      <p className="max-w-sm text-sm text-neutral-600 dark:text-neutral-400">{slow ? SIGNING_IN_TEXTS.slow : SIGNING_IN_TEXTS.body}</p>
      {slow ? (
        <Button variant="outline" onClick={onRetry}>
          {SIGNING_IN_TEXTS.retry}
        </Button>
      ) : null}
    </div>
  );
}
