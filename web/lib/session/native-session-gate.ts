// The decisions of the native session gate: when a finished sign-in is
// handed to a bootstrap, and when the page waits under the signing-in
// screen. Plain functions of the store's state and the path.
import type { AuthStatus } from "./auth-session";
import { isPathUnder, routePath } from "../shell/in-app-path";

/** Pages where the gate never starts a hand-over bootstrap: the sign-in pages run their own. */
const GATE_SIGN_IN_PATHS = [
  "/login",
  "/register",
  "/forgot-password",
  "/reset-password",
  "/verify-email",
  "/auth/google/native/done",
  "/invite",
] as const;

const SETTLED_STATUSES: ReadonlySet<AuthStatus> = new Set(["authenticated", "error", "unauthenticated"]);

export const NATIVE_SESSION_TEXTS = {
  localStoreErrorTitle: "Local shop data error",
  sessionStrip: "Session not verified — connect to the internet, then open Settings → Storage and tap Verify session.",
} as const;

export function isGateSignInPath(path: string): boolean {
  const pathname = routePath(path);
  return GATE_SIGN_IN_PATHS.some((base) => isPathUnder(pathname, base));
}

export interface HandoffFacts {
  native: boolean;
  path: string;
  handoff: boolean;
  usable: boolean;
  initialized: boolean;
}

/** A completed sign-in was handed over but the session is not usable yet: bootstrap. */
export function shouldBootstrapHandoff({ native, path, handoff, usable, initialized }: HandoffFacts): boolean {
  return native && !isGateSignInPath(path) && handoff && !usable && initialized;
}

export interface SigningInFacts {
  native: boolean;
  path: string;
  status: AuthStatus;
  handoff: boolean;
}

/** While a sign-in runs, or its hand-over has not settled (outside /login), the page waits under the signing-in screen. */
export function showsSigningInScreen({ native, path, status, handoff }: SigningInFacts): boolean {
  if (!native) return false;
  if (status === "authenticating") return true;
  return !isPathUnder(routePath(path), "/login") && handoff && !SETTLED_STATUSES.has(status);
}

/** The desktop shell at 125 % to 150 % display scaling gets the denser layout. */
export function isDesktopScaled(devicePixelRatio: number): boolean {
  return devicePixelRatio >= 1.25 && devicePixelRatio <= 1.5;
}
