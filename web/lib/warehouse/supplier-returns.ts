// "Return to supplier" without the screen: the PIN checks of first-time setup
// and unlock, the session's unlocked PIN, the request a return sends (with an
// eventId that makes a retry harmless), the checks made before any request,
// and how a result reads. The server checks the PIN again on every return.
import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import {
  RETURN_PIN_MAX,
  RETURN_PIN_MIN,
  SUPPLIER_RETURN_NOTE_MIN,
  supplierReturnResultSchema,
  verifyPinAnswerSchema,
  verifyPinStatusSchema,
  WAREHOUSE_FLOOR_PATHS,
  type SupplierReturnReason,
  type SupplierReturnRequest,
  type SupplierReturnResult,
} from "@/lib/contract/warehouse-floor-contract";
import {
  readSessionSecret,
  SUPPLIER_RETURN_PIN_KEY,
  writeSessionSecret,
} from "@/lib/shell/organization-session-secrets";
import { cleanShopBarcode } from "@/lib/printing/barcode-values";

export { SUPPLIER_RETURN_PIN_KEY } from "@/lib/shell/organization-session-secrets";
export type { SupplierReturnReason, SupplierReturnResult } from "@/lib/contract/warehouse-floor-contract";

export const SUPPLIER_RETURN_TEXTS = {
  title: "Return to supplier",
  intro: "Send received bundles back to their vendor. Stock goes down by the bundle's pieces.",
  setupTitle: "Create org return PIN",
  setupHint: "First time setup — one PIN for the whole org. All supervisors use the same PIN to unlock returns (you can also set this in settings).",
  newPin: "New PIN (4–6 digits)",
  confirmPin: "Confirm PIN",
  createAndUnlock: "Create PIN & unlock",
  pinLength: "PIN must be 4–6 digits",
  pinMismatch: "PIN and confirmation must match",
  couldNotSave: "Could not save PIN",
  unlockTitle: "Enter return PIN",
  unlockBeside: "Or unlock with PIN",
  unlockHint: "Org return PIN, or a warehouse supervisor attendance PIN from Staff.",
  pin: "PIN",
  unlock: "Unlock returns",
  unlockShort: "Enter 4–6 digit supervisor or return PIN",
  invalidPin: "Invalid PIN",
  unlocked: "Return session unlocked",
  lock: "Lock",
  reason: "Reason",
  reasons: { DEFECTIVE: "Defective / damaged", WRONG_ITEM: "Wrong item / wrong batch", OTHER: "Other" } as Readonly<Record<SupplierReturnReason, string>>,
  note: "Note",
  notePlaceholder: "Why returning to vendor…",
  supplierOverride: "Supplier (optional override)",
  fromBundle: "From bundle record",
  bundleBarcode: "Bundle barcode",
  scanPlaceholder: "Scan serial…",
  submit: "Return to supplier",
  busy: "…",
  noteTooShort: "Enter a note for Other (min 2 characters)",
  failed: "Return failed",
  bundleSerial: "Bundle serial",
  supplier: "Supplier",
  stock: "Stock",
  stockLine: (qty: number, stock: number | null) => `${qty} pcs returned to vendor · On hand now ${stock ?? "—"}`,
  status: (reason: string) => `Status: ${reason.toLowerCase().replace(/_/g, " ")}`,
  supplierToReturnTo: "Supplier to return to",
  chooseSupplier: "Choose the supplier above, then scan the bundle again.",
  noSuppliersYet: "No suppliers in your list yet — add the supplier, then scan the bundle again.",
  addSupplier: "Add a supplier",
} as const;

export const SUPPLIERS_PAGE_PATH = "/warehouse/suppliers";

/** The server's refusal of a bundle that names no supplier: the page then offers the directory. */
export const NO_SUPPLIER_REASON = "NO_SUPPLIER";

/**
 * Whether the page offers the supplier select: with suppliers on and a
 * directory to pick from, as an optional override; and whatever the switch,
 * once a bundle was refused for having no supplier, since only a choice
 * returns it ("list" shows the select, "empty" says the directory has none).
 */
export function supplierChoice(facts: { suppliersEnabled: boolean; directorySize: number; lastResult: SupplierReturnResult | null }): "hidden" | "optional" | "list" | "empty" {
  const needed = facts.lastResult !== null && !facts.lastResult.success && facts.lastResult.reason === NO_SUPPLIER_REASON;
  if (needed) return facts.directorySize > 0 ? "list" : "empty";
  return facts.suppliersEnabled && facts.directorySize > 0 ? "optional" : "hidden";
}

export const SUPPLIER_RETURN_REASON_ORDER: readonly SupplierReturnReason[] = ["DEFECTIVE", "WRONG_ITEM", "OTHER"];

/** What a PIN field keeps of typed text: digits only, at most 6. */
export function pinInput(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, RETURN_PIN_MAX);
}

function pinLengthOk(pin: string): boolean {
  return /^\d+$/.test(pin) && pin.length >= RETURN_PIN_MIN && pin.length <= RETURN_PIN_MAX;
}

/** The first-time setup's refusal, in the order checked, or null. */
export function setupPinProblem(pin: string, confirm: string): string | null {
  if (!pinLengthOk(pin)) return SUPPLIER_RETURN_TEXTS.pinLength;
  if (pin !== confirm) return SUPPLIER_RETURN_TEXTS.pinMismatch;
  return null;
}

export function unlockPinProblem(pin: string): string | null {
  return pin.length < RETURN_PIN_MIN ? SUPPLIER_RETURN_TEXTS.unlockShort : null;
}

// ---- the session's PIN ----------------------------------------------------------

export function sessionReturnPin(): string | null {
  const pin = readSessionSecret(SUPPLIER_RETURN_PIN_KEY);
  return pin && pinLengthOk(pin) ? pin : null;
}

export function keepSessionReturnPin(pin: string): void {
  writeSessionSecret(SUPPLIER_RETURN_PIN_KEY, pin);
}

export function lockReturns(): void {
  writeSessionSecret(SUPPLIER_RETURN_PIN_KEY, null);
}

// ---- a return ---------------------------------------------------------------------

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

/** "supplier-return:<ms since epoch>:<8 random base-36 characters>". */
export function newSupplierReturnEventId(nowMs: number = Date.now(), random: () => number = Math.random): string {
  let suffix = "";
  for (let index = 0; index < 8; index += 1) suffix += BASE36[Math.floor(random() * 36) % 36];
  return `supplier-return:${nowMs}:${suffix}`;
}

export interface ReturnForm {
  code: string;
  reason: SupplierReturnReason;
  note: string;
  /** A directory supplier's id, or "" for the supplier on the bundle record. */
  supplierId: string;
}

/** A result made on the device, never sent. */
function localFailure(bundleCode: string, message: string): SupplierReturnResult {
  return { success: false, reason: "INVALID", message, bundleCode, supplierName: null, qtyPcs: null, currentStock: null };
}

/**
 * The request a return sends, or the result it gets without a request; null
 * when there is nothing to send (no code or no unlocked PIN).
 */
export function prepareReturn(
  form: ReturnForm,
  pin: string | null,
  eventId: string,
): { request: SupplierReturnRequest } | { result: SupplierReturnResult } | null {
  const bundleCode = cleanShopBarcode(form.code);
  if (bundleCode === "" || !pin) return null;
  const note = form.note.trim();
  if (form.reason === "OTHER" && note.length < SUPPLIER_RETURN_NOTE_MIN) return { result: localFailure(bundleCode, SUPPLIER_RETURN_TEXTS.noteTooShort) };
  return {
    request: {
      bundleCode,
      supplierId: form.supplierId === "" ? null : form.supplierId,
      reason: form.reason,
      note: form.reason === "OTHER" ? note : null,
      eventId,
      supervisorPin: pin,
    },
  };
}

export interface ReturnPanel {
  tone: "success" | "warning";
  message: string;
  rows: Array<{ label: string; value: string }>;
  status: string | null;
}

export function returnPanel(result: SupplierReturnResult): ReturnPanel {
  const rows: Array<{ label: string; value: string }> = [
    { label: SUPPLIER_RETURN_TEXTS.bundleSerial, value: result.bundleCode || "—" },
    { label: SUPPLIER_RETURN_TEXTS.supplier, value: result.supplierName || "—" },
  ];
  if (result.success && result.qtyPcs !== null && result.qtyPcs > 0) {
    rows.push({ label: SUPPLIER_RETURN_TEXTS.stock, value: SUPPLIER_RETURN_TEXTS.stockLine(result.qtyPcs, result.currentStock) });
  }
  return {
    tone: result.success ? "success" : "warning",
    message: result.message,
    rows,
    status: !result.success && result.reason !== "INVALID" ? SUPPLIER_RETURN_TEXTS.status(result.reason) : null,
  };
}

// ---- calls ------------------------------------------------------------------------

/** Whether the organisation has its own return PIN; a failure counts as none. */
export async function loadOrgPinConfigured(): Promise<boolean> {
  try {
    const parsed = verifyPinStatusSchema.safeParse(await apiFetch<unknown>(WAREHOUSE_FLOOR_PATHS.verifyPin));
    return parsed.success && parsed.data.orgPinConfigured;
  } catch {
    return false;
  }
}

/** The limit refusal keeps its own words; every other failure reads as a wrong PIN. */
function pinFailureText(error: unknown, fallback: string): string {
  if (error instanceof ApiClientError && error.status === 429 && error.message) return error.message;
  return fallback;
}

export async function verifyReturnPin(pin: string): Promise<{ ok: true } | { ok: false; message: string }> {
  try {
    const parsed = verifyPinAnswerSchema.safeParse(await apiFetch<unknown>(WAREHOUSE_FLOOR_PATHS.verifyPin, { method: "POST", body: JSON.stringify({ pin }) }));
    return parsed.success && parsed.data.ok ? { ok: true } : { ok: false, message: SUPPLIER_RETURN_TEXTS.invalidPin };
  } catch (error) {
    return { ok: false, message: pinFailureText(error, SUPPLIER_RETURN_TEXTS.invalidPin) };
  }
}

export async function createOrgReturnPin(pin: string): Promise<{ ok: true } | { ok: false; message: string }> {
  try {
    await apiFetch<unknown>("/api/v1/wholesale/settings/operations", { method: "PATCH", body: JSON.stringify({ supplierReturnPin: pin }) });
    return { ok: true };
  } catch (error) {
    return { ok: false, message: (error instanceof Error && error.message) || SUPPLIER_RETURN_TEXTS.couldNotSave };
  }
}

export async function sendSupplierReturn(request: SupplierReturnRequest): Promise<SupplierReturnResult> {
  try {
    const parsed = supplierReturnResultSchema.safeParse(
      await apiFetch<unknown>(WAREHOUSE_FLOOR_PATHS.supplierReturn, { method: "POST", body: JSON.stringify(request) }),
    );
    return parsed.success ? parsed.data : localFailure(request.bundleCode, SUPPLIER_RETURN_TEXTS.failed);
  } catch (error) {
    return localFailure(request.bundleCode, (error instanceof Error && error.message) || SUPPLIER_RETURN_TEXTS.failed);
  }
}
