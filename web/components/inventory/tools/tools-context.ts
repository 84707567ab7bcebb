"use client";
// What every tab of the inventory tools shares: the loaded rows, the run of
// one tools request with its busy state and refresh, and the dialog's status
// line and alert.
import type { InventoryToolRow } from "@/lib/inventory/inventory-tools";
import type { ShopProduct } from "@/lib/inventory/shop-products";

export const INVENTORY_TOOLS_PATH = "/api/v1/shop/inventory/tools";

/** One tools request body: the action and its fields. */
export type ToolsRequest = { action: string } & Record<string, unknown>;

export interface RunOptions {
  /** Text shown when the server gives no message. */
  fallback: string;
  /** Send an idempotency key of the body, so a retry never writes twice. */
  idempotent?: boolean;
}

export interface ToolsContext {
  rows: readonly InventoryToolRow[];
  products: readonly ShopProduct[];
  sectors: readonly string[];
  wholesale: boolean;
  role: string | null;
  busy: boolean;
  /** Posts one tools action; the answer, or null after the failure was shown. */
  run: <Answer>(body: ToolsRequest, options: RunOptions) => Promise<Answer | null>;
  setStatus: (text: string | null) => void;
  showWarning: (text: string) => void;
  showError: (text: string) => void;
  clearAlert: () => void;
  /** Starts a new sitting: the same content sent again after this is a new write. */
  newSitting: () => void;
}
