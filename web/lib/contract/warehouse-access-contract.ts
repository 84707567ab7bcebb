// The warehouse access routes as client and stub server share them: the
// owner's e-mail allowlist of floor workers, the organisation's join code, and
// the refusal a worker meets after too many wrong codes.
import { z } from "zod";

import { lazySchema } from "./lazy-schema.ts";

export const WAREHOUSE_ACCESS_PATHS = {
  allowlist: "/api/v1/wholesale/warehouse/access/allowlist",
  joinCode: "/api/v1/wholesale/warehouse/access/join-code",
  join: "/api/v1/wholesale/warehouse/join",
} as const;

/** The roles a worker may join with, in the order the owner's form offers them. */
export const WAREHOUSE_ACCESS_ROLES = ["CASHIER", "VIEWER", "PARTNER", "LABEL_PRINTER"] as const;
export type WarehouseAccessRole = (typeof WAREHOUSE_ACCESS_ROLES)[number];

export const WAREHOUSE_ACCESS_STATUSES = ["ACTIVE", "REVOKED"] as const;

/** The longest e-mail address the allowlist takes (the mail standard's limit). */
export const WAREHOUSE_ALLOWLIST_EMAIL_MAX = 254;
export const WAREHOUSE_ALLOWLIST_NAME_MAX = 120;

export const warehouseAccessEntrySchema = lazySchema(() => z.looseObject({
  id: z.string(),
  emailNormalized: z.string(),
  displayName: z.string().nullable(),
  role: z.enum(WAREHOUSE_ACCESS_ROLES),
  status: z.enum(WAREHOUSE_ACCESS_STATUSES),
  joinedAt: z.string().nullable(),
}));
export type WarehouseAccessEntry = z.infer<typeof warehouseAccessEntrySchema>;

/** Data of GET allowlist. */
export const warehouseAllowlistAnswerSchema = lazySchema(() => z.looseObject({ allowlist: z.array(warehouseAccessEntrySchema) }));

/** Body of POST allowlist. */
export const warehouseAllowlistAddSchema = lazySchema(() => z.object({
  email: z.string().trim().min(1).max(WAREHOUSE_ALLOWLIST_EMAIL_MAX),
  displayName: z.string().trim().max(WAREHOUSE_ALLOWLIST_NAME_MAX).nullable().optional(),
  role: z.enum(WAREHOUSE_ACCESS_ROLES),
}));
export type WarehouseAllowlistAdd = z.infer<typeof warehouseAllowlistAddSchema>;

/** Data of GET join-code: only ever the last four characters. */
export const warehouseJoinCodeSchema = lazySchema(() => z.looseObject({ codeLast4: z.string().nullable() }));

/** Data of POST join-code (a new code): the plain code, this once. */
export const warehouseJoinCodeRotatedSchema = lazySchema(() => z.looseObject({ codeLast4: z.string(), plainCode: z.string() }));

/** How many wrong codes a user may try before joining is paused, and for how long. */
export const JOIN_CODE_MAX_WRONG_TRIES = 5;
export const JOIN_CODE_LOCK_MS = 15 * 60_000;
export const JOIN_CODE_TOO_MANY_TRIES = "Too many tries — wait 15 minutes and ask your owner for the code.";
