// Cursor paging: a page asks for limit + 1 items, keeps limit, and names the
// last item kept as the cursor of the next page, so "is there more" costs no
// second query.

export interface CursorPage<Item> {
  items: Item[];
  hasMore: boolean;
  nextCursor: string | null;
}

/** The first limit items; nextCursor is the id of the last one kept when more exist. */
export function toCursorPage<Item>(items: readonly Item[], limit: number, idOf: (item: Item) => string): CursorPage<Item> {
  const size = Math.max(0, Math.floor(limit));
  const kept = items.slice(0, size);
  const hasMore = items.length > size;
  const last = kept[kept.length - 1];
  return { items: kept, hasMore, nextCursor: hasMore && last !== undefined ? idOf(last) : null };
}

/** The items of all pages in order, each id once (its first occurrence). */
export function flattenPages<Item extends { id: string }>(pages: readonly CursorPage<Item>[] | undefined): Item[] {
  const seen = new Set<string>();
  const items: Item[] = [];
  for (const page of pages ?? []) {
    for (const item of page.items) {
      if (seen.has(item.id)) continue;
      seen.add(item.id);
      items.push(item);
    }
  }
  return items;
}
