// The account pages' requests and what each answer means for the page:
// registration, the password reset pair, and e-mail verification. Every
// function answers the one line its page shows.
import { apiFetch } from "../api/api-client";
import { ApiClientError, isNetworkFailureMessage } from "../api/api-errors";
import { validatePersonNameField } from "../api/form-validation";
import { accountMessageAnswerSchema } from "../contract/server-contract";
import { normalizeEmail, validateEmail, validatePassword, validatePhone } from "../vocabulary/validation";

export const ACCOUNT_PATHS = {
  register: "/api/v1/auth/register",
  forgotPassword: "/api/v1/auth/forgot-password",
  resetPassword: "/api/v1/auth/reset-password",
  verifyEmail: "/api/v1/auth/verify-email",
  resendVerification: "/api/v1/auth/resend-verification",
} as const;

export const ACCOUNT_TEXTS = {
  acceptTerms: "Please read and accept the Terms of Service and Privacy Policy to continue.",
  registered: "Check your email to verify your account before logging in.",
  registrationFailed: "Registration failed",
  resetSent: "If the email exists, a reset link has been sent.",
  resetSendFailed: "Could not send reset email",
  unreachable: "Could not reach the server. Check your internet connection.",
  resetLinkIncomplete: "This reset link is invalid or incomplete. Request a new one from forgot password.",
  resetLinkInvalid: "Invalid or expired link",
  emailVerified: "Email verified successfully!",
  verifyLinkInvalid: "Invalid or expired link. Request a new one below.",
  verificationSent: "Verification email sent! Check your inbox.",
  verificationSendFailed: "Failed to send email. Check your connection.",
} as const;

export type AccountOutcome = { ok: true; message: string } | { ok: false; message: string };

function post(path: string, body: Record<string, unknown>): Promise<unknown> {
  return apiFetch<unknown>(path, { method: "POST", body: JSON.stringify(body) });
}

function answerMessage(answer: unknown, fallback: string): string {
  const parsed = accountMessageAnswerSchema.safeParse(answer);
  const message = parsed.success ? parsed.data.message?.trim() : undefined;
  return message ? message : fallback;
}

function isUnreachable(error: unknown): boolean {
  return !(error instanceof ApiClientError) && error instanceof Error && isNetworkFailureMessage(error.message);
}

// ---------------------------------------------------------------------------
// Registration

export interface RegistrationInput {
  name: string;
  email: string;
  phone: string;
  password: string;
  acceptedTerms: boolean;
  inviteToken: string | null;
}

/** The first problem with the form, in the order the fields are shown; null when it may be sent. */
export function registrationProblem(input: RegistrationInput): string | null {
  return (
    validatePersonNameField(input.name, "name") ??
    validateEmail(input.email) ??
    validatePhone(input.phone) ??
    validatePassword(input.password) ??
    (input.acceptedTerms ? null : ACCOUNT_TEXTS.acceptTerms)
  );
}

/** The request body: trimmed name, normalised e-mail, the phone and invitation only when given. */
export function registrationBody(input: RegistrationInput): Record<string, string> {
  const body: Record<string, string> = {
    name: input.name.trim(),
    email: normalizeEmail(input.email),
    password: input.password,
  };
  const phone = input.phone.trim();
  if (phone !== "") body.phone = phone;
  const inviteToken = (input.inviteToken ?? "").trim();
  if (inviteToken !== "") body.inviteToken = inviteToken;
  return body;
}

export async function register(input: RegistrationInput): Promise<AccountOutcome> {
  const problem = registrationProblem(input);
  if (problem) return { ok: false, message: problem };
  try {
    const answer = await post(ACCOUNT_PATHS.register, registrationBody(input));
    return { ok: true, message: answerMessage(answer, ACCOUNT_TEXTS.registered) };
  } catch (error) {
    const message = error instanceof ApiClientError ? error.message.trim() : "";
    return { ok: false, message: message || ACCOUNT_TEXTS.registrationFailed };
  }
}

/** The sign-in page after registering: the invitation (if any) is the callback, the e-mail is filled in. */
export function loginHrefAfterRegistration(email: string, inviteToken: string | null): string {
  const query = new URLSearchParams();
  const token = (inviteToken ?? "").trim();
  if (token !== "") query.set("callbackUrl", `/invite/${encodeURIComponent(token)}`);
  const address = normalizeEmail(email);
  if (address !== "") query.set("email", address);
  const text = query.toString();
  return text === "" ? "/login" : `/login?${text}`;
}

// ---------------------------------------------------------------------------
// Password reset

export async function requestPasswordReset(email: string): Promise<AccountOutcome> {
  const problem = validateEmail(email);
  if (problem) return { ok: false, message: problem };
  try {
    await post(ACCOUNT_PATHS.forgotPassword, { email: normalizeEmail(email) });
    // The same words whatever the server knows of the address.
    return { ok: true, message: ACCOUNT_TEXTS.resetSent };
  } catch (error) {
    return { ok: false, message: isUnreachable(error) ? ACCOUNT_TEXTS.unreachable : ACCOUNT_TEXTS.resetSendFailed };
  }
}

export interface ResetLink {
  token: string;
  email: string;
}

/** The token and e-mail of a reset link; null when either is missing. */
export function resetLinkFromQuery(query: URLSearchParams): ResetLink | null {
  const token = (query.get("token") ?? "").trim();
  const email = (query.get("email") ?? "").trim();
  return token === "" || email === "" ? null : { token, email };
}

export type ResetOutcome = { kind: "updated" } | { kind: "invalid-input"; message: string } | { kind: "invalid-link"; message: string };

export async function resetPassword(link: ResetLink, password: string): Promise<ResetOutcome> {
  const problem = validatePassword(password);
  if (problem) return { kind: "invalid-input", message: problem };
  try {
    await post(ACCOUNT_PATHS.resetPassword, { token: link.token, email: normalizeEmail(link.email), password });
    return { kind: "updated" };
  } catch (error) {
    if (isUnreachable(error)) return { kind: "invalid-input", message: ACCOUNT_TEXTS.unreachable };
    return { kind: "invalid-link", message: ACCOUNT_TEXTS.resetLinkInvalid };
  }
}

/** Where a finished reset goes: the sign-in page, told so. */
export function loginHrefAfterReset(email: string): string {
  const query = new URLSearchParams({ reset: "1" });
  const address = normalizeEmail(email);
  if (address !== "") query.set("email", address);
  return `/login?${query.toString()}`;
}

// ---------------------------------------------------------------------------
// E-mail verification

export async function verifyEmail(token: string): Promise<AccountOutcome> {
  if (token.trim() === "") return { ok: false, message: ACCOUNT_TEXTS.verifyLinkInvalid };
  try {
    await post(ACCOUNT_PATHS.verifyEmail, { token: token.trim() });
    return { ok: true, message: ACCOUNT_TEXTS.emailVerified };
  } catch {
    return { ok: false, message: ACCOUNT_TEXTS.verifyLinkInvalid };
  }
}

export async function resendVerification(email: string): Promise<AccountOutcome> {
  const problem = validateEmail(email);
  if (problem) return { ok: false, message: problem };
  try {
    await post(ACCOUNT_PATHS.resendVerification, { email: normalizeEmail(email) });
    return { ok: true, message: ACCOUNT_TEXTS.verificationSent };
  } catch {
    return { ok: false, message: ACCOUNT_TEXTS.verificationSendFailed };
  }
}
