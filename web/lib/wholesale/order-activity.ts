// The activity trail of one slip: each event's title in the floor's two
// languages, and the office page's actor and detail lines.
import { translateWarehouseServerMessage } from "@/lib/warehouse/warehouse-server-messages";
import type { WarehouseLanguage } from "@/lib/vocabulary/warehouse-language";

export interface OrderActivityPayload {
  action?: unknown;
  orderNumber?: unknown;
  truckNumber?: unknown;
  packCode?: unknown;
  code?: unknown;
  qtyMode?: unknown;
  partial?: unknown;
  remainderOrderNumber?: unknown;
  lane?: unknown;
  note?: unknown;
  supplierName?: unknown;
  boardStatus?: unknown;
  productName?: unknown;
}

export interface OrderActivityEvent {
  id: string;
  eventType: string;
  reason: string | null;
  payloadJson: OrderActivityPayload | null;
  qtyPcs: number | null;
  actorStaff: { name: string | null } | null;
  actorUser: { name: string | null } | null;
  bundle: { bundleCode: string; productName: string | null; qtyPcs: number | null } | null;
  carton: { code: string } | null;
  productName: string | null;
  createdAt: string;
}

const ACTIVITY_TITLES: Readonly<Record<string, { en: string; hinglish: string }>> = {
  carton_resumed: { en: "Packaging opened again", hinglish: "Packaging dubara khuli" },
  carton_staff: { en: "Packaging staff changed", hinglish: "Packaging ka staff badla" },
  sent_to_owner: { en: "Sent to owner", hinglish: "Owner ko bhej diya" },
  draft_created: { en: "Draft slip created", hinglish: "Draft slip bani" },
  draft_line_add: { en: "Product line added to draft", hinglish: "Draft mein line add" },
  draft_finalized: { en: "Finalized for godown", hinglish: "Godown ke liye finalize" },
  order_deleted: { en: "Order deleted", hinglish: "Order delete" },
  CARTON_ALLOCATED: { en: "Packaging opened", hinglish: "Packaging khuli" },
  BUNDLE_ADDED_TO_CARTON: { en: "Bundle added to packaging", hinglish: "Bundle packaging mein gaya" },
  BUNDLE_REMOVED_FROM_CARTON: { en: "Bundle removed from packaging", hinglish: "Bundle packaging se hataya" },
  CARTON_PACKED: { en: "Packaging marked full", hinglish: "Packaging full mark" },
  CARTON_HELD: { en: "Packaging on hold", hinglish: "Packaging hold" },
  CARTON_LOADED: { en: "Packaging loaded on truck", hinglish: "Packaging truck par load" },
  CARTON_REMOVED: { en: "Packaging removed", hinglish: "Packaging hataaya" },
  ORDER_COMPLETED: { en: "Slip complete — ready for owner", hinglish: "Slip complete — owner ko ready" },
  BILL_CREATED: { en: "Bill created", hinglish: "Bill ban gayi" },
  ORDER_CREATED: { en: "Order created", hinglish: "Order bana" },
  DRAFT_CREATED: { en: "Draft slip created", hinglish: "Draft slip bani" },
  DRAFT_FINALIZED: { en: "Finalized for godown", hinglish: "Godown ke liye finalize" },
  ORDER_DELETED: { en: "Order deleted", hinglish: "Order delete" },
  TRUCK_NUMBER: { en: "Truck number set", hinglish: "Truck number daala" },
};

const ACTIVITY_TEXTS = {
  wrongScan: { en: "Wrong scan", hinglish: "Galat scan" },
  unknownUser: "Unknown user",
  packingStaff: (staff: string, user: string) => `${staff} (packing staff) · logged in as ${user}`,
  by: (actor: string) => `By ${actor}`,
  pcs: (qty: number) => `${qty} pcs`,
  bundle: (code: string, product: string, qty: string) => `Bundle ${code} · ${product} · ${qty} pcs`,
  product: (name: string) => `Product: ${name}`,
  carton: (code: string) => `Packaging / CTN: ${code}`,
  orderNumber: (value: string) => `Order no.: ${value}`,
  truck: (value: string) => `Truck: ${value}`,
  packCode: (value: string) => `Generic pack code: ${value}`,
  scanCode: (value: string) => `Scan code: ${value}`,
  billQty: (mode: string) => `Bill quantity: ${mode} qty`,
  partialTo: (number: string) => `Partial bill — balance moved to ${number}`,
  partialNew: "Partial bill — balance on new slip",
  lane: (value: string) => `Return lane: ${value}`,
  note: (value: string) => `Note: ${value}`,
  supplier: (value: string) => `Supplier: ${value}`,
  boardStatus: (value: string) => `Board status: ${value}`,
} as const;

function hasKey(key: string): boolean {
  return Object.hasOwn(ACTIVITY_TITLES, key);
}

/** A payload text trimmed, or null when it is not a string or is blank. */
function payloadText(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  return trimmed === "" ? null : trimmed;
}

function spaced(text: string): string {
  return text.replace(/_/g, " ");
}

/** The event's title: a rejected scan's reason, else the action, else the event type. */
export function orderActivityLabel(
  event: Pick<OrderActivityEvent, "eventType" | "reason" | "payloadJson">,
  language: WarehouseLanguage = "hinglish",
): string {
  const action = payloadText(event.payloadJson?.action);
  if (action === "scan_rejected") {
    const reason = event.reason?.trim() ?? "";
    return reason === "" ? ACTIVITY_TEXTS.wrongScan[language] : translateWarehouseServerMessage(language, reason);
  }
  if (action !== null && hasKey(action)) return ACTIVITY_TITLES[action]![language];
  if (hasKey(event.eventType)) return ACTIVITY_TITLES[event.eventType]![language];
  return spaced(event.eventType.toLowerCase());
}

/** The small-capitals event type of the office page. */
export function activityTypeCaption(eventType: string): string {
  return spaced(eventType);
}

export function activityQtyText(event: Pick<OrderActivityEvent, "qtyPcs">): string | null {
  return typeof event.qtyPcs === "number" ? ACTIVITY_TEXTS.pcs(event.qtyPcs) : null;
}

export function activityActorText(event: Pick<OrderActivityEvent, "actorStaff" | "actorUser">): string {
  const staff = event.actorStaff?.name?.trim() ?? "";
  const user = event.actorUser?.name?.trim() ?? "";
  let actor: string;
  if (staff !== "" && user !== "" && staff !== user) actor = ACTIVITY_TEXTS.packingStaff(staff, user);
  else actor = staff || user || ACTIVITY_TEXTS.unknownUser;
  return ACTIVITY_TEXTS.by(actor);
}

/** The office page's detail lines, in their order, without blanks or repeats. */
export function activityDetailLines(event: OrderActivityEvent): string[] {
  const payload = event.payloadJson ?? {};
  const lines: (string | null)[] = [];
  const bundle = event.bundle;
  const productName = payloadText(event.productName);
  if (bundle) {
    lines.push(
      ACTIVITY_TEXTS.bundle(
        bundle.bundleCode,
        bundle.productName ?? productName ?? "",
        bundle.qtyPcs === null ? "" : String(bundle.qtyPcs),
      ),
    );
  } else if (productName) {
    lines.push(ACTIVITY_TEXTS.product(productName));
  }
  const cartonCode = payloadText(event.carton?.code);
  if (cartonCode) lines.push(ACTIVITY_TEXTS.carton(cartonCode));
  const payloadProduct = payloadText(payload.productName);
  if (!bundle && payloadProduct) lines.push(ACTIVITY_TEXTS.product(payloadProduct));
  const orderNumber = payloadText(payload.orderNumber);
  if (orderNumber) lines.push(ACTIVITY_TEXTS.orderNumber(orderNumber));
  const truck = payloadText(payload.truckNumber);
  if (truck) lines.push(ACTIVITY_TEXTS.truck(truck));
  const packCode = payloadText(payload.packCode);
  if (packCode) lines.push(ACTIVITY_TEXTS.packCode(packCode));
  const code = payloadText(payload.code);
  if (!bundle && code) lines.push(ACTIVITY_TEXTS.scanCode(code));
  const qtyMode = payloadText(payload.qtyMode);
  if (qtyMode === "loaded" || qtyMode === "packed") lines.push(ACTIVITY_TEXTS.billQty(qtyMode));
  if (payload.partial === true) {
    const remainder = payloadText(payload.remainderOrderNumber);
    lines.push(remainder ? ACTIVITY_TEXTS.partialTo(remainder) : ACTIVITY_TEXTS.partialNew);
  }
  const lane = payloadText(payload.lane);
  if (lane) lines.push(ACTIVITY_TEXTS.lane(spaced(lane.toLowerCase())));
  const note = payloadText(payload.note);
  if (note) lines.push(ACTIVITY_TEXTS.note(note));
  const supplier = payloadText(payload.supplierName);
  if (supplier) lines.push(ACTIVITY_TEXTS.supplier(supplier));
  const boardStatus = payloadText(payload.boardStatus);
  if (boardStatus) lines.push(ACTIVITY_TEXTS.boardStatus(boardStatus));
  lines.push(payloadText(event.reason));
  const seen = new Set<string>();
  return lines.filter((line): line is string => {
    if (line === null || line.trim() === "" || seen.has(line)) return false;
    seen.add(line);
    return true;
  });
}
