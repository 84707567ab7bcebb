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
] as const;
export type OrderAction = (typeof ORDER_ACTIONS)[number];

type RefusalKey = "finalizeFirst" | "alreadyBilled" | "notDraft" | "notEditable" | "notDeletable" | "notPackable";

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
};

export const ORDER_TRANSITIONS: Readonly<Record<OrderState, Readonly<Record<OrderAction, Step>>>> = {
  DRAFT: working({ saveDraft: same, finalize: { next: "OPEN" }, bill: refuse("finalizeFirst") }),
  OPEN: working(),
  PACKED: working(),
  PACKING: working(),
  // More pieces may still be packed for a slip already on the truck.
  LOADED: working({ pack: same }),
  COMPLETED: working({ delete: refuse("notDeletable"), pack: refuse("notPackable"), load: refuse("notPackable"), sendToOwner: same }),
  CANCELLED: working({
    edit: refuse("notEditable"),
    meta: refuse("notEditable"),
    bill: refuse("notEditable"),
    pack: refuse("notPackable"),
    load: refuse("notPackable"),
    sendToOwner: refuse("notPackable"),
  }),
  ON_HOLD: working({ pack: refuse("notPackable"), load: refuse("notPackable"), sendToOwner: refuse("notPackable") }),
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
