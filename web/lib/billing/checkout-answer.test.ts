import { describe, expect, it, vi } from "vitest";

import { checkoutCashTender, createRefreshOnce } from "./checkout-answer";

describe("the saved answer", () => {
  it.each([
    [{ method: "CASH", split: false, dueRupees: 500, receivedRupees: 0, quickCash: true }, { receivedRupees: 500, changeRupees: 0, balanceDueRupees: 0 }],
    [{ method: "CASH", split: false, dueRupees: 499.5, receivedRupees: 2000, quickCash: false }, { receivedRupees: 2000, changeRupees: 1500.5, balanceDueRupees: 0 }],
    [{ method: "CASH", split: true, dueRupees: 500, receivedRupees: 0, quickCash: true }, null],
    [{ method: "UPI", split: false, dueRupees: 500, receivedRupees: 0, quickCash: true }, null],
  ])("prints the cash tender of %o", (input, expected) => {
    expect(checkoutCashTender(input)).toEqual(expected);
  });

  it("sends each refresh once within 400 ms", () => {
    let now = 1000;
    const send = vi.fn();
    const refresh = createRefreshOnce(send, () => now);
    expect(refresh(["invoices", "inventory", "invoices"])).toEqual(["invoices", "inventory"]);
    now += 399;
    expect(refresh(["invoices", "returns"])).toEqual(["returns"]);
    now += 1;
    expect(refresh(["invoices"])).toEqual(["invoices"]);
    expect(send.mock.calls.map(([name]) => name)).toEqual(["invoices", "inventory", "returns", "invoices"]);
  });
});
