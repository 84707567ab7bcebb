// Joining a wholesale organisation's warehouse with the code its owner shared:
// the page's words, the code as typed and as sent, and the join itself.
import { apiFetch, setActiveOrganizationId } from "../api/api-client";
import { formAlertFromError, type FormAlert } from "../api/form-alert";
import { safeInAppPath } from "../shell/in-app-path";
import { useAuthStore } from "./auth-store";
import { warehouseJoinAnswerSchema } from "../contract/server-contract";

export const WAREHOUSE_JOIN_PATH = "/api/v1/wholesale/warehouse/join";
export const WAREHOUSE_HOME = "/warehouse";
const MIN_CODE_LENGTH = 4;
const MAX_CODE_LENGTH = 32;

export const WAREHOUSE_JOIN_TEXTS = {
  loading: "Loading…",
  opening: "Opening warehouse…",
  signedOutTitle: "Warehouse sign-in",
  signedOutBody: "Create an account or sign in, then join your company with the code your owner shared.",
  createAccount: "Create account",
  signIn: "Sign in",
  title: "Join organization",
  body: (email: string) =>
    `Signed in as ${email}. Enter your warehouse organization code. Your email must already be on the owner's access list.`,
  codeLabel: "Organization code",
  codePlaceholder: "AB12CD34",
  codeTooShort: "Enter the organization code from your owner.",
  submit: "Join and open warehouse",
  submitting: "Joining…",
  joinFailed: "Could not join organization",
  footerJoined: "Already joined this company on another device?",
  openWarehouse: "Open warehouse",
  footerNew: "Need Vantrel for your company?",
  createOrganization: "Create organization on web",
} as const;

export const WAREHOUSE_JOIN_LINKS = {
  register: "/register?warehouse=1",
  login: "/login?callbackUrl=%2Fwarehouse&warehouse=1",
  warehouse: WAREHOUSE_HOME,
  newOrganization: "/onboarding?new=1",
} as const;

/** The code field as typed: upper-cased. */
export function joinCodeInput(text: string): string {
  return text.toUpperCase().slice(0, MAX_CODE_LENGTH + 8);
}

/** The code as sent: no white space at all, upper case. */
export function normalizeJoinCode(text: string): string {
  return text.replace(/\s+/g, "").toUpperCase();
}

export type WarehouseJoinOutcome =
  | { kind: "joined"; organizationId: string; landingPath: string }
  | { kind: "refused"; alert: FormAlert };

export async function joinWarehouse(typedCode: string): Promise<WarehouseJoinOutcome> {
  const code = normalizeJoinCode(typedCode);
  if (code.length < MIN_CODE_LENGTH) return { kind: "refused", alert: { kind: "warning", message: WAREHOUSE_JOIN_TEXTS.codeTooShort } };
  let answer: unknown;
  try {
    answer = await apiFetch<unknown>(WAREHOUSE_JOIN_PATH, { method: "POST", body: JSON.stringify({ code: code.slice(0, MAX_CODE_LENGTH) }) });
  } catch (error) {
    return { kind: "refused", alert: formAlertFromError(error, WAREHOUSE_JOIN_TEXTS.joinFailed) };
  }
  const parsed = warehouseJoinAnswerSchema.safeParse(answer);
  if (!parsed.success) return { kind: "refused", alert: { kind: "error", message: WAREHOUSE_JOIN_TEXTS.joinFailed } };
  setActiveOrganizationId(parsed.data.organizationId);
  await useAuthStore.getState().bootstrap();
  // The server's landing path is followed only when it is a page of this application.
  const landingPath = safeInAppPath(parsed.data.landingPath) ?? WAREHOUSE_HOME;
  return { kind: "joined", organizationId: parsed.data.organizationId, landingPath };
}
