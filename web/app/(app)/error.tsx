"use client";

import { AppErrorView } from "@/components/app-shell/status-pages";

export default function SignedInError({ error, reset }: { error: Error & { digest?: string }; reset: () => void }) {
  return <AppErrorView error={error} reset={reset} />;
}
