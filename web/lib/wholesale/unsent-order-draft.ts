// The office slip the device still holds unsent (typed while the server was
// away, or just before the program quit) goes to the server as the program
// starts, whatever page it starts on: waiting for the Party orders page to be
// opened left the server a step behind for as long as nobody opened it. One
// send at a time per organisation; the order dialog's own start-up send goes
// through the same flight, so a slip is never sent twice at once.
import { readLocal, writeLocal } from "@/lib/shell/local-storage";

import { createDraft, editOrder, fetchCatalogProfiles, saveDraft } from "./order-client";
import { OrderDraftSession, type SaveOutcome } from "./order-draft-session";
import { orderEntryDraftKey, orderServerDraftIdKey, parseOrderEntryDraft, unsentOfficeSlip } from "./order-editor";
import { readOrderEntry, writeOrderEntry } from "./order-entry-store";

export type UnsentDraftOutcome = { kind: "none" } | SaveOutcome;

const flights = new Map<string, Promise<UnsentDraftOutcome>>();

async function sendOnce(orgId: string): Promise<UnsentDraftOutcome> {
  const key = orderEntryDraftKey(orgId);
  const text = await readOrderEntry(key);
  const slip = unsentOfficeSlip(parseOrderEntryDraft(text));
  if (!slip || text === null) return { kind: "none" };
  let profiles;
  try {
    profiles = await fetchCatalogProfiles();
  } catch (error) {
    return { kind: "failed", error };
  }
  const heldKey = orderServerDraftIdKey(orgId);
  const session = new OrderDraftSession(
    { createDraft, saveDraft: (id, body) => saveDraft(orgId, id, body), editOrder: (id, body) => editOrder(orgId, id, body) },
    () => ({ orgId, party: slip.party, lines: slip.lines, profiles, editing: null }),
    readLocal(heldKey),
    (id) => writeLocal(heldKey, id),
  );
  const outcome = await session.save();
  // Marked sent only when the slip on the device is still the one sent: an
  // edit typed meanwhile stays waiting for its own save.
  if (outcome.kind === "saved" && (await readOrderEntry(key)) === text) {
    await writeOrderEntry(key, JSON.stringify({ ...(JSON.parse(text) as Record<string, unknown>), unsaved: false }));
  }
  return outcome;
}

/**
 * Resolves once no send of the organisation's slip is under way, with what
 * the send that was running came to (null when none ran). The order dialog,
 * which holds the slip in memory (its copy on the device may still be one
 * write behind), sends its own after this, so the two never race, and takes
 * the version that send left, so its own save is not refused as stale.
 */
export function unsentDraftSettled(orgId: string): Promise<UnsentDraftOutcome | null> {
  const running = flights.get(orgId);
  return running ?? Promise.resolve(null);
}

/** Sends the organisation's unsent office slip, if the device holds one; "none" when there is nothing to send. */
export function sendUnsentOrderDraft(orgId: string): Promise<UnsentDraftOutcome> {
  const running = flights.get(orgId);
  if (running) return running;
  const flight = sendOnce(orgId).finally(() => flights.delete(orgId));
  flights.set(orgId, flight);
  return flight;
}

/**
 * What a page does with the organisation's slip as its connection facts
 * change: send it while the server is in reach (the send reads it, which
 * also lets the frame count a waiting edit), else read it once for that
 * count. A page that has read it already does not read it again: only a
 * send (the server back in reach) has a reason to.
 */
export function unsentDraftStep(facts: { orgId: string | null; online: boolean; serverReachable: boolean; readFor: string | null }): "send" | "read" | "none" {
  if (!facts.orgId) return "none";
  if (facts.online && facts.serverReachable) return "send";
  return facts.readFor === facts.orgId ? "none" : "read";
}
