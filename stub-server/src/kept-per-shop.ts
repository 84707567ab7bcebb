// What a route keeps between requests (an index, a running count) belongs to
// the fixture data it was counted from: a reset replaces that data, and with
// it everything kept for it.
import type { FixtureData } from "./fixture.js";

/** What is kept per fixture data, by a key of the keeper's choosing (an organisation, a scope). */
export type KeptPerShop<V> = WeakMap<FixtureData, Map<string, V>>;

/** The value kept for `data` under `key`, made by `make` on first use. */
export function keptFor<V>(kept: KeptPerShop<V>, data: FixtureData, key: string, make: () => V): V {
  let byKey = kept.get(data);
  if (!byKey) {
    byKey = new Map();
    kept.set(data, byKey);
  }
  let found = byKey.get(key);
  if (found === undefined) {
    found = make();
    byKey.set(key, found);
  }
  return found;
}
