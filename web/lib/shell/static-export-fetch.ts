// On a static host the pages are stored once per route shape ("_" for every
// id, the branch key included), so the router's own requests for page data
// must ask for the stored form. The page's fetch is wrapped once to do that.
import { currentPageLocation, isMakerHost, isShellRuntime, isStaticHost, rewriteStaticExportRequest } from "./native-bridge";

/** Set on the window once the wrapper is installed, so a second install is a no-op. */
export const STATIC_FETCH_PATCH_FLAG = "__tvBundledStaticFetchPatched";

/** Every page path is generated with the placeholder segment in this build. */
const USES_STATIC_EXPORT_ROUTES = true;

const API_PATH_PREFIX = "/api/";
const NATIVE_GOOGLE_DONE_PATH = "/auth/google/native/done";

type Fetch = typeof fetch;

function requestPath(input: string | URL | Request, origin: string): string | null {
  try {
    const href = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const url = new URL(href, origin);
    return url.origin === new URL(origin).origin ? url.pathname : null;
  } catch {
    return null;
  }
}

/**
 * fetch with page requests aimed at their stored form. API routes are never
 * pages and pass as given, even where the API shares the page's origin (a
 * development or test server).
 */
export function staticExportFetch(original: Fetch, origin: string): Fetch {
  return (input, init) => {
    const path = requestPath(input, origin);
    if (path === null || path.startsWith(API_PATH_PREFIX)) return original(input, init);
    return original(rewriteStaticExportRequest(input, origin), init);
  };
}

type PatchableWindow = Window & { [STATIC_FETCH_PATCH_FLAG]?: boolean };

/** Installs the wrapper on a static host; true when it was installed by this call. */
export function installStaticExportFetch(): boolean {
  if (typeof window === "undefined" || !USES_STATIC_EXPORT_ROUTES || !isStaticHost()) return false;
  const win = window as PatchableWindow;
  if (win[STATIC_FETCH_PATCH_FLAG]) return false;
  const original = win.fetch.bind(win);
  win.fetch = staticExportFetch(original, win.location.origin);
  win[STATIC_FETCH_PATCH_FLAG] = true;
  return true;
}

export interface BundledPathTarget {
  path: string;
  query: string;
}

/**
 * Where the desktop shell must go when its window shows one of the maker's
 * server pages instead of its own: the same path among the built-in pages
 * ("/login" for the root). The Google sign-in return page stays on the server
 * page, which completes the sign-in.
 */
export function staticHostRedirectTarget(facts: {
  shell: boolean;
  staticExportHost: boolean;
  hostname: string;
  pathname: string;
  search: string;
}): BundledPathTarget | null {
  if (!facts.shell || facts.staticExportHost || !isMakerHost(facts.hostname)) return null;
  if (facts.pathname.startsWith(NATIVE_GOOGLE_DONE_PATH)) return null;
  const trimmed = facts.pathname.replace(/\/+$/, "");
  return { path: trimmed === "" ? "/login" : trimmed, query: facts.search };
}

/** The redirect target of the running page, if any. */
export function currentStaticHostRedirectTarget(staticExportHost: boolean): BundledPathTarget | null {
  const location = currentPageLocation();
  if (!location) return null;
  return staticHostRedirectTarget({
    shell: isShellRuntime(),
    staticExportHost,
    hostname: location.hostname,
    pathname: location.pathname,
    search: location.search,
  });
}
