// Where the sign-in, invitation and onboarding pages send the user, and how.
//
// A target from outside (callbackUrl, a server's landingPath or redirectTo)
// first passes the one in-app path check, then the route guard, which may
// replace it with the session's home; shop routes get the branch key, and
// invitation links take the form the exported pages exist under
// (/invite/_/?nativeId=<token>), since an invitation token is not a record id
// that the export's own rewriting knows. Every move in the desktop shell goes
// through the shell's page navigation.
import { getActiveBranchCode, getActiveBranchId } from "../api/api-client";
import { isPathUnder, routePath, safeInAppPath } from "../shell/in-app-path";
import {
  decodeNativeId,
  navigateBundledShellRoute,
  NATIVE_ID_PARAM,
  toStaticExportHref,
} from "../shell/native-bridge";
import { resolveShopBranchKey, shopHref } from "../shell/shop-branch";
import { STATIC_SEGMENT } from "../shell/static-params";

/** Routes whose last segment is an invitation token. */
const TOKEN_ROUTES = ["/invite", "/project-invite"] as const;

export const LOGIN_ROUTE = "/login";

function splitHref(href: string): { path: string; query: URLSearchParams } {
  const queryStart = href.search(/[?#]/);
  const path = queryStart === -1 ? href : href.slice(0, queryStart);
  const rest = queryStart === -1 ? "" : href.slice(queryStart);
  const query = new URLSearchParams(rest.startsWith("?") ? rest.slice(1).split("#")[0] : "");
  return { path, query };
}

/** "/invite/<token>" (or its exported form) as route and token; null for other paths. */
export function tokenRouteOf(href: string): { route: (typeof TOKEN_ROUTES)[number]; token: string } | null {
  const { path, query } = splitHref(href);
  const pathname = routePath(path);
  for (const route of TOKEN_ROUTES) {
    if (!isPathUnder(pathname, route)) continue;
    const segments = pathname.slice(route.length + 1).split("/");
    if (segments.length !== 1 || segments[0] === "") return null;
    const segment = segments[0] ?? "";
    let token = segment;
    if (segment === STATIC_SEGMENT) token = query.get(NATIVE_ID_PARAM) ?? "";
    else {
      try {
        token = decodeURIComponent(segment);
      } catch {
        return null;
      }
    }
    token = token.trim();
    return token === "" ? null : { route, token };
  }
  return null;
}

/** The invitation page of a token, in the form the exported pages exist under. */
export function tokenRouteHref(route: (typeof TOKEN_ROUTES)[number], token: string): string {
  return `${route}/${STATIC_SEGMENT}/?${NATIVE_ID_PARAM}=${encodeURIComponent(token)}`;
}

/** The invitation token a login callbackUrl carries ("/invite/<token>"), else null. */
export function inviteTokenFromCallback(callbackUrl: string | null | undefined): string | null {
  const safe = safeInAppPath(callbackUrl);
  if (safe === null) return null;
  const found = tokenRouteOf(safe);
  return found?.route === "/invite" ? found.token : null;
}

/**
 * A target in the form the route guard judges: exported record pages
 * ("/x/_/?nativeId=<id>") are written with their id in the path, because the
 * guard keeps no query.
 */
export function canonicalTarget(target: string): string {
  const { path, query } = splitHref(target);
  const nativeId = query.get(NATIVE_ID_PARAM);
  const segments = path.split("/");
  const placeholder = segments.indexOf(STATIC_SEGMENT);
  if (nativeId === null || nativeId.trim() === "" || placeholder === -1) return target;
  const tokenRoute = tokenRouteOf(target);
  segments[placeholder] = encodeURIComponent(tokenRoute ? tokenRoute.token : decodeNativeId(nativeId));
  return segments.join("/");
}

/** A route the guard allowed, made ready to open: invitation tokens in the exported form, shop pages under the branch. */
export function routableHref(route: string, branchKey: string): string {
  const tokenRoute = tokenRouteOf(route);
  if (tokenRoute) return tokenRouteHref(tokenRoute.route, tokenRoute.token);
  return shopHref(route, branchKey);
}

/** The branch key of the stored active branch, for pages that are not under a branch themselves. */
export function storedBranchKey(): string {
  return resolveShopBranchKey(null, getActiveBranchCode(), getActiveBranchId());
}

export interface LandingInput {
  /** The target as asked for (callbackUrl, landingPath, ...), unchecked. */
  target: string | null | undefined;
  /** Where the session lands when nothing (allowed) was asked for. */
  fallback: string;
  /** The route guard over the live session (`resolveLandingRouteFromStore`). */
  resolveLanding: (path: string) => string;
  branchKey: string;
  androidLocalhost: boolean;
}

/** The address a finished sign-in (or join) moves to. */
export function landingHref({ target, fallback, resolveLanding, branchKey, androidLocalhost }: LandingInput): string {
  const asked = safeInAppPath(target) ?? fallback;
  const route = resolveLanding(canonicalTarget(asked));
  const href = routableHref(route, branchKey);
  return androidLocalhost ? toStaticExportHref(href) : href;
}

export interface PageRouter {
  replace: (href: string) => void;
}

/** Moves to an in-app address: through the shell's page navigation where it applies, else the router. */
export function goToAppRoute(href: string, router: PageRouter): void {
  if (!navigateBundledShellRoute(href)) router.replace(href);
}

/** A full page load of an in-app address (the shell's page navigation where it applies). */
export function loadAppRoute(href: string): void {
  if (navigateBundledShellRoute(href)) return;
  if (typeof window !== "undefined") window.location.assign(href);
}

/** "/login?callbackUrl=<path>" for a page that needs a signed-in user. */
export function loginHrefFor(callbackPath: string, extra: Record<string, string> = {}): string {
  const query = new URLSearchParams({ callbackUrl: callbackPath, ...extra });
  return `${LOGIN_ROUTE}?${query.toString()}`;
}
