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
 * Starts the session. In the native shells a device that may work offline
 * shows its cached session from the first paint, a finished sign-in is handed
 * to the bootstrap, and the page waits under the signing-in screen until that
 * hand-over settles. In a browser the page passes straight through.
 */
export function NativeSessionGate({ children }: { children: ReactNode }) {
  const pathname = usePathname() ?? "/";
  const status = useAuthStore((state) => state.status);
  const sessionVerified = useAuthStore((state) => state.sessionVerified);
  const initialized = useAuthStore((state) => state.initialized);
  // Known only in the page, so the server render and hydration see false.
  const [native, setNative] = useState(false);

  useBootstrapOnce();

  useLayoutEffect(() => {
    if (!isNativeShell()) return;
    setNative(true);
    const state = useAuthStore.getState();
    if (!state.initialized || !state.sessionVerified) {
      const offlineState = offlineStartState();
      if (offlineState) useAuthStore.setState(offlineState);
    }
    if (isShellRuntime() && isDesktopScaled(window.devicePixelRatio)) {
      document.documentElement.setAttribute(DESKTOP_SCALED_ATTRIBUTE, "true");
    }
  }, []);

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
  return (
    <>
      {children}
      {waiting ? <SigningInScreen onRetry={() => useAuthStore.getState().cancelAuthenticating()} /> : null}
    </>
  );
}
