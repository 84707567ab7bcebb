// The owner's "Warehouse access" page: the organisation's join code and the
// e-mail allowlist of floor workers, its words, and its calls. A new join code
// is answered once; it is handed to the page and kept nowhere else, neither in
// storage nor in a cache.
import { apiFetch } from "@/lib/api/api-client";
import { formAlertFromError, type FormAlert } from "@/lib/api/form-alert";
import {
  WAREHOUSE_ACCESS_PATHS,
  warehouseAllowlistAnswerSchema,
  warehouseJoinCodeRotatedSchema,
  warehouseJoinCodeSchema,
  type WarehouseAccessEntry,
  type WarehouseAccessRole,
} from "@/lib/contract/warehouse-access-contract";

export const WAREHOUSE_ACCESS_TEXTS = {
  title: "Warehouse access",
  intro:
    "For workers who join with an org code (not staff login invites). They sign up in Vantrel, enter your code, and must be on this email list. Staff you invite from Staff → use Login access by role for warehouse permissions instead.",
  codeTitle: "Organization code",
  codeHint: (last4: string | null) => `Share this code with floor staff. Ends in ${last4 ?? "····"}.`,
  rotate: "Generate new code",
  newCode: "New code (copy now — shown once)",
  rotateFailed: "Rotate failed",
  allowlistTitle: "Email allowlist",
  email: "Email",
  emailPlaceholder: "worker@example.com",
  displayName: "Display name (optional)",
  role: "Role",
  add: "Add to list",
  emailRequired: "Enter an email address.",
  addFailed: "Could not add email",
  remove: "Remove",
  removeFailed: "Remove failed",
  empty: "No emails yet.",
  loading: "Loading…",
} as const;

export const WAREHOUSE_ACCESS_ROLE_OPTIONS: readonly { value: WarehouseAccessRole; label: string }[] = [
  { value: "CASHIER", label: "Warehouse operator (scan & pack)" },
  { value: "VIEWER", label: "Viewer" },
  { value: "PARTNER", label: "Supervisor (wholesale modules)" },
  { value: "LABEL_PRINTER", label: "Label printer" },
];

export const DEFAULT_WAREHOUSE_ACCESS_ROLE: WarehouseAccessRole = "CASHIER";

/** A role as the role picker names it; a role the picker lacks keeps its own text. */
export function accessRoleWords(role: string): string {
  return WAREHOUSE_ACCESS_ROLE_OPTIONS.find((option) => option.value === role)?.label ?? role;
}

/** The line under an entry's address: its role in words and where it stands. */
export function allowlistEntryStatus(entry: Pick<WarehouseAccessEntry, "role" | "status" | "joinedAt">): string {
  const role = accessRoleWords(entry.role);
  if (entry.status === "REVOKED") return `${role} · revoked`;
  return `${role} · ${entry.joinedAt ? "joined" : "pending"}`;
}

export interface WarehouseAccessSnapshot {
  /** Null when the list could not be had. */
  allowlist: WarehouseAccessEntry[] | null;
  /** Undefined when the code could not be had; null when the organisation has none. */
  codeLast4: string | null | undefined;
}

/** Both reads at once; each is used only when it succeeded. */
export async function loadWarehouseAccess(): Promise<WarehouseAccessSnapshot> {
  const [list, code] = await Promise.allSettled([
    apiFetch<unknown>(WAREHOUSE_ACCESS_PATHS.allowlist),
    apiFetch<unknown>(WAREHOUSE_ACCESS_PATHS.joinCode),
  ]);
  const parsedList = list.status === "fulfilled" ? warehouseAllowlistAnswerSchema.safeParse(list.value) : null;
  const parsedCode = code.status === "fulfilled" ? warehouseJoinCodeSchema.safeParse(code.value) : null;
  return {
    allowlist: parsedList?.success ? parsedList.data.allowlist : null,
    codeLast4: parsedCode?.success ? parsedCode.data.codeLast4 : undefined,
  };
}

export type AccessOutcome<Value = null> = { ok: true; value: Value } | { ok: false; alert: FormAlert };

export interface AllowlistDraft {
  email: string;
  displayName: string;
  role: WarehouseAccessRole;
}

export async function addAllowlistEmail(draft: AllowlistDraft): Promise<AccessOutcome> {
  const email = draft.email.trim();
  if (email === "") return { ok: false, alert: { kind: "warning", message: WAREHOUSE_ACCESS_TEXTS.emailRequired } };
  const displayName = draft.displayName.trim();
  try {
    await apiFetch<unknown>(WAREHOUSE_ACCESS_PATHS.allowlist, {
      method: "POST",
      body: JSON.stringify({ email, displayName: displayName === "" ? null : displayName, role: draft.role }),
    });
    return { ok: true, value: null };
  } catch (error) {
    return { ok: false, alert: formAlertFromError(error, WAREHOUSE_ACCESS_TEXTS.addFailed) };
  }
}

export async function removeAllowlistEntry(id: string): Promise<AccessOutcome> {
  try {
    await apiFetch<unknown>(`${WAREHOUSE_ACCESS_PATHS.allowlist}?id=${encodeURIComponent(id)}`, { method: "DELETE" });
    return { ok: true, value: null };
  } catch (error) {
    return { ok: false, alert: formAlertFromError(error, WAREHOUSE_ACCESS_TEXTS.removeFailed) };
  }
}

/** A new code: its plain text for the page to show once, and its last four. */
export async function rotateJoinCode(): Promise<AccessOutcome<{ plainCode: string; codeLast4: string }>> {
  try {
    const parsed = warehouseJoinCodeRotatedSchema.safeParse(
      await apiFetch<unknown>(WAREHOUSE_ACCESS_PATHS.joinCode, { method: "POST" }),
    );
    if (!parsed.success) return { ok: false, alert: { kind: "error", message: WAREHOUSE_ACCESS_TEXTS.rotateFailed } };
    return { ok: true, value: { plainCode: parsed.data.plainCode, codeLast4: parsed.data.codeLast4 } };
  } catch (error) {
    return { ok: false, alert: formAlertFromError(error, WAREHOUSE_ACCESS_TEXTS.rotateFailed) };
  }
}
