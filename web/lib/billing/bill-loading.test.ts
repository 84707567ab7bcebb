// A saved bill loaded to copy or to change: a copy never sells back what the
// old bill took back, nor its membership fee; an edit keeps every line.
import { describe, expect, it } from "vitest";

import { loadedBillOf } from "./bill-loading";
import { MEMBERSHIP_LINE_ID } from "./line-amounts";

const SAVED = {
  sale: {
    id: "sale-41",
    billNumber: "INV-0041",
    customerName: "Kiran Rao",
    items: [
      { id: "l1", name: "Shirt", qty: 2, priceRupees: 500 },
      { id: MEMBERSHIP_LINE_ID, name: "Silver membership", qty: 1, priceRupees: 499 },
      { id: "l3", name: "Oil 1 L", qty: 1, priceRupees: 180, lineRole: "EXCHANGE_IN", exchangeSource: { saleId: "sale-40", lineKey: "k1", billNumber: "INV-0040" } },
    ],
  },
};

describe("loading a saved bill", () => {
  it.each([
    ["duplicate", ["Shirt"]],
    ["edit", ["Shirt", "Silver membership", "Oil 1 L"]],
  ] as const)("%s takes the lines %j, each with an id of its own", (mode, names) => {
    const bill = loadedBillOf(SAVED, mode);
    expect(bill?.lines.map((line) => line.name)).toEqual(names);
    expect(bill?.lines.some((line) => ["l1", "l3", MEMBERSHIP_LINE_ID].includes(line.id))).toBe(false);
  });
});
