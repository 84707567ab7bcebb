// The exit PIN that an owner passes to leave the cashier-mode preview: the
// dialog's modes and texts, what a typed PIN may hold, when a form may be
// sent and what it sends, and the server calls.
//
// Two rules protect the counter. When the question whether a PIN exists gets
// no answer, the dialog says so and offers to ask again; it never assumes "no
// PIN" and offers to create one, which would let anyone at the counter set a
// PIN of their own. And a PIN that exists is only replaced with the account's
// login password.
import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import {
  CASHIER_EXIT_PIN_PATH,
  EXIT_PIN_ERROR_CODES,
  EXIT_PIN_MAX_DIGITS,
  exitPinStatusSchema,
  isValidExitPin,
  type ExitPinSetRequest,
} from "@/lib/contract/cashier-search-contract";

export type ExitPinMode = "verify" | "create" | "reset";

export const EXIT_PIN_TEXTS = {
  titles: {
    create: "Create cashier mode PIN",
    reset: "Reset cashier mode PIN",
    verify: "Enter PIN to exit cashier mode",
  },
  descriptions: {
    create: "Choose a numeric PIN (4–8 digits). You will need it whenever you leave cashier mode.",
    reset: "Enter your login password, then choose a new numeric PIN.",
    verify: "Enter your PIN to return to the full shop.",
  },
  pinLabel: "PIN",
  newPinLabel: "New PIN",
  confirmPinLabel: "Confirm PIN",
  loginPasswordLabel: "Login password",
  showPin: "Show PIN",
  hidePin: "Hide PIN",
  showPassword: "Show password",
  hidePassword: "Hide password",
  exit: "Exit",
  savePin: "Save PIN",
  cancel: "Cancel",
  back: "Back",
  forgotPin: "Forgot PIN? Reset with login password",
  forgotNote: "Use Forgot PIN above, then enter your account password to set a new PIN.",
  pinFormat: "PIN must be 4–8 digits",
  pinMismatch: "PINs do not match",
  loginPasswordRequired: "Enter your login password to set a new PIN.",
  somethingWrong: "Something went wrong",
  pleaseWait: "Please wait…",
  checkingTitle: "Cashier mode PIN",
  checking: "Checking for a cashier mode PIN…",
  statusFailed: "Could not check whether a cashier mode PIN is set. Check your connection and try again.",
  retry: "Try again",
} as const;

/** What the field keeps of what was typed: ASCII digits only, at most eight. */
export function pinFieldValue(typed: string): string {
  return typed.replace(/[^0-9]/g, "").slice(0, EXIT_PIN_MAX_DIGITS);
}

/** The mode the dialog opens in, from the server's answer whether a PIN exists. */
export function modeForStatus(configured: boolean): ExitPinMode {
  return configured ? "verify" : "create";
}

export interface ExitPinForm {
  mode: ExitPinMode;
  pin: string;
  confirmPin: string;
  loginPassword: string;
}

/** The reason the form may not be sent, or null when it may. */
export function exitPinFormError({ mode, pin, confirmPin, loginPassword }: ExitPinForm): string | null {
  const digits = pinFieldValue(pin);
  if (!isValidExitPin(digits) || digits !== pin) return EXIT_PIN_TEXTS.pinFormat;
  if (mode === "verify") return null;
  if (confirmPin !== pin) return EXIT_PIN_TEXTS.pinMismatch;
  if (mode === "reset" && loginPassword.trim() === "") return EXIT_PIN_TEXTS.loginPasswordRequired;
  return null;
}

export type ExitPinRequest = { method: "POST"; body: { pin: string } } | { method: "PUT"; body: ExitPinSetRequest };

/** The call a valid form makes: verify checks the PIN, create and reset set it. */
export function exitPinRequest({ mode, pin, loginPassword }: ExitPinForm): ExitPinRequest {
  if (mode === "verify") return { method: "POST", body: { pin } };
  const password = loginPassword.trim();
  return { method: "PUT", body: mode === "reset" && password !== "" ? { pin, loginPassword: password } : { pin } };
}

/**
 * The mode after a refused request: a PIN set meanwhile (create refused for
 * want of the password) turns the dialog to verify, a PIN removed meanwhile
 * turns it to create; otherwise the mode stays.
 */
export function modeAfterFailure(mode: ExitPinMode, errorCode: string | null): ExitPinMode {
  if (mode === "create" && errorCode === EXIT_PIN_ERROR_CODES.loginPasswordRequired) return "verify";
  if (mode === "verify" && errorCode === EXIT_PIN_ERROR_CODES.pinNotSet) return "create";
  return mode;
}

/** The text a failed request shows. */
export function exitPinErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message.trim() : "";
  return message !== "" ? message : EXIT_PIN_TEXTS.somethingWrong;
}

export function exitPinErrorCode(error: unknown): string | null {
  return error instanceof ApiClientError ? error.code : null;
}

// ---------------------------------------------------------------------------
// Server calls

/** Whether the organisation has an exit PIN; throws when the server does not say. */
export async function fetchExitPinConfigured(): Promise<boolean> {
  const parsed = exitPinStatusSchema.safeParse(await apiFetch<unknown>(CASHIER_EXIT_PIN_PATH));
  if (!parsed.success) throw new Error(EXIT_PIN_TEXTS.statusFailed);
  return parsed.data.configured;
}

export async function sendExitPin(request: ExitPinRequest): Promise<void> {
  await apiFetch<unknown>(CASHIER_EXIT_PIN_PATH, {
    method: request.method,
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(request.body),
  });
}
