"use client";

import { usePathname } from "next/navigation";
import { useEffect, useLayoutEffect, useState, type ReactNode } from "react";

import { SigningInScreen } from "@/components/signing-in-screen";
import { useBootstrapOnce } from "@/hooks/use-bootstrap-once";
import { isAuthHandoff, isSessionUsable, offlineStartState, useAuthStore } from "@/lib/session/auth-store";
import { isNativeShell, isShellRuntime } from "@/lib/shell/native-bridge";
import { isDesktopScaled, shouldBootstrapHandoff, showsSigningInScreen } from "@/lib/session/native-session-gate";

const DESKTOP_SCALED_ATTRIBUTE = "data-desktop-scaled";

/**
 * In a native shell, the session this device may show before the server's
 * word (the offline ticket and the display cache the last page life kept),
 * put in the store during the page's first render: what is drawn in the page
 * (the signed-in frame) then starts from it in the render after hydration.
 * The parts that hydrate still render what the export holds, since the store
 * answers hydration with the state it was made with.
 */
export function startFromCarriedSession(): void {
  if (typeof window === "undefined" || !isNativeShell()) return;
  const state = useAuthStore.getState();
  if (state.initialized && state.sessionVerified) return;
  const offlineState = offlineStartState();
  if (offlineState) useAuthStore.setState(offlineState);
}

/** The signing-in screen over the page while a sign-in or its hand-over runs; mounted after hydration only. */
function SigningInWait() {
  const pathname = usePathname() ?? "/";
  const status = useAuthStore((state) => state.status);
  const sessionVerified = useAuthStore((state) => state.sessionVerified);
  const initialized = useAuthStore((state) => state.initialized);
  const [native] = useState(isNativeShell);

  useEffect(() => {
    if (!native) return;
    const state = useAuthStore.getState();
    const facts = {
      native,
      path: pathname,
      handoff: isAuthHandoff(),
      usable: isSessionUsable(state),
      initialized: state.initialized,
    };
    if (shouldBootstrapHandoff(facts)) void state.bootstrap();
  }, [native, pathname, status, sessionVerified, initialized]);

  const waiting = native && showsSigningInScreen({ native, path: pathname, status, handoff: isAuthHandoff() });
  return waiting ? <SigningInScreen onRetry={() => useAuthStore.getState().cancelAuthenticating()} /> : null;
}

/**
 * Starts the session. In the native shells a device that may work offline
 * shows its cached session from the first paint, a finished sign-in is handed
 * to the bootstrap, and the page waits under the signing-in screen until that
 * hand-over settles. In a browser the page passes straight through. What
 * follows the session mounts after hydration: the gate itself hydrates, and
 * reads nothing that the carried session changes.
 */
export function NativeSessionGate({ children }: { children: ReactNode }) {
  useBootstrapOnce();
  // After the bootstrap's question above, which must still see the store as
  // the page found it, so that the server confirms a session started offline.
  useState(startFromCarriedSession);

  useLayoutEffect(() => {
    if (isShellRuntime() && isDesktopScaled(window.devicePixelRatio)) {
      document.documentElement.setAttribute(DESKTOP_SCALED_ATTRIBUTE, "true");
    }
  }, []);

  // Mounted by an effect rather than hydrated: it follows the session, which
  // the carried session has changed by then (see startFromCarriedSession).
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);

  return (
    <>
      {children}
      {mounted ? <SigningInWait /> : null}
    </>
  );
}
