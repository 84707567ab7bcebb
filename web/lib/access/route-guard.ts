// Where a signed-in session may go and where it lands: whether the session
// is complete enough to decide, whether a path is open to it, and which page
// is its home. The warehouse, wholesale-staff and cashier rules each decide
// their own sessions; everything else follows the business type.
//
// Routes here are written unbranched (/shop/<sub>); whoever navigates to one
// puts it under the current branch key with `shopHref` first.
import { isShopBusinessType } from "@/lib/vocabulary/business-types";
import {
  cashierHomeRoute,
  cashierModeAccess,
  cashierRouteAllowed,
  isCashierModeActive,
  isCashierModeUser,
  isCashierPreview,
} from "@/lib/access/cashier-access";
import { isPathUnder, routePath, safeInAppPath } from "@/lib/shell/in-app-path";
import { isWarehouseAppMode } from "@/lib/shell/native-bridge";
import { isOrgManager, isOrgRole, isOwnerOrPartner, roleHasPermission, type OrgRole } from "@/lib/access/org-permissions";
import { unbranchedShopPath } from "@/lib/shell/shop-branch";
import { defaultStaffAccess, parseStaffAccess, type StaffAccess } from "@/lib/access/staff-access";
import { staffHomeRoute } from "@/lib/access/staff-home-route";
import {
  canOpenWarehouse,
  hasWarehouseAccess,
  isWarehouseOnlyStaff,
  isWarehousePath,
  isWarehouseWorkspaceUser,
  isWholesaleStaffSession,
  warehouseLandingRoute,
  warehouseSessionRouteAllowed,
  wholesaleStaffHome,
  wholesaleStaffRouteAllowed,
} from "@/lib/access/warehouse-access";
import {
  canBillOrPartyOrder,
  canOpenPartyOrders,
  canViewCustomerList,
  canViewParties,
  canViewWholesaleInventory,
  canViewWholesaleReports,
} from "@/lib/access/wholesale-staff-access";

export { staffHomeRoute };

export const DEFAULT_HOME_ROUTE = "/dashboard";

export interface RouteGuardState {
  role: OrgRole | null;
  businessType: string | null;
  linkedStaffAccess: StaffAccess;
  linkedStaffId: string | null;
  isPlatformAdmin: boolean;
  /** The owner's cashier-mode preview switch. */
  cashierPreviewMode: boolean;
  /** The warehouse app mode flag; read from the browser when not given. */
  warehouseAppMode?: boolean;
}

/** The project workspace of contractors and architects. */
export const LEGACY_PROJECT_PATHS: readonly string[] = [
  "/projects",
  "/payments",
  "/vendors",
  "/reports",
  "/activity",
  "/work-orders",
  "/partners",
  "/builder",
  "/documents",
  "/expenses",
];

/** Paths open to every signed-in member, whatever the role: the invitation pages need their token segment. */
const INVITE_OR_JOIN_PREFIXES: readonly string[] = ["/invite/", "/project-invite/", "/onboarding", "/warehouse/join"];

/**
 * A target from outside the code, made safe to navigate to: a same-origin
 * path of the application without its query, else the fallback.
 */
export function safeCallbackPath(path: string | null | undefined, fallback = DEFAULT_HOME_ROUTE): string {
  const safe = safeInAppPath(path);
  if (safe === null) return fallback;
  const queryStart = safe.search(/[?#]/);
  return queryStart === -1 ? safe : safe.slice(0, queryStart);
}

/** An invitation page (always with its token segment), onboarding or joining a warehouse. */
export function isInviteOrJoinPath(path: string): boolean {
  const end = path.search(/[?#]/);
  const target = end === -1 ? path : path.slice(0, end);
  return INVITE_OR_JOIN_PREFIXES.some((prefix) => target.startsWith(prefix));
}

/** The session facts route readiness needs (the session store's state satisfies it). */
export interface RouteReadinessState {
  initialized: boolean;
  status: string;
  sessionVerified: boolean;
  activeBusinessType: string | null | undefined;
  role: string | null | undefined;
  linkedStaffId: string | null | undefined;
}

/**
 * Complete enough to decide: verified, with a business type and a role. The
 * staff link arrives with the membership the server verified, so a verified
 * member without one simply has none (a viewer without a staff profile, the
 * platform's administrator); waiting for one would hold such a member on the
 * loading screen for good.
 */
export function isRouteStateReady(state: RouteReadinessState): boolean {
  const { activeBusinessType: businessType, role } = state;
  if (!state.initialized || state.status !== "authenticated" || !state.sessionVerified) return false;
  return Boolean(businessType) && Boolean(role);
}

function cashierFacts(state: RouteGuardState): { active: boolean; access: StaffAccess | null } {
  const input = {
    role: state.role,
    businessType: state.businessType,
    previewMode: state.cashierPreviewMode,
    isShopkeeper: isShopBusinessType(state.businessType),
  };
  return {
    active: isCashierModeActive(input),
    access: cashierModeAccess({ ...input, linkedStaffAccess: state.linkedStaffAccess }),
  };
}

function workspaceUser(state: RouteGuardState): boolean {
  return isWarehouseWorkspaceUser(
    {
      role: state.role,
      businessType: state.businessType,
      canUseWarehouse: state.linkedStaffAccess.canUseWarehouse,
      linkedStaffAccess: state.linkedStaffAccess,
    },
    state.warehouseAppMode ?? isWarehouseAppMode(),
  );
}

export interface RoleHomeInput {
  role: string;
  businessType: string | null;
  staffAccess: StaffAccess | null;
}

export function roleHomeRoute({ role, businessType, staffAccess }: RoleHomeInput): string {
  if (businessType === "WHOLESALE") {
    const warehouseBound =
      isWarehouseOnlyStaff(role, staffAccess) || hasWarehouseAccess(staffAccess) || roleHasPermission(role, "warehouse.ops");
    if (staffAccess && warehouseBound) return warehouseLandingRoute(role, staffAccess);
    if (roleHasPermission(role, "wholesale.inventory.manage")) return "/shop/inventory";
    if (staffAccess) return wholesaleStaffHome(staffAccess, role);
    return DEFAULT_HOME_ROUTE;
  }
  if (isCashierModeUser({ role, businessType })) return staffHomeRoute(staffAccess ?? defaultStaffAccess(), businessType);
  return DEFAULT_HOME_ROUTE;
}

export function homeRouteFor(state: RouteGuardState): string {
  const { role, businessType, linkedStaffAccess, linkedStaffId } = state;
  if (workspaceUser(state)) return warehouseLandingRoute(role, linkedStaffAccess);
  const cashier = cashierFacts(state);
  if (cashier.active && cashier.access) return cashierHomeRoute(cashier.access);
  if (isWholesaleStaffSession({ role, businessType, linkedStaffId })) return wholesaleStaffHome(linkedStaffAccess, role);
  return roleHomeRoute({ role: role ?? "VIEWER", businessType, staffAccess: cashier.active ? cashier.access : null });
}

function businessOwnsPath(path: string, businessType: string | null): boolean {
  const shopOrWholesale = isShopBusinessType(businessType) || businessType === "WHOLESALE";
  if (isPathUnder(path, "/shop")) return shopOrWholesale;
  if (isPathUnder(path, "/wholesale") || isPathUnder(path, "/warehouse")) return businessType === "WHOLESALE";
  if (isPathUnder(path, "/service")) return businessType === "SERVICE";
  if (isPathUnder(path, "/contractor")) return businessType === "CONTRACTOR";
  if (isPathUnder(path, "/architect")) return businessType === "ARCHITECT";
  if (LEGACY_PROJECT_PATHS.some((base) => isPathUnder(path, base))) return !shopOrWholesale;
  return true;
}

/** The reports hub's role rule: an organisation manager holding sales or profit rights. */
export function mayOpenReportsHub(role: string | null | undefined): boolean {
  return isOrgManager(role) && (roleHasPermission(role, "shop.sales") || roleHasPermission(role, "shop.profit.view"));
}

type OfficeRule = (role: string | null, access: StaffAccess | null) => boolean;

/**
 * The office pages of a wholesale business and who opens each, for a member
 * who is not one of its linked staff (those follow their staff rights): the
 * same rules the pages and their sidebar entries follow, so that an address
 * typed by hand leads only where a link would. Unbranched shop paths.
 */
const OFFICE_RULES: ReadonlyArray<readonly [string, OfficeRule]> = [
  ["/wholesale/orders", (role, access) => canOpenPartyOrders(access, role)],
  ["/wholesale/settings", (role, access) => canOpenPartyOrders(access, role)],
  ["/wholesale/parties", (role, access) => canViewParties(access, role)],
  ["/wholesale/reports", (role, access) => canViewWholesaleReports(access, role)],
  ["/shop/inventory", (role, access) => canViewWholesaleInventory(access, role)],
  ["/shop/customers", (role, access) => canViewCustomerList(access, role)],
  ["/shop/invoices", (role, access) => roleHasPermission(role, "shop.sales") || canBillOrPartyOrder(access, role)],
  ["/shop/reports", (role) => mayOpenReportsHub(role)],
  ["/books", (role, access) => roleHasPermission(role, "accounts.view") || access?.canViewBooksReports === true],
  // The device's store and sync: for those who bill or keep the books on it.
  ["/settings/storage", (role) => isOwnerOrPartner(role) || roleHasPermission(role, "shop.sales")],
];

function officeRouteAllowed(path: string, role: string | null, access: StaffAccess | null): boolean {
  const target = routePath(unbranchedShopPath(path));
  const rule = OFFICE_RULES.find(([base]) => isPathUnder(target, base));
  return rule ? rule[1](role, access) : true;
}

export function isRouteAllowed(path: string, state: RouteGuardState): boolean {
  const safe = safeCallbackPath(path, DEFAULT_HOME_ROUTE);
  const target = routePath(safe);
  const unbranched = routePath(unbranchedShopPath(target));
  const { role, businessType, linkedStaffAccess: access } = state;

  if (isInviteOrJoinPath(safe)) return true;
  if (target.startsWith("/ops")) return state.isPlatformAdmin;
  if (isWarehousePath(target) && !canOpenWarehouse(role, access.canUseWarehouse)) return false;
  if (isPathUnder(unbranched, "/shop/invoices/settings") && isOwnerOrPartner(role)) return true;
  if (!businessOwnsPath(target, businessType)) return false;
  if (workspaceUser(state) && !warehouseSessionRouteAllowed(target, role)) return false;
  const cashier = cashierFacts(state);
  if (!isOwnerOrPartner(role) && cashier.active) {
    return cashierRouteAllowed(unbranched, cashier.access ?? defaultStaffAccess());
  }
  if (isWholesaleStaffSession({ role, businessType, linkedStaffId: state.linkedStaffId })) {
    return wholesaleStaffRouteAllowed(target, role, access);
  }
  if (businessType === "WHOLESALE") return officeRouteAllowed(target, role, state.linkedStaffId ? access : null);
  return true;
}

/** Where to go after sign-in or a hand-over: the asked-for page when it is open to the session, else its home. */
export function resolveLandingRoute(path: string | null | undefined, state: RouteGuardState): string {
  const home = homeRouteFor(state);
  const candidate = safeCallbackPath(path, home);
  return isInviteOrJoinPath(candidate) || isRouteAllowed(candidate, state) ? candidate : home;
}

/** The session store's fields the guard reads. */
export interface RouteSessionState extends RouteReadinessState {
  linkedStaffAccess: unknown;
  isPlatformAdmin: boolean;
}

/** The guard's view of a session; the staff record is read as the untrusted JSON it may be. */
export function routeGuardStateFromSession(
  session: RouteSessionState,
  cashierPreviewMode = isCashierPreview(),
): RouteGuardState {
  return {
    role: isOrgRole(session.role) ? session.role : null,
    businessType: session.activeBusinessType ?? null,
    linkedStaffAccess: parseStaffAccess(session.linkedStaffAccess),
    linkedStaffId: session.linkedStaffId ?? null,
    isPlatformAdmin: session.isPlatformAdmin,
    cashierPreviewMode,
  };
}

/** `resolveLandingRoute` over a live session and the stored cashier preview switch. */
export function resolveLandingRouteFromSession(path: string | null | undefined, session: RouteSessionState): string {
  return resolveLandingRoute(path, routeGuardStateFromSession(session));
}
