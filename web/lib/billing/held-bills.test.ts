import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CartLine } from "./cart";
import {
  HELD_BILL_TEXTS,
  type HeldBill,
  type HoldRequest,
  dueReminders,
  heldBillPreviews,
  nextExpiryDelay,
  parseHeldBill,
  placeHold,
  resumedCart,
  tellAwaitingResumesOnce,
} from "./held-bills";

const pricing = {
  discountMode: "rupees" as const,
  discountRupees: 20,
  discountPercent: 0,
  taxRatePercent: 18,
  taxIncluded: true,
  selectedOfferId: "offer-1",
  offerSelectionSettled: true,
};

function hold(holdNumber: number, cart: Partial<CartLine>[] = [{ name: "Shirt" }], extra: Partial<HeldBill> = {}): HeldBill {
  return {
    id: `hold-${holdNumber}`,
    holdNumber,
    customerName: "",
    customerPhone: "",
    customerGstin: "",
    salesBoyName: "",
    customerId: null,
    cartJson: cart.map((line, index) => ({ id: `l${index}`, qty: 1, priceRupees: 10, name: "", ...line })),
    pricingJson: pricing,
    createdAt: "2026-03-01T09:00:00.000Z",
    expiresAt: "2026-03-01T09:30:00.000Z",
    ...extra,
  };
}

const request: HoldRequest = {
  customerName: "Ravi",
  customerPhone: "9876543210",
  customerGstin: "",
  salesBoyName: "Suresh",
  customerId: "c-1",
  cartJson: [{ id: "l1", name: "Cap", qty: 2, priceRupees: 199, inventoryItemId: "i2", exchangeSource: undefined }],
  pricingJson: pricing,
};

describe("hold card previews", () => {
  const long = "A".repeat(60);
  it.each([
    { name: "three lines of a single hold", cart: ["Shirt", "Cap", "Belt", "Socks"], holds: 1, shown: ["Shirt", "Cap", "Belt"] },
    { name: "one line when several holds", cart: ["Shirt", "Cap"], holds: 2, shown: ["Shirt"] },
    { name: "control characters removed", cart: ["Sh\u0000ir\u001bt\n", "\u0085Cap\u2028"], holds: 1, shown: ["Shirt", "Cap"] },
    { name: "56 characters and an ellipsis", cart: [long, "B".repeat(56)], holds: 1, shown: [`${"A".repeat(56)}…`, "B".repeat(56)] },
    { name: "Item for a name of nothing but controls", cart: ["\u0007\u0008"], holds: 1, shown: ["Item"] },
  ])("$name", ({ cart, holds, shown }) => {
    expect(heldBillPreviews(hold(1, cart.map((name) => ({ name }))), holds)).toEqual(shown);
  });
});

describe("holding a bill", () => {
  beforeEach(() => vi.useFakeTimers({ now: Date.parse("2026-03-01T10:00:00Z") }));
  afterEach(() => vi.useRealTimers());

  function harness(post: (body: HoldRequest) => Promise<unknown>, validateCustomer: () => string | null = () => null) {
    let list: HeldBill[] = [hold(3), hold(7)];
    const seen: HeldBill[][] = [];
    const result = placeHold(request, {
      list: () => list,
      setList: (next) => {
        list = next;
        seen.push(next);
      },
      post,
      validateCustomer,
      now: Date.now(),
      maxMinutes: 45,
      provisionalId: "pending-1",
    });
    return { result, list: () => list, seen };
  }

  const later = <T>(ms: number, value: () => T) => new Promise<T>((resolve, reject) => setTimeout(() => {
    try {
      resolve(value());
    } catch (error) {
      reject(error);
    }
  }, ms));

  it("shows the hold at once, numbered after the highest, then the server's record", async () => {
    const server = { ...request, id: "srv-8", holdNumber: 8, createdAt: "2026-03-01T10:00:01.000Z", expiresAt: "2026-03-01T10:45:01.000Z" };
    const run = harness(() => later(500, () => ({ heldBill: server })));
    expect(run.list().map((entry) => [entry.id, entry.holdNumber, entry.pending === true])).toEqual([
      ["pending-1", 8, true],
      ["hold-7", 7, false],
      ["hold-3", 3, false],
    ]);
    expect(run.list()[0]?.expiresAt).toBe("2026-03-01T10:45:00.000Z");
    await vi.advanceTimersByTimeAsync(500);
    await expect(run.result).resolves.toMatchObject({ ok: true, hold: { id: "srv-8", holdNumber: 8 } });
    expect(run.list().map((entry) => entry.id)).toEqual(["srv-8", "hold-7", "hold-3"]);
    // The held bill comes back from the server's record as it went in.
    expect(run.list()[0]).toEqual(parseHeldBill(server));
    expect(run.list()[0]?.cartJson).toEqual(normalizedCart());
  });

  it("takes the hold out again when the server refuses it", async () => {
    const run = harness(() => later(500, () => Promise.reject(new Error("boom"))));
    expect(run.list()).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(500);
    await expect(run.result).resolves.toEqual({ ok: false, error: HELD_BILL_TEXTS.holdFailed });
    expect(run.list().map((entry) => entry.id)).toEqual(["hold-7", "hold-3"]);
  });

  it("refuses an empty bill or bad customer fields before anything shows", async () => {
    const post = vi.fn(async () => ({}));
    const refused = harness(post, () => "Enter customer name");
    await expect(refused.result).resolves.toEqual({ ok: false, error: "Enter customer name" });
    expect(refused.seen).toEqual([]);
    const empty = placeHold({ ...request, cartJson: [] }, { list: () => [], setList: vi.fn(), post, validateCustomer: () => null, now: 0, maxMinutes: 30, provisionalId: "p" });
    await expect(empty).resolves.toEqual({ ok: false, error: HELD_BILL_TEXTS.nothingToHold });
    expect(post).not.toHaveBeenCalled();
  });
});

function normalizedCart() {
  return request.cartJson.map(({ exchangeSource: _unused, ...line }) => line);
}

describe("reminders and resuming", () => {
  it("announces each expired hold once", () => {
    const list = [hold(1, undefined, { expiresAt: "2026-03-01T09:59:00.000Z" }), hold(2, undefined, { expiresAt: "2026-03-01T10:05:00.000Z" })];
    const announced = new Set<string>();
    const at = (time: string) => {
      const due = dueReminders(list, Date.parse(time), announced);
      due.forEach((entry) => announced.add(entry.id));
      return due.map((entry) => entry.holdNumber);
    };
    expect(at("2026-03-01T10:00:00Z")).toEqual([1]);
    expect(at("2026-03-01T10:01:00Z")).toEqual([]);
    expect(at("2026-03-01T10:06:00Z")).toEqual([2]);
    expect(at("2026-03-01T11:00:00Z")).toEqual([]);
  });

  it("waits for the next expiry no longer than a timer can, so a far-off hold never spins the reminder check", () => {
    const now = Date.parse("2026-03-01T10:00:00Z");
    const list = [hold(1, undefined, { expiresAt: "2026-03-01T09:00:00Z" }), hold(2, undefined, { expiresAt: "2026-03-01T10:05:00Z" })];
    expect(nextExpiryDelay(list, now)).toBe(5 * 60_000);
    const farOff = nextExpiryDelay([hold(3, undefined, { expiresAt: "2026-06-01T10:00:00Z" })], now);
    expect(farOff).toBeGreaterThan(0);
    expect(farOff).toBeLessThanOrEqual(2_147_483_647);
  });

  it("merges a hold into a non-empty cart by the cart's rule, keeping its lines as they were", () => {
    const cart: CartLine[] = [
      { id: "a", name: "Shirt", qty: 1, priceRupees: 500, inventoryItemId: "i1" },
      { id: "x", name: "Old", qty: 1, priceRupees: 100, lineRole: "EXCHANGE_IN" },
    ];
    const held = hold(4, [
      { id: "h1", name: "Shirt", qty: 2, priceRupees: 500, inventoryItemId: "i1" },
      { id: "h2", name: "Shirt", qty: 1, priceRupees: 450, inventoryItemId: "i1" },
      { id: "a", name: "Belt", qty: 1.5, priceRupees: 300 },
    ]);
    const result = resumedCart(cart, held);
    expect(result.map((line) => [line.name, line.qty, line.priceRupees])).toEqual([
      ["Shirt", 3, 500],
      ["Shirt", 1, 450],
      ["Belt", 1.5, 300],
      ["Old", 1, 100],
    ]);
    expect(result[1]?.id).toBe("h2");
    // An id the cart already uses is replaced rather than duplicated.
    expect(new Set(result.map((line) => line.id)).size).toBe(4);
  });
});

describe("telling the server of resumes made while it was away", () => {
  const AWAY = new TypeError("Failed to fetch");

  function server(options: { listed: string[]; refuse?: string[]; awayAt?: string }) {
    let awaiting = ["hold-1", "hold-2", "hold-3"];
    const told: string[] = [];
    const deps = {
      awaiting: () => [...awaiting],
      forget: (id: string) => void (awaiting = awaiting.filter((other) => other !== id)),
      serverList: async () => options.listed.map((id, index) => hold(index + 1, [{ name: "Shirt" }], { id })),
      tellResume: async (id: string) => {
        await new Promise((resolve) => setTimeout(resolve, 10));
        if (id === options.awayAt) throw AWAY;
        told.push(id);
        if (options.refuse?.includes(id)) throw new Error("Hold not found");
        return {};
      },
      serverAway: (error: unknown) => error === AWAY,
    };
    return { deps, told, awaiting: () => awaiting };
  }

  it.each([
    { case: "every listed hold is told once", listed: ["hold-1", "hold-2", "hold-3"], told: ["hold-1", "hold-2", "hold-3"], left: [] },
    { case: "a hold the server no longer lists is not told", listed: ["hold-2"], told: ["hold-2"], left: [] },
    { case: "a refusal is not told again", listed: ["hold-1", "hold-2", "hold-3"], refuse: ["hold-1"], told: ["hold-1", "hold-2", "hold-3"], left: [] },
    { case: "the server going away keeps the rest", listed: ["hold-1", "hold-2", "hold-3"], awayAt: "hold-2", told: ["hold-1"], left: ["hold-2", "hold-3"] },
  ])("$case", async ({ listed, refuse, awayAt, told, left }) => {
    const world = server({ listed, refuse, awayAt });
    await tellAwaitingResumesOnce("key", world.deps);
    expect(world.told).toEqual(told);
    expect(world.awaiting()).toEqual(left);
  });

  it("two tellings that start together tell the server once", async () => {
    const world = server({ listed: ["hold-1", "hold-2", "hold-3"] });
    const [first, second] = await Promise.all([tellAwaitingResumesOnce("key", world.deps), tellAwaitingResumesOnce("key", world.deps)]);
    expect([first, second]).toEqual([3, 3]);
    expect(world.told).toEqual(["hold-1", "hold-2", "hold-3"]);
    await tellAwaitingResumesOnce("key", world.deps);
    expect(world.told).toHaveLength(3);
  });

  it("asks nothing when nothing waits, and nothing more when the server's list cannot be read", async () => {
    const world = server({ listed: [] });
    const list = vi.fn(async () => {
      throw AWAY;
    });
    expect(await tellAwaitingResumesOnce("key", { ...world.deps, serverList: list })).toBe(0);
    expect(world.awaiting()).toHaveLength(3);
    const none = vi.fn(world.deps.serverList);
    await tellAwaitingResumesOnce("key", { ...world.deps, awaiting: () => [], serverList: none });
    expect(none).not.toHaveBeenCalled();
  });
});
