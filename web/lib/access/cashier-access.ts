// Cashier mode narrows a shop business to the counter: who is in it (counter
// staff always; an owner or partner while previewing it), the rights that
// apply meanwhile, the pages it lets open, and the two browser-stored facts
// it keeps (the owner's preview switch and each organisation's last counter
// page). Wholesale businesses never enter it.
import { isShopBusinessType } from "@/lib/vocabulary/business-types";
import { isPathUnder, routePath, safeInAppPath } from "@/lib/shell/in-app-path";
import { readLocal, writeLocal } from "@/lib/shell/local-storage";
import { isOwnerOrPartner, roleHasPermission } from "@/lib/access/org-permissions";
import { unbranchedShopPath } from "@/lib/shell/shop-branch";
import { defaultStaffAccess, type StaffAccess } from "@/lib/access/staff-access";
import { staffHomeRoute } from "@/lib/access/staff-home-route";

type Role = string | null | undefined;

export const CASHIER_PREVIEW_STORAGE_KEY = "tv-cashier-preview";
export const CASHIER_LAST_PATH_STORAGE_PREFIX = "tv-cashier-last-path:";
/** Window event that tells this page's subscribers the preview switch changed. */
export const CASHIER_PREVIEW_EVENT = "tv-cashier-preview-change";

export interface CashierRoleInput {
  role: Role;
  businessType: string | null | undefined;
}

/** Counter staff of a business other than wholesale: always in cashier mode. */
export function isCashierModeUser({ role, businessType }: CashierRoleInput): boolean {
  if (!role || role === "OWNER" || businessType === "WHOLESALE") return false;
  return isShopBusinessType(businessType) || role === "CASHIER";
}

export function canPreviewCashierMode({ role, businessType }: CashierRoleInput): boolean {
  if (!role || !isShopBusinessType(businessType)) return false;
  return isOwnerOrPartner(role) && roleHasPermission(role, "shop.sales");
}

/** The counter rights of an owner's preview. */
export function ownerPreviewAccess(): StaffAccess {
  return {
    ...defaultStaffAccess(),
    canViewOwnAttendance: false,
    canMarkAttendance: false,
    canUsePhotoGeoAttendance: false,
    canBill: true,
    canProcessReturns: true,
    canViewOwnSales: true,
    canViewInventoryReadOnly: true,
    canRedeemLoyalty: true,
    canUseWallet: true,
    canRedeemGiftCard: true,
  };
}

export const emptyCashierAccess = defaultStaffAccess;

export interface CashierModeInput {
  role: Role;
  previewMode: boolean;
  /** Stands in for a missing business type. */
  isShopkeeper?: boolean;
  businessType?: string | null;
}

function effectiveBusinessType(input: CashierModeInput): string | null {
  return input.businessType ?? (input.isShopkeeper ? "SHOPKEEPER" : null);
}

export function isCashierModeActive(input: CashierModeInput): boolean {
  const roleInput = { role: input.role, businessType: effectiveBusinessType(input) };
  return isCashierModeUser(roleInput) || (input.previewMode && canPreviewCashierMode(roleInput));
}

/** The rights in force in cashier mode, or null outside it. */
export function cashierModeAccess(
  input: CashierModeInput & { linkedStaffAccess: StaffAccess | null | undefined },
): StaffAccess | null {
  const roleInput = { role: input.role, businessType: effectiveBusinessType(input) };
  if (isCashierModeUser(roleInput)) {
    const access = { ...(input.linkedStaffAccess ?? defaultStaffAccess()) };
    if (input.role === "CASHIER" && roleHasPermission(input.role, "shop.inventory.manage") && !access.canManageInventory) {
      access.canManageInventory = true;
      access.canViewInventoryReadOnly = true;
    }
    return access;
  }
  if (input.previewMode && canPreviewCashierMode(roleInput)) return ownerPreviewAccess();
  return null;
}

export function cashierHomeRoute(access: StaffAccess): string {
  // Cashier mode only exists outside wholesale, so the counter form applies.
  return staffHomeRoute(access, "SHOPKEEPER");
}

/** The counter pages cashier mode lets open, judged on the unbranched form of the path. */
export function cashierRouteAllowed(path: string, access: StaffAccess): boolean {
  const target = routePath(unbranchedShopPath(routePath(path)));
  const under = (base: string) => isPathUnder(target, base);

  if (under("/cashier") || under("/settings/profile") || under("/settings/storage")) return true;
  if (access.canBill && (under("/shop/invoices/new") || under("/shop/scan"))) return true;
  if ((access.canBill || access.canViewOwnSales) && under("/shop/invoices")) return !under("/shop/invoices/settings");
  if (access.canProcessReturns && under("/shop/returns")) return true;
  if (access.canMarkAttendance && under("/staff/scan")) return true;
  if (access.canViewOwnAttendance && under("/staff/me")) return true;
  if (access.canViewAllAttendance && under("/staff")) return !under("/staff/me") || access.canViewOwnAttendance;
  if (access.canViewAllSales && under("/shop/reports")) return true;
  if ((access.canManageInventory || access.canViewInventoryReadOnly) && under("/shop/inventory")) {
    return access.canManageInventory || !under("/shop/inventory/label");
  }
  if ((access.canViewOwnDeliveries || access.canUpdateDeliveryStatus) && under("/deliveries/me")) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Browser-stored state. Storage that cannot be read counts as preview off and
// no stored page; storage that cannot be written is ignored.

export function isCashierPreview(): boolean {
  return readLocal(CASHIER_PREVIEW_STORAGE_KEY) === "1";
}

export function setCashierPreview(on: boolean): void {
  writeLocal(CASHIER_PREVIEW_STORAGE_KEY, on ? "1" : null);
  if (typeof window !== "undefined") window.dispatchEvent(new Event(CASHIER_PREVIEW_EVENT));
}

/** Calls back on every change of the switch, in this page or another window; returns the unsubscribe. */
export function onCashierPreviewChange(callback: (on: boolean) => void): () => void {
  if (typeof window === "undefined") return () => undefined;
  const onLocal = () => callback(isCashierPreview());
  const onStorage = (event: StorageEvent) => {
    if (event.key === CASHIER_PREVIEW_STORAGE_KEY || event.key === null) callback(isCashierPreview());
  };
  window.addEventListener(CASHIER_PREVIEW_EVENT, onLocal);
  window.addEventListener("storage", onStorage);
  return () => {
    window.removeEventListener(CASHIER_PREVIEW_EVENT, onLocal);
    window.removeEventListener("storage", onStorage);
  };
}

/** The last counter page of the organisation; stored values are navigation targets, so they pass the in-app check. */
export function readCashierLastPath(orgId: string): string | null {
  return safeInAppPath(readLocal(`${CASHIER_LAST_PATH_STORAGE_PREFIX}${orgId}`));
}

export function writeCashierLastPath(orgId: string, path: string): void {
  const safe = safeInAppPath(path);
  if (safe !== null) writeLocal(`${CASHIER_LAST_PATH_STORAGE_PREFIX}${orgId}`, safe);
}

/** The organisation's last counter page when the access still opens it, else the fallback. */
export function restoreCashierPath(orgId: string, access: StaffAccess, fallback: string): string {
  const stored = readCashierLastPath(orgId);
  return stored !== null && cashierRouteAllowed(stored, access) ? stored : fallback;
}
