// Every change of an organisation's item records, in order: the stock list
// kept between requests reads what changed since its last read from here
// instead of comparing every item. Each route that changes an item in place
// notes it (the sync's stock marks do so for the writes it versions; a
// return's stock and a product's fields copied onto its items are noted by
// their routes); appended items and replaced arrays the stock list sees itself.
import { ChangeLog } from "./change-index.js";
import type { FixtureData } from "./fixture.js";
import type { StubState } from "./state.js";

// Keyed by the fixture data object, which a reset replaces.
const logs = new WeakMap<FixtureData, Map<string, ChangeLog>>();

function logOf(state: StubState, organizationId: string): ChangeLog {
  let byOrg = logs.get(state.data);
  if (!byOrg) {
    byOrg = new Map();
    logs.set(state.data, byOrg);
  }
  let log = byOrg.get(organizationId);
  if (!log) {
    log = new ChangeLog();
    byOrg.set(organizationId, log);
  }
  return log;
}

/** The item record changed in place. */
export function noteItemEdited(state: StubState, organizationId: string, itemId: string): void {
  logOf(state, organizationId).note(itemId);
}

/** The organisation's item changes from `position` on and the position after them; null ids when the log no longer holds them all. */
export function itemEditsSince(state: StubState, organizationId: string, position: number): { ids: string[] | null; end: number } {
  const log = logOf(state, organizationId);
  return { ids: log.since(position), end: log.end };
}
