import { describe, expect, it } from "vitest";

import { withPackedPieces, type BoardOrder } from "./pack-board";

function slip(id: string, lines: Array<{ item: string | null; required: number; packed: number }>): BoardOrder {
  return {
    id,
    orderNumber: `WO-${id}`,
    partyName: "Party",
    partyPhone: null,
    shipStateCode: null,
    interStateSupply: null,
    isUrgent: false,
    status: "OPEN",
    requiredQtyPcs: lines.reduce((total, line) => total + line.required, 0),
    packedQtyPcs: lines.reduce((total, line) => total + line.packed, 0),
    loadedQtyPcs: 0,
    shopSaleId: null,
    shopSale: null,
    createdBy: null,
    createdAt: null,
    updatedAt: null,
    truckNumber: null,
    lines: lines.map((line, index) => ({ id: `${id}-l${index}`, inventoryItemId: line.item, productName: `P${index}`, requiredQtyPcs: line.required, packedQtyPcs: line.packed, loadedQtyPcs: 0 })),
    cartons: [],
  };
}

const BOARD = [slip("a", [{ item: "shirt", required: 100, packed: 40 }, { item: "cap", required: 10, packed: 10 }]), slip("b", [{ item: "shirt", required: 50, packed: 0 }])];

describe("following a pack's answer on the board", () => {
  it("moves the scanned product's line and the slip's total on that slip only", () => {
    const next = withPackedPieces(BOARD, "a", "shirt", 20)!;
    expect(next[0]!.lines.map((line) => line.packedQtyPcs)).toEqual([60, 10]);
    expect(next[0]!.packedQtyPcs).toBe(70);
    expect(next[1]).toBe(BOARD[1]);
    expect(withPackedPieces(next, "a", "shirt", -20)).toEqual(BOARD);
  });

  it.each([
    { case: "a line reaching its required pieces (the slip's status may move)", slipId: "a", item: "shirt", delta: 60 },
    { case: "a full line falling back under them", slipId: "a", item: "cap", delta: -5 },
    { case: "a product the slip has no line for", slipId: "a", item: "belt", delta: 5 },
    { case: "a slip not on the board", slipId: "z", item: "shirt", delta: 5 },
    { case: "a scan without a product", slipId: "a", item: null, delta: 5 },
    { case: "a scan without a piece count", slipId: "a", item: "shirt", delta: null },
  ])("cannot follow $case: the board is read again", ({ slipId, item, delta }) => {
    expect(withPackedPieces(BOARD, slipId, item, delta)).toBeNull();
  });
});
