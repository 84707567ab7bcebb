// @vitest-environment jsdom
// The held-bills hook with fake timers: a hold reminds once when its expiry
// passes (not again on the next reads of the list), and a cancelled hold
// leaves the list at once and comes back when the server refuses.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { HeldBill } from "@/lib/billing/held-bills";

import { type HeldBillsApi, useHeldBills } from "./use-held-bills";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
}));

const NOW = Date.parse("2026-03-01T10:00:00Z");

function record(holdNumber: number, expiresInMs: number) {
  return {
    id: `hold-${holdNumber}`,
    holdNumber,
    customerName: "",
    cartJson: [{ id: "l1", name: "Shirt", qty: 1, priceRupees: 500 }],
    pricingJson: {},
    createdAt: new Date(NOW).toISOString(),
    expiresAt: new Date(NOW + expiresInMs).toISOString(),
  };
}

let root: Root;
let container: HTMLDivElement;
let api: HeldBillsApi;
let reminders: number[];

function Harness() {
  api = useHeldBills({ orgId: "org-1", branchId: "branch-1", enabled: true, maxMinutes: 30, onReminder: (hold: HeldBill) => reminders.push(hold.holdNumber) });
  return null;
}

beforeEach(async () => {
  vi.useFakeTimers({ now: NOW });
  window.localStorage.clear();
  reminders = [];
  apiFetch.mockReset();
  container = document.createElement("div");
  root = createRoot(container);
});
afterEach(async () => {
  await act(async () => root.unmount());
  vi.useRealTimers();
});

/** The cache tells its observers on a later tick. */
async function settle() {
  for (let tick = 0; tick < 3; tick += 1) await act(async () => vi.advanceTimersByTimeAsync(1));
}

async function mount() {
  await act(async () => root.render(<QueryClientProvider client={new QueryClient()}><Harness /></QueryClientProvider>));
  await act(async () => vi.advanceTimersByTimeAsync(0));
}

describe("held bills hook", () => {
  it("reminds once per hold when its expiry has passed", async () => {
    apiFetch.mockImplementation(async () => ({ items: [record(1, -60_000), record(2, 90_000), record(3, 30 * 60_000)] }));
    await mount();
    expect(reminders).toEqual([1]);
    await act(async () => vi.advanceTimersByTimeAsync(90_000));
    expect(reminders).toEqual([1, 2]);
    // Several reads of the list later, nothing is announced twice.
    await act(async () => vi.advanceTimersByTimeAsync(5 * 60_000));
    expect(apiFetch.mock.calls.length).toBeGreaterThanOrEqual(6);
    expect(reminders).toEqual([1, 2]);
  });

  it("takes a cancelled hold off at once and lists it again when the server refuses", async () => {
    let refuse = true;
    apiFetch.mockImplementation(async (_path, init) => {
      if (init?.method === "PATCH") {
        await new Promise((resolve) => setTimeout(resolve, 1000));
        if (refuse) throw new Error("down");
        return {};
      }
      return { items: [record(1, 60 * 60_000), record(2, 60 * 60_000)] };
    });
    await mount();
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([2, 1]);
    let outcome: Promise<boolean> = Promise.resolve(true);
    await act(async () => {
      outcome = api.cancel(api.list[0]!);
      // The cache tells its observers on the next tick.
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([1]);
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    await expect(outcome).resolves.toBe(false);
    await settle();
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([2, 1]);

    refuse = false;
    await act(async () => {
      outcome = api.cancel(api.list[0]!);
      await vi.advanceTimersByTimeAsync(1000);
    });
    await expect(outcome).resolves.toBe(true);
    await settle();
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([1]);
    expect(apiFetch).toHaveBeenCalledWith("/api/v1/shop/held-bills", { method: "PATCH", body: JSON.stringify({ action: "cancel", heldBillId: "hold-2" }) });
  });

  it("serves the holds it last read while the server is away, tells the server of a resume once, and holds nothing until it is back", async () => {
    const onServer = new Map([1, 2].map((number) => [`hold-${number}`, record(number, 60 * 60_000)]));
    let away = false;
    const told: unknown[] = [];
    apiFetch.mockImplementation(async (_path, init) => {
      if (away) throw new TypeError("Failed to fetch");
      if (init?.method === "PATCH") {
        told.push(JSON.parse(String(init.body)));
        onServer.delete((JSON.parse(String(init.body)) as { heldBillId: string }).heldBillId);
        return {};
      }
      return { items: [...onServer.values()] };
    });
    await mount();
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([2, 1]);

    // The server goes away; the next page (or a restart) still lists the holds.
    away = true;
    await act(async () => root.unmount());
    root = createRoot(container);
    await mount();
    await settle();
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([2, 1]);

    let resumed: HeldBill | null = null;
    await act(async () => {
      resumed = await api.resume(api.list[0]!);
    });
    expect(resumed).toMatchObject({ id: "hold-2", cartJson: [{ name: "Shirt", qty: 1 }] });
    await settle();
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([1]);
    const refused = await act(async () => api.hold({ cartJson: [{ id: "l9", name: "Cap", qty: 1, priceRupees: 199 }] } as never, () => null));
    expect(refused).toEqual({ ok: false, error: "Holding a bill needs the server, which cannot be reached right now. Save the bill instead, or hold it once the server is back." });

    await act(async () => root.unmount());
    root = createRoot(container);
    await mount();
    await settle();
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([1]);

    // Back: the resume is told once, and the list is the server's again.
    away = false;
    await act(async () => vi.advanceTimersByTimeAsync(60_000));
    await settle();
    await act(async () => vi.advanceTimersByTimeAsync(60_000));
    await settle();
    expect(told).toEqual([{ action: "resume", heldBillId: "hold-2" }]);
    expect(api.list.map((hold) => hold.holdNumber)).toEqual([1]);
  });
});
