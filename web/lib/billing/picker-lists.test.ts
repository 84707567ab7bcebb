import { describe, expect, it } from "vitest";

import { isOutOfStock, nextActiveIndex, sortInventoryOptions, sortVariants, variantOptionLabel } from "./picker-lists";

describe("list keyboard movement", () => {
  const disabled = (set: number[]) => (index: number) => set.includes(index);
  it.each([
    [-1, 4, 1, [], 0],
    [-1, 4, -1, [], 3],
    [3, 4, 1, [], 0],
    [0, 4, -1, [3], 2],
    [0, 4, 1, [1, 2], 3],
    [1, 3, 1, [0, 1, 2], -1],
    [-1, 0, 1, [], -1],
  ] as const)("from %d of %d by %d skipping %j -> %d", (current, count, step, off, expected) => {
    expect(nextActiveIndex(current, count, step, disabled([...off]))).toBe(expected);
  });
});

describe("variant lists", () => {
  const items = [
    { id: "c", productName: "Shirt", size: "M", sellPaise: "50000", quantity: 0 },
    { id: "a", productName: "Shirt", size: "L", sellPaise: null, quantity: 9999 },
    { id: "b", productName: "Cap", size: "S", sellPaise: "50000", quantity: 2 },
    { id: "d", productName: "Belt", sellPaise: "100", quantity: -1 },
  ];

  it("sorts by price with missing prices last, then name or size", () => {
    expect(sortInventoryOptions(items).map((item) => item.id)).toEqual(["d", "b", "c", "a"]);
    expect(sortVariants(items).map((item) => item.id)).toEqual(["d", "c", "b", "a"]);
  });

  it("labels variants and knows which are out of stock", () => {
    expect(variantOptionLabel({ id: "b", productName: "Cap", sellPaise: "50000", quantity: 2 }, "S")).toBe("Cap · S — ₹500 · 2 pcs");
    expect(variantOptionLabel({ id: "a", productName: "Shirt", quantity: 9999 }, "")).toBe("Shirt — ∞");
    expect(items.map(isOutOfStock)).toEqual([true, false, false, true]);
  });
});
