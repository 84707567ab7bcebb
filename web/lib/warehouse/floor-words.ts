// What the floor screens say, kept as words rather than as text: a status
// line is said again in the floor's language whenever it changes, so a switch
// of language never leaves a line behind in the other one.
import type { WarehouseLanguage } from "@/lib/vocabulary/warehouse-language";

import { translateWarehouseServerMessage } from "./warehouse-server-messages";
import { warehouseText, type WarehouseTextKey, type WarehouseTextValues } from "./warehouse-texts";

export type FloorWords = (language: WarehouseLanguage) => string;

/** A line of the floor's text table. */
export function floorText(key: WarehouseTextKey, values?: WarehouseTextValues): FloorWords {
  return (language) => warehouseText(language, key, values);
}

/** A server's message, said in the floor's language where the table knows it. */
export function serverWords(message: string): FloorWords {
  return (language) => translateWarehouseServerMessage(language, message);
}

/** A text that is the same in both languages. */
export function plainWords(text: string): FloorWords {
  return () => text;
}

/** "<ok> added, <rejected> rejected. <reason>", the reason said in the same language. */
export function partialWords(ok: number, rejected: number, reason: FloorWords): FloorWords {
  return (language) => warehouseText(language, "partialRejected", { ok, rejected, reason: reason(language) });
}

/** Several words one after the other, joined by a space. */
export function joinedWords(...parts: FloorWords[]): FloorWords {
  return (language) => parts.map((part) => part(language)).join(" ");
}
