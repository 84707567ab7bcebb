// One organisation's ShopMeta is read, changed and written back by several
// parts of the page: the local bill counters, the sync engine's pull results
// and its error notes. Two such updates that overlapped would let the later
// write bring back a value the earlier one had replaced (a bill counter going
// back would hand out a local bill number twice). So each change reads and
// writes the meta in one transaction of the store, which also holds against
// writers this lock cannot see (another page of the program, a second copy of
// these modules); the lock keeps this page's changes in the order they were
// asked for.

import { getLocalDb } from "./local-db";
import type { ShopMeta } from "./local-db-types";
import { createKeyedSerialQueue } from "./keyed-serial-queue";

const shopMetaQueue = createKeyedSerialQueue();

/**
 * Runs `task` after every meta update of the organisation queued before it
 * has settled. The task must not wait for another update of the same
 * organisation, which would wait for it in turn.
 */
export function withShopMetaLock<Result>(orgId: string, task: () => Promise<Result>): Promise<Result> {
  return shopMetaQueue.run(orgId, task);
}

/**
 * Reads the organisation's meta and stores what `change` makes of it, in one
 * transaction: null from `change` leaves the meta as it was. Answers the meta
 * as stored afterwards. `change` must not wait for anything.
 */
export function changeShopMeta(orgId: string, change: (meta: ShopMeta | null) => ShopMeta | null): Promise<ShopMeta | null> {
  return withShopMetaLock(orgId, () =>
    getLocalDb().commitWrite<ShopMeta | null>(orgId, {
      reads: [{ store: "meta", id: orgId }],
      writes: ["meta"],
      decide: (found) => {
        const current = found.get<ShopMeta>("meta", orgId);
        const next = change(current);
        return next === null ? { result: current } : { meta: next, result: next };
      },
    }),
  );
}
