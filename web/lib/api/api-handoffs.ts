// The points where the API client hands a request to parts of the application
// above it: the session's bearer token, the Developer Mode code, and the local
// API that answers shop routes from the device's own store.
//
// The client sits below the session and the local store, so it cannot import
// them; instead the application's root provider registers them here at
// start-up (`installAppHandoffs`). Until then every point answers "nothing
// local": no token, no code, no local answer, so every request goes to the
// server. The client's decisions around these points stay in the client.

export interface ApiHandoffs {
  /** The bearer token for the next request, refreshed when it is about to expire; null without a session. */
  getValidAccessToken(): Promise<string | null>;
  /** The Developer Mode unlock code stored for the organisation, or null. */
  getDevModeCode(organizationId: string): string | null;
  /** Whether this device's own store is the organisation's sync hub. */
  isLocalSyncHub(): boolean;
  /** The message the local API fails with when the route needs the server after all; null when nothing local is wired. */
  localApiNeedsInternetMessage: string | null;
  handleLocalApi(path: string, init?: RequestInit): Promise<unknown>;
  hasLocalInventoryRows(organizationId: string): Promise<boolean>;
  isSalesInvoiceDetailGet(path: string, method: string): boolean;
  isSalesInvoiceListGet(path: string, method: string): boolean;
  mergePendingLocalSalesIntoListPage(path: string, query: string, page: unknown): Promise<unknown>;
  shouldRetryLocalApi(path: string, method: string): boolean;
  shouldUseLocalApi(path: string, method: string): boolean;
  tryLoadLocalSaleDetail(path: string): Promise<unknown>;
  /** Told after every request whether the server answered it (true) or could not be reached (false). */
  noteServerReachable(reachable: boolean): void;
}

const HANDOFF_TEXTS = {
  noLocalApi: "No local API is available on this device",
} as const;

const NOTHING_LOCAL: ApiHandoffs = {
  getValidAccessToken: async () => null,
  getDevModeCode: () => null,
  isLocalSyncHub: () => false,
  localApiNeedsInternetMessage: null,
  handleLocalApi: async () => {
    throw new Error(HANDOFF_TEXTS.noLocalApi);
  },
  hasLocalInventoryRows: async () => false,
  isSalesInvoiceDetailGet: () => false,
  isSalesInvoiceListGet: () => false,
  mergePendingLocalSalesIntoListPage: async (_path, _query, page) => page,
  shouldRetryLocalApi: () => false,
  shouldUseLocalApi: () => false,
  tryLoadLocalSaleDetail: async () => null,
  noteServerReachable: () => undefined,
};

let handoffs: ApiHandoffs = NOTHING_LOCAL;

/** Fills (or replaces) hand-off points; the ones not named keep their current answer. */
export function registerApiHandoffs(points: Partial<ApiHandoffs>): void {
  handoffs = { ...handoffs, ...points };
}

// The client calls these; each reads the registry at call time, so a point
// registered after the client module loaded is still the one used.
export const getValidAccessToken = (): Promise<string | null> => handoffs.getValidAccessToken();
export const getDevModeCode = (organizationId: string): string | null => handoffs.getDevModeCode(organizationId);
export const isLocalSyncHub = (): boolean => handoffs.isLocalSyncHub();
export const localApiNeedsInternetMessage = (): string | null => handoffs.localApiNeedsInternetMessage;
export const handleLocalApi = (path: string, init?: RequestInit): Promise<unknown> => handoffs.handleLocalApi(path, init);
export const hasLocalInventoryRows = (organizationId: string): Promise<boolean> =>
  handoffs.hasLocalInventoryRows(organizationId);
export const isSalesInvoiceDetailGet = (path: string, method: string): boolean =>
  handoffs.isSalesInvoiceDetailGet(path, method);
export const isSalesInvoiceListGet = (path: string, method: string): boolean => handoffs.isSalesInvoiceListGet(path, method);
export const mergePendingLocalSalesIntoListPage = (path: string, query: string, page: unknown): Promise<unknown> =>
  handoffs.mergePendingLocalSalesIntoListPage(path, query, page);
export const shouldRetryLocalApi = (path: string, method: string): boolean => handoffs.shouldRetryLocalApi(path, method);
export const shouldUseLocalApi = (path: string, method: string): boolean => handoffs.shouldUseLocalApi(path, method);
export const tryLoadLocalSaleDetail = (path: string): Promise<unknown> => handoffs.tryLoadLocalSaleDetail(path);
export const noteServerReachable = (reachable: boolean): void => handoffs.noteServerReachable(reachable);
