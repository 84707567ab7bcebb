"use client";

import { useRouter } from "next/navigation";
import { useEffect, useRef, useState } from "react";

import { AuthPageShell } from "@/components/auth/auth-page-shell";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { InlineAlert } from "@/components/ui/inline-alert";
import { PageLoading } from "@/components/ui/page-loading";
import { goToAppRoute, landingHref, storedBranchKey } from "@/lib/session/auth-navigation";
import { clearAuthHandoff, setAuthHandoff, useAuthStore } from "@/lib/session/auth-store";
import { isAndroidLocalhost, isNativeShell } from "@/lib/shell/native-bridge";
import { clearGoogleSignInPending, completeNativeOAuthCallback, GOOGLE_SIGN_IN_TEXTS } from "@/lib/session/native-google-sign-in";
import { resolveLandingRouteFromStore } from "@/lib/session/route-guard-store";
import { DEFAULT_HOME_ROUTE } from "@/lib/access/route-guard";

const DONE_TEXTS = {
  title: "Google sign-in",
  backToLogin: "Back to login",
} as const;

type DoneState = { kind: "checking" } | { kind: "not-native" } | { kind: "finishing" } | { kind: "failed"; message: string };

export function NativeGoogleDoneClient() {
  const router = useRouter();
  const [state, setState] = useState<DoneState>({ kind: "checking" });
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    if (!isNativeShell()) {
      setState({ kind: "not-native" });
      return;
    }
    setState({ kind: "finishing" });
    const store = useAuthStore.getState();
    store.markAuthenticating();
    setAuthHandoff();
    const navigate = (callbackUrl: string) => {
      const href = landingHref({
        target: callbackUrl,
        fallback: DEFAULT_HOME_ROUTE,
        resolveLanding: resolveLandingRouteFromStore,
        branchKey: storedBranchKey(),
        androidLocalhost: isAndroidLocalhost(),
      });
      goToAppRoute(href, router);
    };
    void completeNativeOAuthCallback(window.location.href, navigate).then((outcome) => {
      if (outcome.kind === "completed") return;
      const message = outcome.kind === "failed" ? outcome.message : GOOGLE_SIGN_IN_TEXTS.didNotComplete;
      clearAuthHandoff();
      clearGoogleSignInPending();
      useAuthStore.getState().failAuthenticating(message);
      setState({ kind: "failed", message });
    });
  }, [router]);

  if (state.kind === "checking") return <PageLoading />;
  if (state.kind === "finishing") return <PageLoading label={GOOGLE_SIGN_IN_TEXTS.finishing} />;
  return (
    <AuthPageShell title={DONE_TEXTS.title}>
      {state.kind === "not-native" ? (
        <p className="text-sm">{GOOGLE_SIGN_IN_TEXTS.openOnDevice}</p>
      ) : (
        <>
          <InlineAlert error={state.message} />
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{GOOGLE_SIGN_IN_TEXTS.updatingHint}</p>
          <Button asChild variant="outline" className="w-full">
            <AppLink href="/login">{DONE_TEXTS.backToLogin}</AppLink>
          </Button>
        </>
      )}
    </AuthPageShell>
  );
}
