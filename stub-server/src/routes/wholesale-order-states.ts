// The life of a wholesale order on the server, as one table: for each state
// and each action, the state that follows or the refusal. Every order route
// asks this table first, so no route can move an order in a way the others
// would refuse. A billed order is a state of its own here ("BILLED"): once a
// bill exists nothing but reading may touch the slip.

export const WHOLESALE_ORDER_TEXTS = {
  notFound: "Wholesale order not found",
  finalizeFirst: "Finalize the order slip before billing",
  nothingLoaded: "Nothing loaded yet — load packaging or bill packed qty",
  nothingPacked: "Nothing packed yet — pack stock or bill loaded qty",
  alreadyBilled: "This slip is already billed",
  staleVersion: "This slip was changed on another device — reload it and try again.",
  notDraft: "This slip is no longer a draft",
  notEditable: "This slip can no longer be changed",
  notDeletable: "Packed, loaded, billed or completed slips cannot be deleted",
  notPackable: "This slip cannot be packed or loaded now",
  draftNeedsOffice: "Draft slip — office se finalize karwao, phir load karo",
  addProduct: "Add at least one product",
  belowPacked: (product: string) => `Required qty for ${product} cannot go below what is already packed or loaded`,
  notAllowed: "Not allowed to change party orders",
  notAllowedToBill: "Not allowed to bill party orders",
  partyNameRequired: "Party name is required",
} as const;

export const ORDER_STATES = ["DRAFT", "OPEN", "PACKED", "PACKING", "LOADED", "COMPLETED", "CANCELLED", "ON_HOLD", "BILLED"] as const;
export type OrderState = (typeof ORDER_STATES)[number];

export const ORDER_ACTIONS = [
  "saveDraft",
  "finalize",
  "edit",
  "meta",
  "delete",
  "bill",
  "pack",
  "load",
  "sendToOwner",
  // Any action of the packing board on the slip: sessions, scans, truck number.
  "floor",
] as const;
export type OrderAction = (typeof ORDER_ACTIONS)[number];

type RefusalKey = "finalizeFirst" | "alreadyBilled" | "notDraft" | "notEditable" | "notDeletable" | "notPackable" | "draftNeedsOffice";

/** "same" keeps the state, "gone" removes the order, a state moves it there. */
export type Step = { next: Exclude<OrderState, "BILLED"> | "same" | "gone" | "billed" } | { refuse: RefusalKey };

const same: Step = { next: "same" };
const gone: Step = { next: "gone" };
const billed: Step = { next: "billed" };
const refuse = (key: RefusalKey): Step => ({ refuse: key });

/** An order at the godown, in any of its working states. */
function working(overrides: Partial<Record<OrderAction, Step>> = {}): Record<OrderAction, Step> {
  return {
    saveDraft: refuse("notDraft"),
    finalize: refuse("notDraft"),
    edit: same,
    meta: same,
    delete: gone,
    bill: billed,
    pack: { next: "PACKING" },
    load: { next: "LOADED" },
    sendToOwner: { next: "COMPLETED" },
    floor: same,
    ...overrides,
  };
}

const ALL_REFUSED_WHEN_BILLED: Record<OrderAction, Step> = {
  saveDraft: refuse("alreadyBilled"),
  finalize: refuse("alreadyBilled"),
  edit: refuse("alreadyBilled"),
  meta: refuse("alreadyBilled"),
  delete: refuse("notDeletable"),
  bill: refuse("alreadyBilled"),
  pack: refuse("alreadyBilled"),
  load: refuse("alreadyBilled"),
  sendToOwner: refuse("alreadyBilled"),
  floor: refuse("alreadyBilled"),
};

export const ORDER_TRANSITIONS: Readonly<Record<OrderState, Readonly<Record<OrderAction, Step>>>> = {
  // A floor draft is packed at the godown and gains its lines from the scans;
  // it stays a draft, and nothing of it leaves on a truck before the office
  // has finalized it.
  DRAFT: working({
    saveDraft: same,
    finalize: { next: "OPEN" },
    bill: refuse("finalizeFirst"),
    pack: same,
    load: refuse("draftNeedsOffice"),
    sendToOwner: refuse("draftNeedsOffice"),
  }),
  OPEN: working(),
  PACKED: working(),
  PACKING: working(),
  // More pieces may still be packed for a slip already on the truck.
  LOADED: working({ pack: same }),
  COMPLETED: working({
    delete: refuse("notDeletable"),
    pack: refuse("notPackable"),
    load: refuse("notPackable"),
    sendToOwner: same,
    floor: refuse("notPackable"),
  }),
  CANCELLED: working({
    edit: refuse("notEditable"),
    meta: refuse("notEditable"),
    bill: refuse("notEditable"),
    pack: refuse("notPackable"),
    load: refuse("notPackable"),
    sendToOwner: refuse("notPackable"),
    floor: refuse("notPackable"),
  }),
  ON_HOLD: working({
    pack: refuse("notPackable"),
    load: refuse("notPackable"),
    sendToOwner: refuse("notPackable"),
    floor: refuse("notPackable"),
  }),
  BILLED: ALL_REFUSED_WHEN_BILLED,
};

export function orderStateOf(order: { status: string; shopSaleId: string | null }): OrderState {
  if (order.shopSaleId) return "BILLED";
  return (ORDER_STATES as readonly string[]).includes(order.status) ? (order.status as OrderState) : "ON_HOLD";
}

export function stepFor(state: OrderState, action: OrderAction): Step {
  return ORDER_TRANSITIONS[state][action];
}

export function refusalText(key: RefusalKey): string {
  return WHOLESALE_ORDER_TEXTS[key];
}

// ---------------------------------------------------------------------------
// The packing board's sessions (packaging, "PKG") and the slip's floor state

export const PACK_TEXTS = {
  emptyPack: "Carton khali hai — pehle saman scan karo",
  oneProduct: "Is PKG mein doosra product nahi — naya PKG kholo ya us product ka PKG chuno",
  wrongItem: "Galat saman — ye item is slip par nahi hai",
  slipLineFull: "SLIP_LINE_FULL",
  notFullyLoaded: "Poora slip load nahi hua — pehle saare carton load karo",
  onHold: "Ye carton hold par hai — pehle Resume dabao",
  full: "Ye carton full hai — Resume karo ya naya carton kholo",
  loaded: "Ye carton load ho chuka hai",
  otherSlip: "Ye carton doosri slip par hai",
  notInPack: "Bundle is not in this packaging",
  bundleNotFound: "Bundle not found",
  cannotPack: "Ye bundle ab pack nahi ho sakta",
  cartonNotFound: "Carton kisi slip par nahi hai",
  alreadyInPack: (code: string) => `Ye bundle pehle se packaging ${code} mein hai`,
  notAllowed: "Not allowed to pack",
} as const;

export const PACK_SESSION_STATES = ["OPEN", "HOLD", "FILLED", "LOADED"] as const;
export type PackSessionState = (typeof PACK_SESSION_STATES)[number];
export const PACK_SESSION_MOVES = ["hold", "fill", "resume", "load", "scan"] as const;
export type PackSessionMove = (typeof PACK_SESSION_MOVES)[number];

type PackRefusal = "onHold" | "full" | "loaded";
export type PackStep = { next: PackSessionState } | { refuse: PackRefusal };

/**
 * OPEN -> HOLD, OPEN -> FILLED, HOLD or FILLED -> OPEN, OPEN or FILLED ->
 * LOADED; LOADED is final. Only an OPEN session takes scans ("scan" keeps it
 * OPEN). Each refusal names what stands in the way.
 */
export const PACK_SESSION_TRANSITIONS: Readonly<Record<PackSessionState, Readonly<Record<PackSessionMove, PackStep>>>> = {
  OPEN: { hold: { next: "HOLD" }, fill: { next: "FILLED" }, resume: { next: "OPEN" }, load: { next: "LOADED" }, scan: { next: "OPEN" } },
  HOLD: { hold: { next: "HOLD" }, fill: { refuse: "onHold" }, resume: { next: "OPEN" }, load: { refuse: "onHold" }, scan: { refuse: "onHold" } },
  FILLED: { hold: { refuse: "full" }, fill: { next: "FILLED" }, resume: { next: "OPEN" }, load: { next: "LOADED" }, scan: { refuse: "full" } },
  LOADED: { hold: { refuse: "loaded" }, fill: { refuse: "loaded" }, resume: { refuse: "loaded" }, load: { refuse: "loaded" }, scan: { refuse: "loaded" } },
};

export function packStepFor(state: PackSessionState, move: PackSessionMove): PackStep {
  return PACK_SESSION_TRANSITIONS[state][move];
}

export function packRefusalText(key: PackRefusal): string {
  return PACK_TEXTS[key];
}

/**
 * Where the floor's pieces put a working slip: LOADED once every line is
 * loaded to its required pieces, PACKED once every line is packed to them,
 * else OPEN. Packed pieces include the loaded ones.
 */
export function floorStateOf(lines: readonly { requiredQtyPcs: number; packedQtyPcs: number; loadedQtyPcs: number }[]): "OPEN" | "PACKED" | "LOADED" {
  if (lines.length === 0) return "OPEN";
  if (lines.every((line) => line.loadedQtyPcs >= line.requiredQtyPcs)) return "LOADED";
  if (lines.every((line) => line.packedQtyPcs >= line.requiredQtyPcs)) return "PACKED";
  return "OPEN";
}
