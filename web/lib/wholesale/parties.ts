// The party directory: its calls, words and the rules both the page and the
// stub server apply. Import-free (apart from the contract's zod) so the stub
// checks a delete confirmation with exactly the page's normalisation.
import { z } from "zod";

export const PARTY_PATHS = {
  list: "/api/v1/wholesale/parties",
  one: (id: string) => `/api/v1/wholesale/parties/${encodeURIComponent(id)}`,
  history: (id: string) => `/api/v1/wholesale/parties/${encodeURIComponent(id)}/history`,
} as const;

export const PARTY_LIST_LIMIT = 80;
export const PARTY_SEARCH_DELAY_MS = 250;
export const PARTY_NAME_MIN = 2;
export const PARTY_NAME_MAX = 100;
export const PARTY_PHONE_MAX = 10;

export const PARTY_TEXTS = {
  title: "Parties",
  intro: "Open a party to see orders, dispatch, and account ledger. Add party only if your login role allows it.",
  backOrders: "Party orders",
  back: "Back",
  add: "Add party",
  searchPlaceholder: "Search name, phone, GSTIN…",
  tapHint: "Tap a party to see full ledger, orders, and dispatch history.",
  loading: "Loading…",
  emptyManage: "No parties yet. Use Add party when you are ready.",
  emptyView: "No parties found.",
  colName: "Party name",
  colPhone: "Phone",
  colGstin: "GSTIN",
  colState: "State",
  colActions: "Actions",
  ledger: "Ledger",
  edit: "Edit",
  delete: "Delete",
  formAdd: "Add party",
  formEdit: "Edit party",
  formHint: "Dealers and buyers you bill on party orders.",
  name: "Party / dealer name",
  namePlaceholder: "e.g. Shree Ganesh Auto Parts",
  phone: "Phone",
  phonePlaceholder: "10-digit mobile",
  gstin: "GSTIN",
  state: "State",
  selectState: "Select state",
  save: "Save",
  cancel: "Cancel",
  nameTooShort: "Enter party name (min 2 characters)",
  phoneInvalid: "Enter a valid 10-digit mobile number",
  saved: "Party saved",
  updated: "Party updated",
  saveFailed: "Could not save party",
  updateFailed: "Update failed",
  deleteTitle: "Permanently delete party?",
  deleteBody:
    "This cannot be undone. Past orders keep the party name on slips but lose the link to this master record. Type the party name below to confirm.",
  deleteParty: (name: string) => `Party: ${name}`,
  deletePlaceholder: "Type party name to confirm",
  deleteConfirm: "Delete party",
  mismatchTitle: "Name does not match",
  mismatchBody: (name: string) => `Type "${name}" exactly to confirm.`,
  deleted: "Party permanently deleted",
  deleteFailed: "Could not delete party",
  historyFailed: "Could not load party history",
  historyLoading: "Loading history…",
  allParties: "All parties",
  noContact: "No contact on file",
  partyNotFound: "Party not found",
} as const;

export const wholesalePartySchema = z.object({
  id: z.string(),
  displayName: z.string(),
  phone: z.string().nullable().optional(),
  gstin: z.string().nullable().optional(),
  stateCode: z.string().nullable().optional(),
});
export type WholesaleParty = z.infer<typeof wholesalePartySchema>;

export const partyListAnswerSchema = z.object({ parties: z.array(wholesalePartySchema) });

export interface PartyBody {
  displayName: string;
  phone: string | null;
  gstin: string | null;
  stateCode: string | null;
}

export interface PartyDraft {
  displayName: string;
  phone: string;
  gstin: string;
  stateCode: string;
}

export const EMPTY_PARTY_DRAFT: Readonly<PartyDraft> = Object.freeze({ displayName: "", phone: "", gstin: "", stateCode: "" });

/** Trimmed, runs of white space as one space, lower case: how a typed confirmation is compared with a name. */
export function normalizePartyName(text: string | null | undefined): string {
  return (text ?? "").trim().replace(/\s+/g, " ").toLowerCase();
}

export function partyNameConfirmed(typed: string, name: string): boolean {
  const wanted = normalizePartyName(name);
  return wanted !== "" && normalizePartyName(typed) === wanted;
}

/** What the phone field keeps while typed: digits, at most ten. */
export function partyPhoneInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, PARTY_PHONE_MAX);
}

/** What the GSTIN field keeps while typed: upper-case letters and digits, at most fifteen. */
export function partyGstinInput(text: string): string {
  return text.toUpperCase().replace(/[^0-9A-Z]/g, "").slice(0, 15);
}

/** A state picked from a GSTIN's first two digits, when they are digits. */
export function stateFromGstin(gstin: string): string | null {
  const head = gstin.trim().slice(0, 2);
  return /^\d{2}$/.test(head) ? head : null;
}

function phoneMessage(phone: string): string | null {
  if (phone === "") return null;
  if (!/^\d{10}$/.test(phone) || !/^[6-9]/.test(phone)) return PARTY_TEXTS.phoneInvalid;
  return null;
}

/** The request body, or the first message that stops the save. */
export function partyBodyOf(draft: PartyDraft): { ok: true; body: PartyBody } | { ok: false; message: string } {
  const displayName = draft.displayName.trim().replace(/\s+/g, " ");
  if (displayName.length < PARTY_NAME_MIN) return { ok: false, message: PARTY_TEXTS.nameTooShort };
  const phone = draft.phone.replace(/\D/g, "");
  const phoneError = phoneMessage(phone);
  if (phoneError) return { ok: false, message: phoneError };
  const gstin = draft.gstin.trim().toUpperCase();
  const stateCode = draft.stateCode.trim().slice(0, 2);
  return {
    ok: true,
    body: {
      displayName: displayName.slice(0, PARTY_NAME_MAX),
      phone: phone === "" ? null : phone,
      gstin: gstin === "" ? null : gstin,
      stateCode: stateCode === "" ? null : stateCode,
    },
  };
}

export function draftOfParty(party: WholesaleParty): PartyDraft {
  return { displayName: party.displayName, phone: party.phone ?? "", gstin: party.gstin ?? "", stateCode: party.stateCode ?? "" };
}

/** "<phone> · <GSTIN> · <state code>" of what is known, or the no-contact line. */
export function partyContactLine(party: Pick<WholesaleParty, "phone" | "gstin" | "stateCode">): string {
  const parts = [party.phone, party.gstin, party.stateCode].filter((part): part is string => typeof part === "string" && part.trim() !== "");
  return parts.length > 0 ? parts.join(" · ") : PARTY_TEXTS.noContact;
}

/** The list request: the limit, and the trimmed search when there is one. */
export function partyListPath(search: string): string {
  const params = new URLSearchParams({ limit: String(PARTY_LIST_LIMIT) });
  const q = search.trim();
  if (q !== "") params.set("q", q);
  return `${PARTY_PATHS.list}?${params.toString()}`;
}

/** How long to wait before sending a search: an empty one goes at once. */
export function partySearchDelay(search: string): number {
  return search.trim() === "" ? 0 : PARTY_SEARCH_DELAY_MS;
}

export interface PartySearchScheduler {
  /** The search text changed: run it after the pause, or at once when it is empty. */
  typed(search: string): void;
  dispose(): void;
}

/** One run per pause in typing; a cleared search runs at once and drops any waiting run. */
export function partySearchScheduler(run: (search: string) => void): PartySearchScheduler {
  let waiting: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (waiting !== null) clearTimeout(waiting);
    waiting = null;
  };
  return {
    typed(search) {
      cancel();
      const delay = partySearchDelay(search);
      if (delay === 0) {
        run(search);
        return;
      }
      waiting = setTimeout(() => {
        waiting = null;
        run(search);
      }, delay);
    },
    dispose: cancel,
  };
}
