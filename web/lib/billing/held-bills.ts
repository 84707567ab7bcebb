// Held bills: a bill parked on the server to serve the next customer, brought
// back later into the cart. The list shows a new hold at once (numbered after
// the highest) and the server's record replaces it; a hold the server refused
// leaves the list as it was. Each hold past its expiry is announced once.
import { type CartLine, type NewCartLine, addCartLines, normalizeCartLines } from "@/lib/billing/cart";
import { amountOf, textOf } from "@/lib/billing/loose-records";
import { recordOf } from "@/lib/money/loose-numbers";
import type { ManualDiscountMode } from "@/lib/money/sale-pricing";

export const HELD_BILLS_PATH = "/api/v1/shop/held-bills";
/** The list is read again this often, so holds made at another till show up. */
export const HELD_BILLS_REFRESH_MS = 60_000;

export const HELD_BILL_TEXTS = {
  hold: "Hold",
  heldBills: "Held bills",
  resume: "Resume",
  cancel: "Cancel",
  nothingToHold: "Nothing on the bill to hold",
  holdFailed: "Failed to hold bill",
  holdNeedsServer: "Holding a bill needs the server, which cannot be reached right now. Save the bill instead, or hold it once the server is back.",
  resumeFailed: "Failed to resume held bill",
  cancelFailed: "Failed to cancel held bill",
  held: (holdNumber: number) => `Hold #${holdNumber}`,
  heldDetail: "Resume it from Held bills on this page when ready.",
  resumeConfirm: "This will add the held items to your current bill. Continue?",
  reminderTitle: (holdNumber: number) => `Hold #${holdNumber} reminder`,
  reminderBody: "This hold is still saved — resume or discard when you are ready.",
  itemFallback: "Item",
  moreLines: (count: number) => `+${count} more`,
} as const;

/** The bill's pricing choices that travel with a hold. */
export interface HeldBillPricing {
  discountMode: ManualDiscountMode;
  discountRupees: number;
  discountPercent: number;
  taxRatePercent: number;
  taxIncluded: boolean;
  selectedOfferId: string | null;
  offerSelectionSettled: boolean;
}

/** What the editor hands over to hold: the body of the POST. */
export interface HoldRequest {
  customerName: string;
  customerPhone: string;
  customerGstin: string;
  salesBoyName: string;
  customerId: string | null;
  cartJson: CartLine[];
  pricingJson: HeldBillPricing;
}

/** A hold as the server keeps it: what was handed over, numbered, with its times. */
export interface HeldBill extends HoldRequest {
  id: string;
  holdNumber: number;
  createdAt: string;
  expiresAt: string;
  /** Shown before the server has answered; it cannot be resumed or cancelled yet. */
  pending?: boolean;
}

/** A JSON column may come back as text or as the value itself. */
function jsonValue(value: unknown): unknown {
  if (typeof value !== "string") return value;
  try {
    return JSON.parse(value) as unknown;
  } catch {
    return null;
  }
}

export function parseHeldBillPricing(value: unknown): HeldBillPricing {
  const record = recordOf(jsonValue(value)) ?? {};
  return {
    discountMode: record.discountMode === "percent" ? "percent" : "rupees",
    discountRupees: amountOf(record.discountRupees),
    discountPercent: amountOf(record.discountPercent),
    taxRatePercent: amountOf(record.taxRatePercent),
    taxIncluded: record.taxIncluded === true,
    selectedOfferId: textOf(record.selectedOfferId) || null,
    offerSelectionSettled: record.offerSelectionSettled === true,
  };
}

export function parseHeldBill(value: unknown): HeldBill | null {
  const record = recordOf(value);
  const id = textOf(record?.id);
  const holdNumber = typeof record?.holdNumber === "number" ? record.holdNumber : Number.NaN;
  if (!record || !id || !Number.isInteger(holdNumber)) return null;
  const lines = jsonValue(record.cartJson);
  return {
    id,
    holdNumber,
    customerName: textOf(record.customerName),
    customerPhone: textOf(record.customerPhone),
    customerGstin: textOf(record.customerGstin),
    salesBoyName: textOf(record.salesBoyName),
    customerId: textOf(record.customerId) || null,
    cartJson: normalizeCartLines(Array.isArray(lines) ? lines : []) as unknown as CartLine[],
    pricingJson: parseHeldBillPricing(record.pricingJson),
    createdAt: textOf(record.createdAt),
    expiresAt: textOf(record.expiresAt),
  };
}

/** The holds of an answer (a list, or `{ items }` / `{ heldBills }`), newest number first. */
export function parseHeldBills(answer: unknown): HeldBill[] {
  const record = recordOf(answer);
  const raw = Array.isArray(answer) ? answer : Array.isArray(record?.items) ? record.items : Array.isArray(record?.heldBills) ? record.heldBills : [];
  return sortHolds(raw.map(parseHeldBill).filter((hold): hold is HeldBill => hold !== null));
}

export function sortHolds(list: readonly HeldBill[]): HeldBill[] {
  return [...list].sort((left, right) => right.holdNumber - left.holdNumber);
}

export function nextHoldNumber(list: readonly HeldBill[]): number {
  return list.reduce((highest, hold) => Math.max(highest, hold.holdNumber), 0) + 1;
}

/** The hold as the list shows it before the server answers. */
export function provisionalHold(request: HoldRequest, list: readonly HeldBill[], now: number, maxMinutes: number, id: string): HeldBill {
  return {
    ...request,
    id,
    holdNumber: nextHoldNumber(list),
    createdAt: new Date(now).toISOString(),
    expiresAt: new Date(now + maxMinutes * 60_000).toISOString(),
    pending: true,
  };
}

// C0 and C1 controls, and the line and paragraph separators a pasted name can carry.
const CONTROL_CHARACTERS = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g;
export const PREVIEW_NAME_MAX = 56;

export function previewName(name: string): string {
  const cleaned = name.replace(CONTROL_CHARACTERS, "").trim();
  if (cleaned === "") return HELD_BILL_TEXTS.itemFallback;
  const characters = [...cleaned];
  return characters.length > PREVIEW_NAME_MAX ? `${characters.slice(0, PREVIEW_NAME_MAX).join("")}…` : cleaned;
}

/** The names a hold's card shows: up to 3 lines, only 1 when several holds share the list. */
export function heldBillPreviews(hold: HeldBill, holdCount: number): string[] {
  const shown = holdCount > 1 ? 1 : 3;
  return hold.cartJson.slice(0, shown).map((line) => previewName(line.name));
}

/** Holds past their expiry that have not been announced yet (announced ones are remembered by the caller). */
export function dueReminders(list: readonly HeldBill[], now: number, announced: ReadonlySet<string>): HeldBill[] {
  return list.filter((hold) => {
    if (hold.pending || announced.has(hold.id)) return false;
    const expiresAt = Date.parse(hold.expiresAt);
    return Number.isFinite(expiresAt) && expiresAt <= now;
  });
}

// A longer timer delay overflows and fires at once; a later expiry is simply checked again then.
const LONGEST_TIMER_MS = 2_147_483_647;

/** Milliseconds until the next hold still to expire (at most the longest timer), or null when none will. */
export function nextExpiryDelay(list: readonly HeldBill[], now: number): number | null {
  let soonest: number | null = null;
  for (const hold of list) {
    const expiresAt = Date.parse(hold.expiresAt);
    if (!Number.isFinite(expiresAt) || expiresAt <= now) continue;
    soonest = soonest === null ? expiresAt - now : Math.min(soonest, expiresAt - now);
  }
  return soonest === null ? null : Math.min(soonest, LONGEST_TIMER_MS);
}

export interface HoldDeps {
  /** The list as it is now (read again after the server answers). */
  list: () => readonly HeldBill[];
  setList: (list: HeldBill[]) => void;
  post: (body: HoldRequest) => Promise<unknown>;
  /** The customer fields' check; its message refuses the hold. */
  validateCustomer: () => string | null;
  now: number;
  maxMinutes: number;
  provisionalId: string;
  /** Whether a failed post failed for want of the server (holds live there only). */
  serverAway?: (error: unknown) => boolean;
}

export type HoldResult = { ok: true; hold: HeldBill } | { ok: false; error: string };

/**
 * Holds the bill: the new hold shows at once, is replaced by the server's
 * record, or is taken out again when the server refuses it (holds that
 * arrived meanwhile stay).
 */
export async function placeHold(request: HoldRequest, deps: HoldDeps): Promise<HoldResult> {
  if (request.cartJson.length === 0) return { ok: false, error: HELD_BILL_TEXTS.nothingToHold };
  const refusal = deps.validateCustomer();
  if (refusal) return { ok: false, error: refusal };
  const provisional = provisionalHold(request, deps.list(), deps.now, deps.maxMinutes, deps.provisionalId);
  deps.setList(sortHolds([provisional, ...deps.list()]));
  const without = () => deps.list().filter((hold) => hold.id !== provisional.id);
  let saved: HeldBill | null;
  try {
    const answer = await deps.post(request);
    saved = parseHeldBill(recordOf(answer)?.heldBill ?? answer);
  } catch (error) {
    deps.setList(without());
    return { ok: false, error: deps.serverAway?.(error) ? HELD_BILL_TEXTS.holdNeedsServer : HELD_BILL_TEXTS.holdFailed };
  }
  if (!saved) {
    // Saved, but the answer cannot be shown; the next read of the list brings it.
    deps.setList(without());
    return { ok: true, hold: { ...provisional, pending: false } };
  }
  const hold = saved;
  deps.setList(sortHolds([hold, ...without().filter((other) => other.id !== hold.id)]));
  return { ok: true, hold };
}

/** The cart after a resume: the hold's lines added by the cart's merge rule, in their order. */
export function resumedCart(cart: readonly CartLine[], hold: HeldBill): CartLine[] {
  // A line keeps its id (the bill comes back as it went in) unless the cart already uses it.
  const taken = new Set(cart.map((line) => line.id));
  const lines: NewCartLine[] = hold.cartJson.map((line) => (taken.has(line.id) ? { ...line, id: undefined } : { ...line }));
  return addCartLines(cart, lines);
}

/** Whether a resume must ask before merging into the bill being made. */
export function resumeNeedsConfirm(cart: readonly CartLine[]): boolean {
  return cart.length > 0;
}

export function resumeBody(hold: HeldBill): { action: "resume"; heldBillId: string } {
  return { action: "resume", heldBillId: hold.id };
}

export function cancelBody(hold: HeldBill): { action: "cancel"; heldBillId: string } {
  return { action: "cancel", heldBillId: hold.id };
}

// ---------------------------------------------------------------------------
// While the server is away

/**
 * Holds live on the server; this device keeps the list it last read, so a
 * parked customer is still served while the server is away: the card shows
 * that copy, and a hold resumed from it is remembered until the server has
 * been told, once, and is not offered again meanwhile.
 */
export function heldBillsCopyKey(orgId: string, branchId: string): string {
  return `vantrel.shop.heldBills.v1.${orgId}.${branchId}`;
}

export function resumesAwaitingServerKey(orgId: string, branchId: string): string {
  return `vantrel.shop.heldBillResumes.v1.${orgId}.${branchId}`;
}

/** The stored copy of the list; a damaged copy reads as none. */
export function readHeldBillsCopy(text: string | null): HeldBill[] {
  return parseHeldBills(jsonValue(text));
}

/** The ids of holds resumed here that the server has not been told of. */
export function readAwaitingResumes(text: string | null): string[] {
  const value = jsonValue(text);
  return Array.isArray(value) ? [...new Set(value.filter((id): id is string => typeof id === "string" && id !== ""))] : [];
}

/** The holds to offer: none resumed here, whatever the list says. */
export function offeredHolds(list: readonly HeldBill[], awaiting: readonly string[]): HeldBill[] {
  const resumed = new Set(awaiting);
  return list.filter((hold) => !resumed.has(hold.id));
}

/** What telling the server of awaiting resumes needs. */
export interface AwaitingResumeDeps {
  /** The ids still to tell, as stored now. */
  awaiting(): string[];
  forget(id: string): void;
  /** The server's list of holds (a read: it throws when the server is away). */
  serverList(): Promise<readonly HeldBill[]>;
  /** Tells the server of one resume. */
  tellResume(id: string): Promise<unknown>;
  serverAway(error: unknown): boolean;
}

/**
 * Tells the server of the resumes made while it was away, each once. A hold
 * the server no longer lists (resumed by an earlier telling whose answer was
 * lost with its page, expired or cancelled meanwhile) has nothing left to
 * tell. Stops at the first sign that the server is away; the rest waits.
 * Answers how many resumes the server was told of.
 */
export async function tellAwaitingResumes(deps: AwaitingResumeDeps): Promise<number> {
  if (deps.awaiting().length === 0) return 0;
  let listed: ReadonlySet<string>;
  try {
    listed = new Set((await deps.serverList()).map((hold) => hold.id));
  } catch {
    return 0;
  }
  let told = 0;
  for (const id of deps.awaiting()) {
    if (listed.has(id)) {
      try {
        await deps.tellResume(id);
        told += 1;
      } catch (error) {
        if (deps.serverAway(error)) return told;
        // Refused (gone or expired meanwhile): nothing is left to tell.
      }
    }
    deps.forget(id);
  }
  return told;
}

const resumeTellings = new Map<string, Promise<number>>();

/**
 * `tellAwaitingResumes` for the list stored under `key`, one at a time: a call
 * while one runs joins it, so two reads of the list that end together (a
 * page's first read and the refetch when the server answers again) tell the
 * server once.
 */
export function tellAwaitingResumesOnce(key: string, deps: AwaitingResumeDeps): Promise<number> {
  const running = resumeTellings.get(key);
  if (running) return running;
  const telling = tellAwaitingResumes(deps).finally(() => resumeTellings.delete(key));
  resumeTellings.set(key, telling);
  return telling;
}
