// The sign-in page's own decisions: its title, the line it shows for what the
// address says (a finished password reset, the browser sign-in library's
// error codes), and the links it offers. Plain functions of their inputs.
import { inviteTokenFromCallback } from "./auth-navigation";

export const LOGIN_PAGE_TEXTS = {
  title: "Sign in",
  warehouseTitle: "Vantrel",
  subtitle: "Sign in to your wholesale workspace",
  email: "Email",
  password: "Password",
  submit: "Sign in",
  submitting: "Signing in…",
  verify: "Verify",
  verifying: "Verifying…",
  forgotPassword: "Forgot password?",
  noAccount: "Don't have an account?",
  register: "Create an account",
  or: "or",
  passwordUpdated: "Password updated. Sign in with your new password.",
  configuration:
    "Google sign-in hit a server setup issue. Check AUTH_URL and Google OAuth redirect URIs, then try again.",
  accessDenied: (makerDomain: string) =>
    `Google sign-in could not finish. With an @${makerDomain} account, complete the Google prompt to the end, or sign in with email and password.`,
  accountNotLinked:
    "This email is already registered with a password. Log in with email/password, or use the same Google account after linking.",
  callback: (redirectUri: string) =>
    `Google sign-in could not finish its callback. Register ${redirectUri} as an authorized redirect URI for Google sign-in, then try again.`,
  oauthSignin: (siteDomain: string) => `Google sign-in could not start. Clear the cookies of ${siteDomain} and try again.`,
  oauthCallback: (siteDomain: string) =>
    `Your Google sign-in session expired or cookies were blocked. Clear the cookies of ${siteDomain} and try again.`,
  invalidCheck: (siteDomain: string) => `Your Google sign-in session expired. Clear the cookies of ${siteDomain}, then try again.`,
  credentials: "Email or password is incorrect. Please try again.",
  otherError: "Sign-in failed. Try again or use email/password.",
} as const;

/** The callback path of the browser sign-in library's Google provider. */
export const GOOGLE_CALLBACK_PATH = "/api/auth/callback/google";

export type LoginAlert = { kind: "notice" | "warning" | "error"; message: string };

export interface LoginSite {
  /** The site's origin, e.g. https://vantrel.example. */
  origin: string;
  /** The site's host name, for the cookie hints. */
  host: string;
  /** The maker's own mail domain. */
  makerDomain: string;
}

/** The text of a sign-in library error code (the query's error). */
export function signInErrorText(code: string, site: LoginSite): string {
  switch (code) {
    case "Configuration":
      return LOGIN_PAGE_TEXTS.configuration;
    case "AccessDenied":
      return LOGIN_PAGE_TEXTS.accessDenied(site.makerDomain);
    case "OAuthAccountNotLinked":
      return LOGIN_PAGE_TEXTS.accountNotLinked;
    case "Callback":
      return LOGIN_PAGE_TEXTS.callback(`${site.origin}${GOOGLE_CALLBACK_PATH}`);
    case "OAuthSignin":
      return LOGIN_PAGE_TEXTS.oauthSignin(site.host);
    case "OAuthCallback":
      return LOGIN_PAGE_TEXTS.oauthCallback(site.host);
    case "InvalidCheck":
      return LOGIN_PAGE_TEXTS.invalidCheck(site.host);
    case "CredentialsSignin":
      return LOGIN_PAGE_TEXTS.credentials;
    default:
      return LOGIN_PAGE_TEXTS.otherError;
  }
}

/** The line the address asks for: an error code's text (a warning, wrong credentials an error), else the reset notice. */
export function loginQueryAlert(query: URLSearchParams, site: LoginSite): LoginAlert | null {
  const error = query.get("error");
  if (error) {
    return { kind: error === "CredentialsSignin" ? "error" : "warning", message: signInErrorText(error, site) };
  }
  if (query.get("reset") === "1") return { kind: "notice", message: LOGIN_PAGE_TEXTS.passwordUpdated };
  return null;
}

export function loginTitle(warehouseAppMode: boolean): string {
  return warehouseAppMode ? LOGIN_PAGE_TEXTS.warehouseTitle : LOGIN_PAGE_TEXTS.title;
}

/** The registration link: carries the invitation of an "/invite/<token>" callback and the typed e-mail. */
export function registerHrefFromLogin(callbackUrl: string | null, email: string): string {
  const query = new URLSearchParams();
  const inviteToken = inviteTokenFromCallback(callbackUrl);
  if (inviteToken) query.set("invite", inviteToken);
  const typed = email.trim();
  if (typed !== "") query.set("email", typed);
  const text = query.toString();
  return text === "" ? "/register" : `/register?${text}`;
}

/** The address without a "password" query parameter, or null when it has none. */
export function addressWithoutPassword(href: string): string | null {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  if (!url.searchParams.has("password")) return null;
  url.searchParams.delete("password");
  return `${url.pathname}${url.search}${url.hash}`;
}
