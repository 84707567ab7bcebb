// Every change of an organisation's item records and bills, in order: what a
// read kept between requests (the stock list, the stock insights' bills by
// time) brings itself up to date by, reading what changed since its last
// read instead of going through the whole shop. Each route that changes an
// item or a bill in place notes it (the sync's marks do so for the writes it
// versions; a return's stock and a product's fields copied onto its items
// are noted by their routes); appended records and replaced arrays the
// readers see themselves.
import { ChangeLog } from "./change-index.js";
import { keptFor, type KeptPerShop } from "./kept-per-shop.js";
import type { StubState } from "./state.js";

type Kind = "items" | "sales";

const logs: KeptPerShop<ChangeLog> = new WeakMap();

function logOf(state: StubState, kind: Kind, organizationId: string): ChangeLog {
  return keptFor(logs, state.data, `${kind}\u0000${organizationId}`, () => new ChangeLog());
}

/** The item record changed in place. */
export function noteItemEdited(state: StubState, organizationId: string, itemId: string): void {
  logOf(state, "items", organizationId).note(itemId);
}

/** The bill changed in place (or was stored: a reader that has not met it yet finds it in the array). */
export function noteSaleEdited(state: StubState, organizationId: string, saleId: string): void {
  logOf(state, "sales", organizationId).note(saleId);
}

/** The organisation's changes of a kind from `position` on and the position after them; null ids when the log no longer holds them all. */
function editsSince(state: StubState, kind: Kind, organizationId: string, position: number): { ids: string[] | null; end: number } {
  const log = logOf(state, kind, organizationId);
  return { ids: log.since(position), end: log.end };
}

export const itemEditsSince = (state: StubState, organizationId: string, position: number) => editsSince(state, "items", organizationId, position);
export const saleEditsSince = (state: StubState, organizationId: string, position: number) => editsSince(state, "sales", organizationId, position);
