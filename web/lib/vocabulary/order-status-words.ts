// A party order's status as the office names it: the office's lists and the
// godown's trace read the same words.
export const ORDER_STATUS_WORDS = {
  DRAFT: "Draft slip",
  OPEN: "At godown",
  PACKED: "Packing",
  PACKING: "Packing",
  LOADED: "Loaded",
  COMPLETED: "Completed",
  CANCELLED: "Cancelled",
  ON_HOLD: "On hold",
} as const;
