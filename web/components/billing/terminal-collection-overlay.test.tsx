// @vitest-environment jsdom
// The wait for the card machine as a bill editor shows it: the overlay opens
// with the sending hint, follows the machine's hint, closes at once on
// Cancel, and the collected payment then shows with its reference until the
// cashier confirms a reversal when the bill changed.
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useTerminalCollection } from "@/hooks/use-terminal-collection";
import type { TerminalPort, TerminalStatus } from "@/lib/billing/terminal-collection";

import { TerminalCollectedNotice } from "./terminal-collected-notice";
import { TerminalCollectionOverlay } from "./terminal-collection-overlay";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
let statuses: TerminalStatus[];
const port: TerminalPort = {
  request: vi.fn(async () => ({ displayHint: "₹250 sent to Paytm EDC", externalId: "e1", txnDate: "d", merchantTxnId: "m1", provider: "paytm" })),
  status: vi.fn(async () => statuses.shift() ?? { status: "IN_QUEUE" }),
};
const outcomes: string[] = [];

function Bill() {
  const terminal = useTerminalCollection({ ready: true, port });
  const [amountPaise, setAmountPaise] = useState(25_000);
  const save = () =>
    terminal.collectTerminalPayment(amountPaise, "CARD").then(
      (done) => outcomes.push(`saved ${done.terminalPayment.reference}`),
      (error: Error) => outcomes.push(error.message),
    );
  return (
    <>
      <button type="button" onClick={save}>
        Save
      </button>
      <button type="button" onClick={() => setAmountPaise(30_000)}>
        Add item
      </button>
      <TerminalCollectedNotice memory={terminal.memory} amountPaise={amountPaise} method="CARD" onConfirmReversed={terminal.confirmReversed} />
      <TerminalCollectionOverlay phase={terminal.phase} hint={terminal.hint} onCancel={terminal.cancelCollect} />
    </>
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  outcomes.length = 0;
  vi.mocked(port.request).mockClear();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() => root.render(<Bill />));
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

function press(label: string): void {
  const found = [...container.querySelectorAll("button")].find((element) => element.textContent === label);
  if (!found) throw new Error(`no button "${label}"`);
  act(() => found.click());
}

const overlay = () => container.querySelector('[role="dialog"]');

describe("the card machine wait on a bill", () => {
  it("follows the machine's hint and closes at once on Cancel", async () => {
    statuses = [{ status: "IN_QUEUE" }];
    press("Save");
    expect(overlay()?.textContent).toContain("Waiting for card machine…");
    expect(overlay()?.textContent).toContain("Sending amount to card machine…");
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(overlay()?.textContent).toContain("₹250 sent to Paytm EDC — waiting on machine…");

    press("Cancel");
    expect(overlay()).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(outcomes).toEqual(["Payment collection cancelled — check the machine before collecting again"]);
  });

  it("shows the collected payment, and asks for the reversal before a changed bill is collected again", async () => {
    statuses = [{ status: "COMPLETED", paymentMethod: "CARD", reference: "RRN-77" }];
    press("Save");
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(outcomes).toEqual(["saved RRN-77"]);
    expect(overlay()).toBeNull();
    expect(container.textContent).toContain("Paid on card machine: ₹250 by CARD · ref RRN-77");
    expect(container.textContent).not.toContain("I reversed it on the machine");

    press("Add item");
    expect(container.textContent).toContain("The bill changed after this payment.");
    press("Save");
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(port.request).toHaveBeenCalledTimes(1);
    expect(outcomes[1]).toMatch(/^Paid on card machine: ₹250 by CARD · ref RRN-77\. The bill changed/);

    press("I reversed it on the machine");
    expect(container.textContent).not.toContain("Paid on card machine");
  });
});
