// The points where the API client hands a request to other parts of the
// application: the session's bearer token, the Developer Mode code, and the
// local API that answers shop routes from the device's own store.
//
// Each function here is the part's stand-in until that part exists, and it
// answers "nothing local": no token, no code, no local answer, so every
// request goes to the server. The session, sign-in and local API modules
// replace these bodies by re-exporting their own functions under the same
// names; the client's decisions around them stay as they are.

// --- Session --------------------------------------------------------------

/** The bearer token for the next request, refreshed when it is about to expire; null without a session. */
export { getValidAccessToken } from "./native-tokens";

// --- Developer Mode -------------------------------------------------------

/** The Developer Mode unlock code stored for the organisation, or null. */
export { getDevModeCode } from "./dev-mode-code";

// --- Local API ------------------------------------------------------------

// The local API answers shop routes from the device's own store; the sync-hub
// decision belongs to the local store.
export { isLocalSyncHub } from "./local-db";
export {
  LOCAL_API_NEEDS_INTERNET_MESSAGE,
  handleLocalApi,
  hasLocalInventoryRows,
  isSalesInvoiceDetailGet,
  isSalesInvoiceListGet,
  mergePendingLocalSalesIntoListPage,
  shouldRetryLocalApi,
  shouldUseLocalApi,
  tryLoadLocalSaleDetail,
} from "./local-api";
