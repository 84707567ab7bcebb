// What the application frame and the server agree on for the cashier-mode
// exit PIN, the command palette's search and the tour's dismissal. Both the
// web application and the stub server (a test double) compile this module:
// keep it free of browser and Node APIs and of path aliases.
import { z } from "zod";

import { lazySchema } from "./lazy-schema.ts";

export const CASHIER_EXIT_PIN_PATH = "/api/v1/shop/cashier-mode/exit-pin";
export const SEARCH_PATH = "/api/v1/search";
export const TOUR_DISMISS_PATH = "/api/v1/organizations/onboarding/tour-dismiss";

export const EXIT_PIN_MIN_DIGITS = 4;
export const EXIT_PIN_MAX_DIGITS = 8;

/** A PIN is 4 to 8 ASCII digits. */
export function isValidExitPin(pin: string): boolean {
  return /^[0-9]{4,8}$/.test(pin);
}

/** GET exit-pin. */
export const exitPinStatusSchema = lazySchema(() => z.object({ configured: z.boolean() }));
export type ExitPinStatus = z.infer<typeof exitPinStatusSchema>;

/** POST exit-pin: check the PIN before leaving cashier mode. */
export const exitPinVerifyRequestSchema = lazySchema(() => z.object({ pin: z.string() }));

/**
 * PUT exit-pin: set the PIN. Replacing a PIN that exists needs the account's
 * login password, so a PIN cannot be taken over from an unattended counter.
 */
export const exitPinSetRequestSchema = lazySchema(() => z.object({
  pin: z.string(),
  loginPassword: z.string().optional(),
}));
export type ExitPinSetRequest = z.infer<typeof exitPinSetRequestSchema>;

export const exitPinResultSchema = lazySchema(() => z.object({ ok: z.literal(true) }));

/** Error codes of the exit-PIN routes the client tells apart. */
export const EXIT_PIN_ERROR_CODES = {
  wrongPin: "INVALID_PIN",
  pinNotSet: "PIN_NOT_SET",
  loginPasswordRequired: "LOGIN_PASSWORD_REQUIRED",
  wrongLoginPassword: "INVALID_LOGIN_PASSWORD",
} as const;

const searchHitSchema = lazySchema(() => z.object({ id: z.string(), name: z.string() }));

/** GET search?q=: the organisation's projects and vendors whose name matches. */
export const searchAnswerSchema = lazySchema(() => z.object({
  projects: z.array(searchHitSchema).default([]),
  vendors: z.array(searchHitSchema).default([]),
}));
export type SearchAnswer = z.infer<typeof searchAnswerSchema>;

/** POST tour-dismiss: the organisation settings after the change, when the server sends them. */
export const tourDismissAnswerSchema = lazySchema(() => z.object({
  settings: z.record(z.string(), z.unknown()).nullable().optional(),
}));
