import { describe, expect, it } from "vitest";

import { activityActorText, activityDetailLines, orderActivityLabel, type OrderActivityEvent } from "./order-activity";

function event(overrides: Partial<OrderActivityEvent>): OrderActivityEvent {
  return {
    id: "e1",
    eventType: "CARTON_PACKED",
    reason: null,
    payloadJson: null,
    qtyPcs: null,
    actorStaff: null,
    actorUser: null,
    bundle: null,
    carton: null,
    productName: null,
    createdAt: "2025-01-10T05:00:00.000Z",
    ...overrides,
  };
}

describe("activity titles", () => {
  it.each([
    ["by event type", event({ eventType: "CARTON_LOADED" }), "Packaging loaded on truck", "Packaging truck par load"],
    ["the action wins over a known type", event({ eventType: "ORDER_COMPLETED", payloadJson: { action: "sent_to_owner" } }), "Sent to owner", "Owner ko bhej diya"],
    ["a rejected scan without a reason", event({ payloadJson: { action: "scan_rejected" } }), "Wrong scan", "Galat scan"],
    [
      "a rejected scan's reason, translated",
      event({ reason: "Ye carton load ho chuka hai", payloadJson: { action: "scan_rejected" } }),
      "This packaging is already loaded",
      "Ye packaging load ho chuka hai",
    ],
    ["an unknown type", event({ eventType: "TRUCK_LEFT_GATE" }), "truck left gate", "truck left gate"],
  ])("%s", (_name, given, en, hinglish) => {
    expect([orderActivityLabel(given, "en"), orderActivityLabel(given)]).toEqual([en, hinglish]);
  });
});

describe("actor and detail lines", () => {
  it.each([
    [{ actorStaff: { name: "Suresh" }, actorUser: { name: "Asha" } }, "By Suresh (packing staff) · logged in as Asha"],
    [{ actorStaff: { name: "Asha" }, actorUser: { name: "Asha" } }, "By Asha"],
    [{ actorStaff: null, actorUser: { name: "Asha" } }, "By Asha"],
    [{ actorStaff: { name: " " }, actorUser: null }, "By Unknown user"],
  ])("actor of %j", (actors, text) => {
    expect(activityActorText(actors)).toBe(text);
  });

  it.each([
    [
      "a bundle hides the product and scan lines",
      event({
        bundle: { bundleCode: "BN-1", productName: "Brake Pad Set", qtyPcs: 10 },
        carton: { code: "CTN-4" },
        payloadJson: { productName: "Brake Pad Set", code: "8901", orderNumber: " ORD-0001 ", lane: "DAMAGED_GOODS" },
        reason: "Slip short",
      }),
      ["Bundle BN-1 · Brake Pad Set · 10 pcs", "Packaging / CTN: CTN-4", "Order no.: ORD-0001", "Return lane: damaged goods", "Slip short"],
    ],
    [
      "a bill with its balance, repeated product lines once",
      event({
        productName: "Engine Oil",
        payloadJson: { productName: "Engine Oil", qtyMode: "packed", partial: true, remainderOrderNumber: "ORD-0009", truckNumber: "  ", note: 5 },
      }),
      ["Product: Engine Oil", "Bill quantity: packed qty", "Partial bill — balance moved to ORD-0009"],
    ],
    [
      "a partial bill without a number, other quantity modes ignored",
      event({ payloadJson: { qtyMode: "all", partial: true, supplierName: "Gripwell", boardStatus: "READY", packCode: "GP-1", code: "X1" } }),
      ["Generic pack code: GP-1", "Scan code: X1", "Partial bill — balance on new slip", "Supplier: Gripwell", "Board status: READY"],
    ],
  ])("%s", (_name, given, lines) => {
    expect(activityDetailLines(given)).toEqual(lines);
  });
});
