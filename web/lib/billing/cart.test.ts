import { describe, expect, it } from "vitest";

import {
  type CartLine,
  addCartLine,
  addExchangeInLines,
  checkCartStock,
  formatItemCount,
  formatStockQty,
  remainingStock,
  stepCartLineQty,
  stockRefusalForOneMore,
} from "./cart";

const shirt = { name: "Shirt", qty: 1, priceRupees: 100, inventoryItemId: "inv-1" };

function cartOf(...lines: Omit<CartLine, "id">[]): CartLine[] {
  return lines.reduce<CartLine[]>((cart, line) => addCartLine(cart, line), []);
}

describe("addCartLine", () => {
  it.each([
    ["same item and price merge", [shirt, shirt], [2]],
    ["another price is another line", [shirt, { ...shirt, priceRupees: 90 }], [1, 1]],
    ["another sales person is another line", [shirt, { ...shirt, staffId: "s-2" }], [1, 1]],
    ["items without an inventory id merge by name and price", [{ name: "Tea", qty: 1, priceRupees: 10 }, { name: "Tea", qty: 2, priceRupees: 10 }], [3]],
    ["a named line never merges into an inventory line", [shirt, { name: "Shirt", qty: 1, priceRupees: 100 }], [1, 1]],
    ["quantities keep 3 decimals", [{ ...shirt, qty: 1.0005 }], [1.001]],
  ])("%s", (_, lines, quantities) => {
    expect(cartOf(...lines).map((line) => line.qty)).toEqual(quantities);
  });

  it("keeps returned items after the sale lines and never merges them", () => {
    let cart = cartOf(shirt);
    cart = addExchangeInLines(cart, [{ ...shirt, priceRupees: 100 }]);
    cart = addCartLine(cart, { ...shirt, inventoryItemId: "inv-2", name: "Cap" });
    cart = addCartLine(cart, shirt);
    expect(cart.map((line) => [line.name, line.qty, line.lineRole ?? "SALE"])).toEqual([
      ["Shirt", 2, "SALE"],
      ["Cap", 1, "SALE"],
      ["Shirt", 1, "EXCHANGE_IN"],
    ]);
    expect(new Set(cart.map((line) => line.id)).size).toBe(3);
  });

  it("counts items", () => {
    expect([0, 1, 2, 2.5].map(formatItemCount)).toEqual(["0 items", "1 item", "2 items", "2.5 items"]);
  });
});

describe("stock", () => {
  const inventory = new Map([
    ["inv-1", { id: "inv-1", quantity: 3 }],
    ["inv-9", { id: "inv-9", quantity: 9999 }],
  ]);
  const threeShirts = cartOf({ ...shirt, qty: 3 });

  it("refuses a fourth scan with nothing left, and raising the line with what the others leave", () => {
    expect(stockRefusalForOneMore({ id: "inv-1", name: "Shirt" }, threeShirts, inventory)).toBe("No stock left for Shirt");
    const lineId = threeShirts[0]?.id ?? "";
    expect(stepCartLineQty(threeShirts, lineId, 1, inventory).error).toBe("Only 3 pcs left for Shirt");
    expect(remainingStock("inv-1", threeShirts, inventory, lineId)).toBe(3);
    expect(remainingStock("inv-1", threeShirts, inventory)).toBe(0);
  });

  it("never runs out of 9999, and knows nothing of unknown items", () => {
    const many = cartOf({ ...shirt, inventoryItemId: "inv-9", qty: 50_000 });
    expect(remainingStock("inv-9", many, inventory)).toBe("infinite");
    expect(checkCartStock(many, inventory)).toBeNull();
    expect(remainingStock("gone", many, inventory)).toBe("unknown");
    expect(formatStockQty(9999)).toBe("∞");
    expect(formatStockQty(2.5, "kg")).toBe("2.5 kg");
  });

  it("checks the summed quantity of an item over its lines", () => {
    const split = cartOf({ ...shirt, qty: 2 }, { ...shirt, qty: 2, staffId: "s-2" });
    expect(checkCartStock(split, inventory)).toBe("Only 3 pcs left for Shirt");
    const gone = cartOf({ ...shirt, inventoryItemId: "gone" });
    expect(checkCartStock(gone, inventory)).toBe("Shirt is no longer in inventory");
    expect(checkCartStock(gone, inventory, true)).toBeNull();
  });

  it("steps quantities to 3 decimals and removes a line at 0", () => {
    const cart = cartOf({ name: "Rice", qty: 1, priceRupees: 60 });
    const id = cart[0]?.id ?? "";
    expect(stepCartLineQty(cart, id, 0.0005, inventory).lines[0]?.qty).toBe(1.001);
    expect(stepCartLineQty(cart, id, -1, inventory).lines).toEqual([]);
  });
});
