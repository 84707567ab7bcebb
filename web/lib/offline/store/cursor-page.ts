// One page of a local list answer, in the server's cursor form.

export interface CursorPage<Item> {
  items: Item[];
  nextCursor: string | null;
  hasMore: boolean;
}

/** The first limit items; callers pass limit + 1 so that hasMore is known. */
export function toCursorPage<Item>(items: readonly Item[], limit: number, idOf: (item: Item) => string): CursorPage<Item> {
  const hasMore = items.length > limit;
  const kept = hasMore ? items.slice(0, limit) : [...items];
  const last = kept[kept.length - 1];
  return { items: kept, nextCursor: hasMore && last !== undefined ? idOf(last) : null, hasMore };
}
