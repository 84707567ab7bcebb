// The card-machine collection over the server's routes: a remembered request
// the server has since lost must not stop the next collection.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";

const client = vi.hoisted(() => ({ requestTerminalPayment: vi.fn(), fetchTerminalPaymentStatus: vi.fn() }));
vi.mock("@/lib/settings/settings-client", () => client);

const { apiTerminalPort } = await import("./use-terminal-collection");
const { TerminalCollector } = await import("@/lib/billing/terminal-collection");

const handle = (n: number) => ({ displayHint: "Tap card", externalId: `ext-${n}`, txnDate: "2026-01-05", merchantTxnId: `M${n}`, provider: "paytm" });

beforeEach(() => {
  vi.useFakeTimers();
  client.requestTerminalPayment.mockReset();
  client.fetchTerminalPaymentStatus.mockReset();
});
afterEach(() => vi.useRealTimers());

describe("collecting through the server's routes", () => {
  it("pushes a fresh request when the earlier one is unknown to the server, and still fails on other errors", async () => {
    const memory = { completed: null, open: { amountPaise: 50_000, method: "CARD" as const, request: handle(1) } };
    client.requestTerminalPayment.mockResolvedValue(handle(2));
    client.fetchTerminalPaymentStatus.mockImplementation(async (request: { externalId: string }) => {
      if (request.externalId === "ext-1") throw new ApiClientError(404, "NOT_FOUND", "Payment request not found");
      return { status: "COMPLETED", paymentMethod: "CARD", reference: "R-2" };
    });
    const collector = new TerminalCollector(apiTerminalPort, memory);
    const collected = collector.collectTerminalPayment(50_000, "CARD", true);
    await vi.advanceTimersByTimeAsync(3_000);
    expect((await collected).terminalPayment.externalId).toBe("ext-2");

    const stuck = new TerminalCollector(apiTerminalPort, memory);
    client.fetchTerminalPaymentStatus.mockRejectedValueOnce(new ApiClientError(503, "UNAVAILABLE", "Server busy"));
    await expect(stuck.collectTerminalPayment(50_000, "CARD", true)).rejects.toThrow("Server busy");
    expect(stuck.getState().memory.open?.request.externalId).toBe("ext-1");
  });
});
