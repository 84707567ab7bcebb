// Fills the hand-off points of the lower layers at start-up: the API client
// gets the session's bearer token, the Developer Mode code and the local API;
// the offline layer gets the session's answers. The lower layers cannot import
// these modules (they sit above them), so the root provider calls this once
// before anything is rendered. Calling it again changes nothing.
import { registerApiHandoffs } from "../api/api-handoffs";
import { isLocalSyncHub } from "../offline/store/local-db";
import {
  LOCAL_API_NEEDS_INTERNET_MESSAGE,
  isSalesInvoiceDetailGet,
  isSalesInvoiceListGet,
  shouldRetryLocalApi,
  shouldUseLocalApi,
} from "../offline/local-api/local-api-routes";
import { registerOfflineSessionHandoffs } from "../offline/session/session-handoffs";
import { useSyncStore } from "../offline/sync/sync-store";
import { roleHasPermission } from "../access/org-permissions";
import { attendancePermissions } from "../staff/attendance-permissions";
import { invoiceAdminPolicyOf } from "../settings/shop-checkout-settings";
import {
  isOrganizationOfSignedInUser,
  needsSessionVerification,
  requestBillCounter,
  reverifySessionIfNeeded,
  useAuthStore,
} from "./auth-store";
import { getDevModeCode } from "./dev-mode-code";
import { getValidAccessToken } from "./native-tokens";
import { scriptsServedByProgram } from "../shell/native-bridge";

/** The session's token and Developer Mode code, for the API client. */
function installSessionApiHandoffs(): void {
  registerApiHandoffs({ getValidAccessToken, getDevModeCode: (organizationId) => getDevModeCode(organizationId) });
}

/**
 * The local API's answers: the store's readers and the offline writes, most
 * of the offline layer's code. Most pages online never call them, so they
 * load with the first call that goes to the device, not with every page.
 */
const loadLocalApi = () => import("../offline/local-api/local-api");

/** The device's local API, for the API client. */
export function installLocalApiHandoffs(): void {
  // Only the program's own pages can still fetch the code once offline.
  if (typeof location !== "undefined" && !scriptsServedByProgram(location.protocol)) void loadLocalApi().catch(() => undefined);
  registerApiHandoffs({
    isLocalSyncHub,
    localApiNeedsInternetMessage: LOCAL_API_NEEDS_INTERNET_MESSAGE,
    handleLocalApi: (path, init) => loadLocalApi().then((localApi) => localApi.handleLocalApi(path, init)),
    hasLocalInventoryRows: (organizationId) =>
      loadLocalApi().then((localApi) => localApi.hasLocalInventoryRows(organizationId)),
    isSalesInvoiceDetailGet,
    isSalesInvoiceListGet,
    mergePendingLocalSalesIntoListPage: (path, query, page) =>
      loadLocalApi().then((localApi) => localApi.mergePendingLocalSalesIntoListPage(path, query, page)),
    shouldRetryLocalApi,
    shouldUseLocalApi,
    // Asked by every bill's page on the hub: it needs only the store's read of one bill.
    tryLoadLocalSaleDetail: (path) => import("../offline/local-api/local-sale-detail").then((detail) => detail.tryLoadLocalSaleDetail(path)),
    noteServerReachable: (reachable) => useSyncStore.getState().setServerReachable(reachable),
  });
}

/** The session's answers, for the offline layer. */
function installOfflineSessionHandoffs(): void {
  registerOfflineSessionHandoffs({
    activeOrganization: () => {
      const state = useAuthStore.getState();
      const name = state.activeOrganizationName;
      return {
        id: state.activeOrganizationId,
        name: typeof name === "string" ? name : null,
        timeZone: state.timezone,
        settings: state.activeOrgSettings,
      };
    },
    isOrganizationOfSignedInUser,
    requestBillCounter,
    needsSessionVerification: () => needsSessionVerification(),
    reverifySessionIfNeeded,
    mayCustomizeBillNumbering: (orgId) => {
      const state = useAuthStore.getState();
      return (
        Boolean(orgId) &&
        orgId === state.activeOrganizationId &&
        roleHasPermission(state.role, "org.manage") &&
        invoiceAdminPolicyOf(state.activeOrgSettings).allowCustomDateAndSequence
      );
    },
    attendanceScanner: (orgId) => {
      const state = useAuthStore.getState();
      const userId = state.user?.id;
      if (!orgId || orgId !== state.activeOrganizationId || !userId) return null;
      const rights = attendancePermissions({
        role: state.role,
        businessType: state.activeBusinessType,
        linkedStaffAccess: state.linkedStaffAccess,
        linkedStaffId: state.linkedStaffId,
      });
      return { userId, canMark: rights.canMark, selfScanOnly: rights.selfScanOnly, linkedStaffId: rights.linkedStaffId };
    },
  });
}

/** Every hand-off point, as the application runs. */
export function installAppHandoffs(): void {
  installSessionApiHandoffs();
  installLocalApiHandoffs();
  installOfflineSessionHandoffs();
}
