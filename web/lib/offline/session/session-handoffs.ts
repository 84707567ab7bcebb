// The points where the offline layer asks the session: which organisation is
// active (its name and time zone), whether an organisation belongs to the
// signed-in user, and whether a sync run must wait for the session to be
// confirmed, and whether the member may number a bill by hand.
//
// The session sits above the local store (it loads and clears it), so the
// offline modules cannot import it; the application's root provider registers
// the session's answers here at start-up (`installAppHandoffs`). Until then
// they answer as if nobody were signed in.

import { invoiceSettingsForKind } from "../../settings/shop-settings";
import { DEFAULT_ORG_TIME_ZONE, storeCodeFromSettings } from "../../vocabulary/bill-number-template";

export interface ActiveOrganizationFacts {
  id: string | null;
  name: string | null;
  timeZone: string | null;
  /** The organisation's settings as the session holds them (the shop's store code and bill prefix among them). */
  settings?: unknown;
}

/** The signed-in member as the offline attendance scan checks them; null when nobody is signed in there. */
export interface OfflineAttendanceScanner {
  userId: string;
  canMark: boolean;
  selfScanOnly: boolean;
  linkedStaffId: string | null;
}

export interface OfflineSessionHandoffs {
  activeOrganization(): ActiveOrganizationFacts;
  isOrganizationOfSignedInUser(orgId: string | null | undefined): boolean;
  needsSessionVerification(): boolean;
  reverifySessionIfNeeded(): Promise<void> | null;
  /** The signed-in member may set a bill's date and sequence in this organisation (a manager, with the owner's policy on). */
  mayCustomizeBillNumbering(orgId: string | null | undefined): boolean;
  attendanceScanner(orgId: string | null | undefined): OfflineAttendanceScanner | null;
  /**
   * Asks the server for the shop's bill counter now (the session's own read,
   * which carries it) and stores it; settles when that is done or failed.
   * Null when there is nobody to ask for it (no session, no connection).
   */
  requestBillCounter(orgId: string): Promise<void> | null;
}

const NO_SESSION: OfflineSessionHandoffs = {
  activeOrganization: () => ({ id: null, name: null, timeZone: null }),
  isOrganizationOfSignedInUser: () => false,
  needsSessionVerification: () => false,
  reverifySessionIfNeeded: () => null,
  mayCustomizeBillNumbering: () => false,
  attendanceScanner: () => null,
  requestBillCounter: () => null,
};

let handoffs: OfflineSessionHandoffs = NO_SESSION;

/** Fills (or replaces) hand-off points; the ones not named keep their current answer. */
export function registerOfflineSessionHandoffs(points: Partial<OfflineSessionHandoffs>): void {
  handoffs = { ...handoffs, ...points };
}

export const activeOrganizationFacts = (): ActiveOrganizationFacts => handoffs.activeOrganization();
export const isOrganizationOfSignedInUser = (orgId: string | null | undefined): boolean =>
  handoffs.isOrganizationOfSignedInUser(orgId);
export const needsSessionVerification = (): boolean => handoffs.needsSessionVerification();
export const reverifySessionIfNeeded = (): Promise<void> | null => handoffs.reverifySessionIfNeeded();
export const mayCustomizeBillNumbering = (orgId: string | null | undefined): boolean => handoffs.mayCustomizeBillNumbering(orgId);
export const requestBillCounter = (orgId: string): Promise<void> | null => handoffs.requestBillCounter(orgId);
export const attendanceScannerOf = (orgId: string | null | undefined): OfflineAttendanceScanner | null => handoffs.attendanceScanner(orgId);

/** The active organisation's display name, from the session; null when it has none. */
export function activeOrganizationName(): string | null {
  const name = activeOrganizationFacts().name;
  return typeof name === "string" && name.trim() !== "" ? name.trim() : null;
}

function isKnownTimeZone(timeZone: string): boolean {
  try {
    new Intl.DateTimeFormat("en-US", { timeZone });
    return true;
  } catch {
    return false;
  }
}

/**
 * The shop's store code from the session (its invoice settings and name), for
 * numbering a bill before the first pull has stored the server's; null for an
 * organisation that is not the active one.
 */
export function sessionShopStoreCode(orgId: string | null | undefined): string | null {
  const active = activeOrganizationFacts();
  if (!orgId || active.id !== orgId) return null;
  return storeCodeFromSettings(invoiceSettingsForKind(active.settings, "TAX"), active.name);
}

/** The organisation's time zone, in which "today" and period bounds are read (Asia/Kolkata unless the session says otherwise). */
export function organizationTimeZone(orgId: string | null | undefined): string {
  const active = activeOrganizationFacts();
  const timeZone = active.id === orgId ? active.timeZone : null;
  return timeZone && isKnownTimeZone(timeZone) ? timeZone : DEFAULT_ORG_TIME_ZONE;
}
