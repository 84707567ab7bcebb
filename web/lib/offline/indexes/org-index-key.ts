// The organisation's part of the local store's derived index keys.

/**
 * The organisation as the derived index keys carry it: a number of 53 bits
 * worked out from its id, instead of the id itself. A key of a multi-entry
 * index is stored with every entry (and again in the engine's own index over
 * them); an organisation id is a 36-character text, most of a word's key, a
 * number is 8 bytes. Two organisations on one device meeting at one number
 * is as likely as guessing a 53-bit secret; the reads that answer rows still
 * take only the organisation's own.
 */
export function orgIndexKey(orgId: string): number {
  let first = 0xdeadbeef;
  let second = 0x41c6ce57;
  for (let at = 0; at < orgId.length; at += 1) {
    const code = orgId.charCodeAt(at);
    first = Math.imul(first ^ code, 2654435761);
    second = Math.imul(second ^ code, 1597334677);
  }
  first = Math.imul(first ^ (first >>> 16), 2246822507) ^ Math.imul(second ^ (second >>> 13), 3266489909);
  second = Math.imul(second ^ (second >>> 16), 2246822507) ^ Math.imul(first ^ (first >>> 13), 3266489909);
  return 4294967296 * (2097151 & second) + (first >>> 0);
}
