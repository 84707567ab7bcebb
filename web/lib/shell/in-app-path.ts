// The one check for navigation targets that come from outside the code: a
// query string (callbackUrl), a server answer (redirectTo, landingPath,
// invoicePath), a notification or a stored record. Only a path of this
// application may pass; anything that a browser could resolve to another
// origin is refused, including the forms browsers repair on the way:
//   "//host/x"      protocol-relative, another host
//   "/\host/x"      a backslash is read as a slash in web URLs
//   "/\t/host/x"    tabs and line breaks are dropped by the URL parser
//   "https://..."   any scheme, "javascript:" included (no leading slash)
//
// The stub server uses this check too, so it must stay free of imports.

const PROBE_ORIGIN = "https://in-app.invalid";

// C0 controls, DEL and C1 controls.
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f-\u009f]/;

/** The trimmed target when it is a same-origin path of the application, else null. */
export function safeInAppPath(target: unknown): string | null {
  if (typeof target !== "string") return null;
  const path = target.trim();
  if (!path.startsWith("/") || path.startsWith("//")) return null;
  if (path.includes("\\") || path.includes("://") || CONTROL_CHARACTER.test(path)) return null;
  // Whatever the rules above miss, the URL parser has the last word: the path
  // must stay on the origin it is resolved against.
  try {
    if (new URL(path, PROBE_ORIGIN).origin !== PROBE_ORIGIN) return null;
  } catch {
    return null;
  }
  return path;
}

/** `safeInAppPath`, or the fallback when the target is refused. */
export function inAppPathOr(target: unknown, fallback: string): string {
  return safeInAppPath(target) ?? fallback;
}

/**
 * The path part that route rules judge: query and fragment cut, and the
 * trailing slash of the exported page folders dropped ("/dashboard/" and
 * "/dashboard" are the same page).
 */
export function routePath(path: string): string {
  const end = path.search(/[?#]/);
  const pathOnly = end === -1 ? path : path.slice(0, end);
  return pathOnly.length > 1 && pathOnly.endsWith("/") ? pathOnly.slice(0, -1) : pathOnly;
}

/** The path is `base` itself or a path below it. */
export function isPathUnder(path: string, base: string): boolean {
  return path === base || path.startsWith(`${base}/`);
}
