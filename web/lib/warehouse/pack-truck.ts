// The truck number the packing board remembers for this browser session: one
// record per organisation, holding the slip it was typed on and the user who
// typed it, so a number never moves to another slip or to the next user of the
// same device. Sign-in, sign-out and a change of organisation forget it
// (shell/organization-session-secrets).
import { PACK_PREFS_KEY_PREFIX } from "@/lib/shell/organization-session-secrets";

export interface RememberedTruck {
  orderId: string;
  userId: string | null;
  truckNumber: string;
}

export function packPrefsKey(orgId: string): string {
  return `${PACK_PREFS_KEY_PREFIX}${orgId}`;
}

/** The stored record, or null when there is none, it cannot be read, or it names no slip (an older record). */
export function parseRememberedTruck(text: string | null): RememberedTruck | null {
  if (!text) return null;
  try {
    const parsed = JSON.parse(text) as { orderId?: unknown; userId?: unknown; truckNumber?: unknown };
    if (typeof parsed.orderId !== "string" || parsed.orderId === "" || typeof parsed.truckNumber !== "string") return null;
    return { orderId: parsed.orderId, userId: typeof parsed.userId === "string" ? parsed.userId : null, truckNumber: parsed.truckNumber };
  } catch {
    return null;
  }
}

export function rememberedTruckText(remembered: RememberedTruck): string {
  return JSON.stringify({ staffId: null, truckNumber: remembered.truckNumber, orderId: remembered.orderId, userId: remembered.userId });
}

function sameTruck(a: string | null, b: string | null): boolean {
  return (a ?? "").trim().toUpperCase() === (b ?? "").trim().toUpperCase();
}

function rememberedFor(slipId: string, remembered: RememberedTruck | null, userId: string | null): RememberedTruck | null {
  return remembered !== null && remembered.orderId === slipId && remembered.userId === userId ? remembered : null;
}

/** What the field shows when a slip opens: this user's number typed on this slip, else the slip's own. */
export function truckShownFor(slip: { id: string; truckNumber: string | null }, remembered: RememberedTruck | null, userId: string | null): string {
  return rememberedFor(slip.id, remembered, userId)?.truckNumber ?? slip.truckNumber ?? "";
}

/**
 * The number to send once when a slip opens: only one this user typed on this
 * very slip that the server does not hold yet (the page went before it was
 * sent); never another slip's, never another user's.
 */
export function truckToSendOnOpen(slip: { id: string; truckNumber: string | null }, remembered: RememberedTruck | null, userId: string | null): string | null {
  const own = rememberedFor(slip.id, remembered, userId);
  if (own === null || own.truckNumber.trim() === "" || sameTruck(own.truckNumber, slip.truckNumber)) return null;
  return own.truckNumber;
}
