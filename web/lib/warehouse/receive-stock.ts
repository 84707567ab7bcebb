// The "Receive stock" screen without the screen: which codes a scan or a
// paste holds, the one request that carries them, the result shown and the
// list of recent results, and the lines each result reads as. Receiving
// happens on the server only, so nothing here queues offline.
import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError, CLIENT_ERROR_CODES, isNetworkFailureMessage } from "@/lib/api/api-errors";
import {
  receiveAnswerSchema,
  WAREHOUSE_FLOOR_PATHS,
  type ReceiveResult,
} from "@/lib/contract/warehouse-floor-contract";
import { cleanShopBarcode } from "@/lib/printing/barcode-values";
import type { WarehouseLanguage } from "@/lib/vocabulary/warehouse-language";
import { zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";

import { warehouseText } from "./warehouse-texts";

export type { ReceiveResult } from "@/lib/contract/warehouse-floor-contract";

/** How many earlier results the screen keeps under the shown one. */
export const RECEIVE_RECENT_MAX = 12;

export const RECEIVE_TEXTS = {
  batch: "Batch",
  productLabels: "Product labels",
  counts: (printed: number, received: number, pending: number) => `Printed ${printed} · Received ${received} · Pending ${pending}`,
  printed: "Printed",
  received: "Received",
} as const;

/** The codes in a scan or paste: split at line breaks, commas and semicolons, each cleaned, empties dropped. */
export function splitReceiveCodes(text: string): string[] {
  return text
    .split(/[\r\n,;]+/)
    .map((part) => cleanShopBarcode(part))
    .filter((code) => code !== "");
}

/** One code goes as {barcode}, several as {barcodes}: one request either way. */
export function receiveRequestBody(codes: readonly string[]): { barcode: string } | { barcodes: string[] } {
  return codes.length === 1 ? { barcode: codes[0] as string } : { barcodes: [...codes] };
}

/** The results of an answer in the order sent; a single result is a list of one. */
export function resultsOfAnswer(answer: unknown): ReceiveResult[] {
  const parsed = receiveAnswerSchema.safeParse(answer);
  if (!parsed.success) return [];
  return "results" in parsed.data && Array.isArray(parsed.data.results) ? parsed.data.results : [parsed.data as ReceiveResult];
}

export interface ReceiveBoard {
  shown: ReceiveResult | null;
  /** Newest first, at most `RECEIVE_RECENT_MAX`. */
  recent: ReceiveResult[];
}

/** The last result is shown; the list gets these results newest first, then the earlier ones, cut to 12. */
export function addReceiveResults(board: ReceiveBoard, results: readonly ReceiveResult[]): ReceiveBoard {
  if (results.length === 0) return board;
  const newestFirst = [...results].reverse();
  return { shown: newestFirst[0] ?? null, recent: [...newestFirst, ...board.recent].slice(0, RECEIVE_RECENT_MAX) };
}

export type ReceivePlan = { kind: "nothing" } | { kind: "offline"; text: string } | { kind: "send"; codes: string[] };

/** What a submit does: nothing without codes or while a request runs; offline only the offline text, no request. */
export function planReceive(text: string, state: { online: boolean; busy: boolean; language: WarehouseLanguage }): ReceivePlan {
  const codes = splitReceiveCodes(text);
  if (codes.length === 0 || state.busy) return { kind: "nothing" };
  if (!state.online) return { kind: "offline", text: warehouseText(state.language, "receiveOffline") };
  return { kind: "send", codes };
}

/**
 * What a failed receive says: a request that never reached the server is the
 * floor's offline text (the stock did not change, the code is not bad); a
 * refusal says the server's message, else "Invalid barcode".
 */
export function receiveFailureText(error: unknown, language: WarehouseLanguage): string {
  const message = error instanceof Error ? error.message.trim() : "";
  const unanswered =
    (error instanceof ApiClientError && error.code === CLIENT_ERROR_CODES.REQUEST_TIMEOUT) ||
    (!(error instanceof ApiClientError) && (error instanceof TypeError || isNetworkFailureMessage(message)));
  if (unanswered) return warehouseText(language, "receiveOffline");
  return message || warehouseText(language, "receiveInvalid");
}

export async function receiveCodes(codes: readonly string[]): Promise<ReceiveResult[]> {
  const answer = await apiFetch<unknown>(WAREHOUSE_FLOOR_PATHS.receive, { method: "POST", body: JSON.stringify(receiveRequestBody(codes)) });
  return resultsOfAnswer(answer);
}

// ---- how a result reads -------------------------------------------------------

export function receiveTitle(language: WarehouseLanguage, reason: string): string {
  if (reason === "RECEIVED") return warehouseText(language, "receiveReceived");
  if (reason === "ALREADY_RECEIVED") return warehouseText(language, "receiveAlready");
  if (reason === "BARCODE_CANCELLED") return warehouseText(language, "receiveCancelled");
  return warehouseText(language, "receiveInvalid");
}

function floorTime(iso: string | null, timeZone: string): string | null {
  if (!iso) return null;
  return zonedDateTimeText(iso, timeZone) || null;
}

export interface ReceivePanel {
  tone: "success" | "warning";
  title: string;
  barcode: string;
  /** Product name and part number, when known. */
  product: string | null;
  supplier: string | null;
  /** The lines under the product, in order. */
  lines: string[];
}

export function receivePanel(
  result: ReceiveResult,
  options: { language: WarehouseLanguage; suppliersOn: boolean; timeZone: string },
): ReceivePanel {
  const { language } = options;
  const lines: string[] = [];
  if (!result.success) lines.push(warehouseText(language, "receiveStockUnchanged"));
  if (result.quantityReceived > 0) lines.push(warehouseText(language, "receiveAddedPcs", { count: result.quantityReceived }));
  if (result.currentStock !== null) lines.push(warehouseText(language, "receiveCurrentStock", { count: result.currentStock }));
  if (result.printBatch) {
    const { batchCode, printed, received, pending } = result.printBatch;
    lines.push(`${batchCode || RECEIVE_TEXTS.batch} · ${RECEIVE_TEXTS.counts(printed, received, pending)}`);
  }
  if (result.totals) lines.push(`${RECEIVE_TEXTS.productLabels} · ${RECEIVE_TEXTS.counts(result.totals.printed, result.totals.received, result.totals.pending)}`);
  const printedAt = floorTime(result.unit?.printedAt ?? null, options.timeZone);
  if (printedAt) lines.push([`${RECEIVE_TEXTS.printed} ${printedAt}`, result.unit?.printedByName].filter(Boolean).join(" · "));
  const receivedAt = floorTime(result.unit?.receivedAt ?? null, options.timeZone);
  if (receivedAt) lines.push([`${RECEIVE_TEXTS.received} ${receivedAt}`, result.unit?.staffName || result.unit?.receivedByName].filter(Boolean).join(" · "));
  const name = result.product?.name?.trim() || null;
  const part = result.product?.partNumber?.trim() || null;
  return {
    tone: result.success ? "success" : "warning",
    title: receiveTitle(language, result.reason),
    barcode: result.barcode,
    product: name ? (part ? `${name} · ${part}` : name) : part,
    supplier: options.suppliersOn ? result.product?.supplierName?.trim() || null : null,
    lines,
  };
}

/** One earlier result in the list: "+<qty>" or the refusal in words, the barcode, then product and supplier. */
export function recentLine(result: ReceiveResult, suppliersOn: boolean, language: WarehouseLanguage): string {
  const head = result.success ? `+${result.quantityReceived || 1}` : receiveTitle(language, result.reason);
  const product = result.product?.name?.trim();
  const supplier = suppliersOn ? result.product?.supplierName?.trim() : "";
  return `${head} ${result.barcode}${product ? ` · ${product}` : ""}${product && supplier ? ` · ${supplier}` : ""}`;
}
