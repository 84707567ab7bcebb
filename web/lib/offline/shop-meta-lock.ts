// One organisation's ShopMeta is read, changed and written back by several
// parts of the page: the local bill counters, the sync engine's pull results
// and its error notes. The local store has no transaction that spans a read
// and the write that depends on it, so two such updates that overlap would
// let the later write bring back a value the earlier one had replaced (a bill
// counter going back would hand out a local bill number twice). Every
// read-then-write of the meta goes through this lock.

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
