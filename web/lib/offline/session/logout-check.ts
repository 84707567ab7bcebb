// Before a sign-out: the bills made on this device that the server does not
// have yet. They stay in this device's store and upload after the next
// sign-in, but a cashier who logs out must know they wait.
import { getLocalDb } from "../store/local-db";
import type { OutboxItem } from "../store/local-db-types";

export const LOGOUT_CHECK_TEXTS = {
  question: (count: number) =>
    count === 1
      ? "1 bill has not synced yet. It stays on this device and uploads after you sign in again. Log out now?"
      : `${count} bills have not synced yet. They stay on this device and upload after you sign in again. Log out now?`,
  confirm: "Log out",
  cancel: "Stay signed in",
} as const;

/** Bills in the outbox not yet taken by the server (waiting, failing or given up; not those dismissed in Storage). */
export function unsyncedBillCount(items: readonly Pick<OutboxItem, "kind" | "status">[]): number {
  return items.filter((item) => item.kind === "sale.create" && item.status !== "DONE" && item.status !== "DISMISSED").length;
}

/** The unsynced bills of these organisations on this device; 0 when the store cannot be read. */
export async function countUnsyncedBills(orgIds: readonly string[]): Promise<number> {
  let total = 0;
  for (const orgId of new Set(orgIds)) {
    try {
      total += unsyncedBillCount(await getLocalDb().listOutbox(orgId));
    } catch {
      // An unreadable store cannot hold a sign-out back; its rows stay where they are.
    }
  }
  return total;
}
