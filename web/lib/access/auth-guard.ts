// Where the session guard of the signed-in frame sends a visitor: the pages
// that need no session, the sign-in page with the way back, and the
// organisation set-up for a user who belongs to none yet.
import { isPathUnder, routePath } from "@/lib/shell/in-app-path";

/** Pages open without a session; "/" only itself, the others also below them. */
export const PUBLIC_PATHS = [
  "/",
  "/login",
  "/register",
  "/forgot-password",
  "/reset-password",
  "/verify-email",
  "/invite",
  "/warehouse/join",
] as const;

export const AUTH_GUARD_ROUTES = {
  login: "/login",
  onboarding: "/onboarding",
  warehouseJoin: "/warehouse/join",
  ops: "/ops",
} as const;

/** A native shell asks the server this many times before it gives up on a session. */
export const NATIVE_BOOTSTRAP_TRIES = 3;
export const NATIVE_BOOTSTRAP_RETRY_MS = 700;

export function isPublicPath(path: string): boolean {
  const target = routePath(path);
  return PUBLIC_PATHS.some((base) => (base === "/" ? target === "/" : isPathUnder(target, base)));
}

/**
 * The sign-in page, asked to come back to `path` afterwards: a session that
 * ended by itself resumes where it was. After its member signed out on
 * purpose (`signedOutByUser`) the page is not theirs to pass on: whoever signs
 * in next starts at their own landing page.
 */
export function loginRedirectTarget(path: string, signedOutByUser = false): string {
  if (signedOutByUser) return AUTH_GUARD_ROUTES.login;
  return `${AUTH_GUARD_ROUTES.login}?callbackUrl=${encodeURIComponent(routePath(path))}`;
}

/**
 * Whether a signed-out page goes to the sign-in form at once. In a browser it
 * always does. The desktop program first asks the server again, so that a
 * slow network is not taken for a session that ended; but after its member
 * signed out here there is nothing to ask about, and with the server down the
 * asking would hold the page on its loading screen for its whole retry time.
 */
export function goesToLoginAtOnce(native: boolean, signedOutByUser: boolean): boolean {
  return !native || signedOutByUser;
}

/**
 * Where a signed-in user without an organisation goes: the warehouse join
 * page in warehouse app mode, else the organisation set-up; null on the pages
 * that deal with it themselves.
 */
export function organizationSetupTarget(path: string, warehouseAppMode: boolean): string | null {
  const target = routePath(path);
  if (
    target.startsWith(AUTH_GUARD_ROUTES.onboarding) ||
    target.startsWith(AUTH_GUARD_ROUTES.warehouseJoin) ||
    target.startsWith(AUTH_GUARD_ROUTES.ops)
  ) {
    return null;
  }
  return warehouseAppMode ? AUTH_GUARD_ROUTES.warehouseJoin : AUTH_GUARD_ROUTES.onboarding;
}
