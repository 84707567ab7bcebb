// Developer Mode: a per-device unlock, per organisation, that shows the retail
// bills. The owner's unlock code is checked by the server; once accepted it is
// kept for this browser session (8 hours at most) and sent with every request
// of that organisation, because the server decides per request.
//
// The code is a secret; where it is kept, and where it never goes, is
// dev-mode-code's business.
import { create } from "zustand";

import { apiFetch } from "../api/api-client";
import {
  clearDevModeCode,
  DEV_MODE_CHANGED_EVENT,
  getDevModeCode,
  normalizeUnlockCodeInput,
  notifyDevModeChanged,
  setDevModeCode,
} from "./dev-mode-code";
import { retailUnlockAnswerSchema } from "../contract/server-contract";

export {
  clearDevModeCode,
  DEV_MODE_CHANGED_EVENT,
  getDevModeCode,
  normalizeUnlockCodeInput,
  notifyDevModeChanged,
  setDevModeCode,
};

export const RETAIL_UNLOCK_PATH = "/api/v1/shop/retail-unlock";

export const DEV_MODE_TEXTS = {
  title: "Developer Mode",
  placeholder: "Enter unlock code",
  unlock: "Unlock",
  unlocking: "Checking…",
  incorrect: "Incorrect unlock code.",
  failed: "Could not verify password. Try again.",
  active: "Developer Mode is active on this device.",
  lock: "Lock",
  close: "Close",
} as const;

export type DevModeUnlockOutcome = { kind: "unlocked" } | { kind: "refused"; message: string };

/** Asks the server whether the code unlocks the organisation; on yes it is kept for this session. */
export async function unlockDevMode(organizationId: string, typedCode: string): Promise<DevModeUnlockOutcome> {
  const code = normalizeUnlockCodeInput(typedCode);
  if (code === "") return { kind: "refused", message: DEV_MODE_TEXTS.incorrect };
  let accepted: boolean;
  try {
    const answer = await apiFetch<unknown>(RETAIL_UNLOCK_PATH, { method: "POST", body: JSON.stringify({ password: code }) });
    const parsed = retailUnlockAnswerSchema.safeParse(answer);
    if (!parsed.success) return { kind: "refused", message: DEV_MODE_TEXTS.failed };
    accepted = parsed.data.ok;
  } catch {
    return { kind: "refused", message: DEV_MODE_TEXTS.failed };
  }
  if (!accepted) return { kind: "refused", message: DEV_MODE_TEXTS.incorrect };
  setDevModeCode(organizationId, code);
  notifyDevModeChanged();
  return { kind: "unlocked" };
}

export function lockDevMode(organizationId: string): void {
  clearDevModeCode(organizationId);
  notifyDevModeChanged();
}

/** Retail bills are open once the unlock state is known, the module is on and the device is unlocked. */
export function canUseRetailBills(access: { ready: boolean; canAccess: boolean }): boolean {
  return access.ready && access.canAccess;
}

// ---------------------------------------------------------------------------
// The dialog's open state, so the palette and the top bar can open it.

interface DevModeDialogState {
  open: boolean;
  setOpen: (open: boolean) => void;
}

export const useDevModeDialogStore = create<DevModeDialogState>()((set) => ({
  open: false,
  setOpen: (open) => set({ open }),
}));
