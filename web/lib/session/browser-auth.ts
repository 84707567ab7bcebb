// The browser's cookie session, through the site's sign-in library: signing
// in with credentials or Google, and ending the session without leaving the
// page. Only plain browsers use it; native hosts sign in with tokens.
import { signIn, signOut } from "next-auth/react";

import type { CookieSignIn, CookieSignInCredentials } from "./sign-in-flow";

/** The credentials provider of the site's sign-in library. */
export const CREDENTIALS_PROVIDER = "credentials";
export const GOOGLE_PROVIDER = "google";

function credentialFields(credentials: CookieSignInCredentials): Record<string, string> {
  return "mfaToken" in credentials
    ? { mfaToken: credentials.mfaToken, totpCode: credentials.totpCode }
    : { email: credentials.email, password: credentials.password };
}

/** Signs in with the site's cookie session and stays on the page; the library's error code is passed on. */
export const cookieSignIn: CookieSignIn = async (credentials) => {
  const result = await signIn(CREDENTIALS_PROVIDER, { redirect: false, ...credentialFields(credentials) });
  if (!result) return { ok: false, error: null };
  return { ok: result.ok && !result.error, error: result.error ?? null };
};

/** The library's Google flow; the browser leaves the page for Google and comes back to the callback. */
export async function startBrowserGoogleSignIn(callbackUrl: string): Promise<void> {
  await signIn(GOOGLE_PROVIDER, { callbackUrl });
}

/** Ends the cookie session; a site without one (or out of reach) is left as it is. */
export async function endBrowserSession(): Promise<void> {
  try {
    await signOut({ redirect: false });
  } catch {
    // The local session is gone already; the cookie expires on its own.
  }
}
