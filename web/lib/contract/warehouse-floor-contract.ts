// The godown's receiving, supplier-return and pack-code routes as client and
// stub server share them: paths, bodies, answers, the pack-code rule and the
// refusal a user meets after too many wrong return PINs.
import { z } from "zod";

import { lazySchema } from "./lazy-schema.ts";

export const WAREHOUSE_FLOOR_PATHS = {
  receive: "/api/v1/wholesale/warehouse/receive",
  verifyPin: "/api/v1/wholesale/returns/supplier/verify-pin",
  supplierReturn: "/api/v1/wholesale/returns/supplier",
  packers: "/api/v1/wholesale/packers",
  packer: (id: string) => `/api/v1/wholesale/packers/${encodeURIComponent(id)}`,
} as const;

/** The most codes one receive request may carry (a long scanner burst is split by the page). */
export const RECEIVE_BATCH_MAX = 200;

export const RECEIVE_REASONS = ["RECEIVED", "ALREADY_RECEIVED", "BARCODE_CANCELLED", "NOT_FOUND"] as const;

export const receiveBodySchema = lazySchema(() => z.union([
  z.object({ barcode: z.string().min(1).max(200) }).strict(),
  z.object({ barcodes: z.array(z.string().min(1).max(200)).min(1).max(RECEIVE_BATCH_MAX) }).strict(),
]));

const counts = lazySchema(() => z.looseObject({ printed: z.number(), received: z.number(), pending: z.number() }));

export const receiveResultSchema = lazySchema(() => z.looseObject({
  success: z.boolean(),
  reason: z.string(),
  barcode: z.string(),
  product: z.looseObject({ name: z.string().nullable(), partNumber: z.string().nullable(), supplierName: z.string().nullable() }).nullable(),
  quantityReceived: z.number(),
  currentStock: z.number().nullable(),
  printBatch: counts.extend({ batchCode: z.string().nullable() }).nullable(),
  totals: counts.nullable(),
  unit: z
    .looseObject({
      printedAt: z.string().nullable(),
      printedByName: z.string().nullable(),
      receivedAt: z.string().nullable(),
      staffName: z.string().nullable(),
      receivedByName: z.string().nullable(),
    })
    .nullable(),
}));
export type ReceiveResult = z.infer<typeof receiveResultSchema>;

/** One code answers a result; several answer {results} in the order sent. */
export const receiveAnswerSchema = lazySchema(() => z.union([z.looseObject({ results: z.array(receiveResultSchema) }), receiveResultSchema]));

// ---- return to supplier ------------------------------------------------------

export const RETURN_PIN_MIN = 4;
export const RETURN_PIN_MAX = 6;
export const RETURN_PIN_DIGITS = /^\d{4,6}$/;

/** Wrong PINs a user may enter in an organisation before PIN checks pause, and for how long. */
export const RETURN_PIN_MAX_WRONG = 5;
export const RETURN_PIN_LOCK_MS = 15 * 60_000;
export const RETURN_PIN_TOO_MANY = "Too many wrong PINs — wait 15 minutes.";
export const RETURN_PIN_LOCKED_CODE = "PIN_ATTEMPTS_EXCEEDED";
export const RETURN_PIN_INVALID = "Invalid PIN";

export const SUPPLIER_RETURN_REASONS = ["DEFECTIVE", "WRONG_ITEM", "OTHER"] as const;
export type SupplierReturnReason = (typeof SUPPLIER_RETURN_REASONS)[number];

/** "supplier-return:<ms since epoch>:<8 base-36 characters>". */
export const SUPPLIER_RETURN_EVENT_ID = /^supplier-return:\d{1,15}:[0-9a-z]{8}$/;
export const SUPPLIER_RETURN_NOTE_MIN = 2;
export const SUPPLIER_RETURN_NOTE_MAX = 500;

export const supplierReturnBodySchema = lazySchema(() => z.object({
  bundleCode: z.string().trim().min(1).max(200),
  supplierId: z.string().min(1).nullable(),
  reason: z.enum(SUPPLIER_RETURN_REASONS),
  note: z.string().trim().min(SUPPLIER_RETURN_NOTE_MIN).max(SUPPLIER_RETURN_NOTE_MAX).nullable(),
  eventId: z.string().regex(SUPPLIER_RETURN_EVENT_ID),
  supervisorPin: z.string().regex(RETURN_PIN_DIGITS),
}));
export type SupplierReturnRequest = z.infer<typeof supplierReturnBodySchema>;

export const supplierReturnResultSchema = lazySchema(() => z.looseObject({
  success: z.boolean(),
  reason: z.string(),
  message: z.string(),
  bundleCode: z.string(),
  supplierName: z.string().nullable(),
  qtyPcs: z.number().nullable(),
  currentStock: z.number().nullable(),
}));
export type SupplierReturnResult = z.infer<typeof supplierReturnResultSchema>;

export const verifyPinStatusSchema = lazySchema(() => z.looseObject({ configured: z.boolean(), orgPinConfigured: z.boolean() }));
export const verifyPinAnswerSchema = lazySchema(() => z.looseObject({ ok: z.boolean() }));

// ---- pack codes --------------------------------------------------------------

export const PACK_CODE_MAX = 10;
export const PACK_CODE_TEXTS = {
  lettersAndDigits: "Use letters and numbers only",
  tooLong: `Pack code is at most ${PACK_CODE_MAX} characters`,
  taken: (code: string, name: string) => `Packer code "${code}" is already used by ${name}`,
} as const;

/** A pack code as saved: trimmed and upper-cased, null for empty (clears it); or the reason it is refused. */
export function packCodeToSave(typed: string): { code: string | null } | { refused: string } {
  const code = typed.trim().toUpperCase();
  if (code === "") return { code: null };
  if (!/^[A-Z0-9]+$/.test(code)) return { refused: PACK_CODE_TEXTS.lettersAndDigits };
  if (code.length > PACK_CODE_MAX) return { refused: PACK_CODE_TEXTS.tooLong };
  return { code };
}

export const packerCodeBodySchema = lazySchema(() => z.object({ packerCode: z.string().max(40).nullable() }));
