// The words an item is found by in the counter's name search, kept as keys of
// the inventory's "words" index so that a search reads the items whose words
// start with what was typed instead of the whole catalogue.

import { toPaiseBigInt } from "../../money/money";
import { isJsonObject, type JsonObject } from "../store/local-db-types";
import { textField } from "../store/record-fields";

/** A word: a run of letters and digits; everything else separates words. */
const WORD = /[\p{L}\p{N}]+/gu;

/** Marks a price key in the words index; no word starts with it. */
const PRICE_MARK = "\u0000";

/**
 * Marks a word the stock list finds an item's product by that the counter's
 * name search does not look at (a description's, a supplier's, a category's):
 * the name search reads the unmarked words alone.
 */
const LIST_MARK = "\u0003";

/** The texts a name search looks into: name, codes, size, colour, variant, product name and brand. */
export function billingSearchTexts(item: JsonObject): string[] {
  const product = isJsonObject(item.product) ? item.product : {};
  return [
    item.name,
    item.barcode,
    item.sku,
    item.size,
    item.color,
    item.variantLabel,
    item.productName ?? product.name,
    product.brand ?? item.brand,
  ].map((text) => textField(text).toLowerCase());
}

/** The words of a text, lower case, in order, with where each begins. */
export function searchWords(text: string): Array<{ word: string; at: number }> {
  return [...text.toLowerCase().matchAll(WORD)].map((match) => ({ word: match[0], at: match.index ?? 0 }));
}

/** The index key of a sell price in paise. */
export function priceWord(paise: bigint): string {
  return `${PRICE_MARK}${paise.toString()}`;
}

/** Every distinct word of the item's search texts, and its sell price as a price key. */
export function itemSearchKeys(item: JsonObject): string[] {
  const keys = new Set<string>();
  for (const text of billingSearchTexts(item)) for (const { word } of searchWords(text)) keys.add(word);
  const sell = item.sellPaise;
  if (sell !== null && sell !== undefined) keys.add(priceWord(toPaiseBigInt(sell as string | number)));
  return [...keys];
}

/** The words index key of a word only the stock list's search finds the item by. */
export function listWordKey(word: string): string {
  return `${LIST_MARK}${word}`;
}

const DIGITS = /^\d+$/;

/** The list word of a words index key of the list's own range, or null for any other key. */
export function listOnlyWordOf(key: string): string | null {
  return key.startsWith(LIST_MARK) ? key.slice(LIST_MARK.length) : null;
}

/**
 * True for a list word the item's price key already answers: a number the
 * digits of its price in paise start with (the paise themselves, the rupees,
 * the first group of the rupees as shown). A list search for a number reads
 * the price keys too (see `listWordRanges`), so such a word needs no entry of
 * its own: it was a quarter of an item's words.
 */
export function priceKeyCovers(priceKey: string | undefined, word: string): boolean {
  return priceKey !== undefined && DIGITS.test(word) && priceKey.startsWith(`${PRICE_MARK}${word}`);
}

/** The price key among an item's words index keys, if it has one. */
export function priceKeyOf(keys: readonly string[]): string | undefined {
  return keys.find((key) => key.startsWith(PRICE_MARK));
}

/**
 * The ranges of the words index the stock list reads a prefix by: the words
 * both searches find items by, those only the list's does, and for a number
 * the prices in paise it starts (see `priceKeyCovers`).
 */
export function listWordRanges(prefix: string): Array<[lower: string, upper: string]> {
  const ranges: Array<[string, string]> = [
    [prefix, `${prefix}\uffff`],
    [listWordKey(prefix), listWordKey(`${prefix}\uffff`)],
  ];
  if (DIGITS.test(prefix)) ranges.push([`${PRICE_MARK}${prefix}`, `${PRICE_MARK}${prefix}\uffff`]);
  return ranges;
}

/** The word of a key of any range of `listWordRanges`. */
export function listWordOf(key: string): string {
  return key.startsWith(LIST_MARK) || key.startsWith(PRICE_MARK) ? key.slice(1) : key;
}

/**
 * The words a search may read the index by; any one of them finds every match.
 * A word of the query that follows a separator also follows one in every
 * text that contains the query, so it starts a word there. A query of one
 * word (nothing before it) is found where it starts a word.
 */
export function searchKeyWords(query: string): string[] {
  const words = searchWords(query);
  const anchored = words.filter(({ at }) => at > 0);
  const pool = anchored.length > 0 ? anchored : words.slice(0, 1);
  return [...new Set(pool.map(({ word }) => word))];
}
