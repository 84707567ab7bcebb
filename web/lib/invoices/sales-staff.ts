// Correcting who sold a bill: the owner or a partner may name another staff
// member (or none) within a day of billing. Totals and lines never change.

export const SALES_STAFF_TEXTS = {
  title: "Sales staff",
  updated: (when: string) => `Staff updated by owner · ${when}`,
  history: "Staff history",
  created: "Bill created",
  reassigned: "Staff reassigned",
  by: (name: string) => `By ${name}`,
  reason: (text: string) => `Reason: ${text}`,
  change: "Change staff",
  dialogTitle: "Change sales staff",
  dialogBody: "Owner/partner correction within 24 hours of billing. Bill totals and items stay unchanged.",
  unassigned: "Unassigned / walk-in",
  reasonLabel: "Reason (optional)",
  reasonPlaceholder: "Wrong staff selected at counter",
  save: "Save",
  saved: "Sales staff updated",
  savedBody: "Commission reports will reflect the new assignee.",
  failed: "Could not update staff",
  none: "—",
} as const;

/** The choice in the staff picker that means nobody. */
export const UNASSIGNED_STAFF = "__unassigned__";

export interface StaffPatchBody {
  staffId: string | null;
  reason: string | null;
}

/** The PATCH body: a chosen id or null for nobody, the trimmed reason or null. */
export function staffPatchBody(choice: string, reason: string): StaffPatchBody {
  const id = choice.trim();
  const text = reason.trim();
  return { staffId: id === "" || id === UNASSIGNED_STAFF ? null : id, reason: text === "" ? null : text };
}

export interface StaffHistoryEntry {
  id: string;
  action: string;
  staffName?: string | null;
  createdAt: string;
  changedByName?: string | null;
  reason?: string | null;
}

export function staffHistoryTitle(entry: StaffHistoryEntry): string {
  const action = entry.action === "shop.sale.created" ? SALES_STAFF_TEXTS.created : SALES_STAFF_TEXTS.reassigned;
  return entry.staffName?.trim() ? `${action} · ${entry.staffName.trim()}` : action;
}
