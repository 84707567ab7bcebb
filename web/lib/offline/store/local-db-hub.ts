// Whether this device is an organisation's local sync hub (it keeps the local
// store, answers the local API and pushes the outbox), and whether it has been
// prepared for offline work. The desktop shell always is the hub; a plain
// browser becomes one when the shop turns local-first sales on or its
// catalogue has been pulled into the browser.

import { isShellRuntime } from "@/lib/shell/native-bridge";

/** localStorage key prefix; the organisation id follows. Value "1" once prepared. */
export const OFFLINE_PREPARED_KEY_PREFIX = "vantrel.device.offlinePrepared.v1.";

const OFFLINE_PREPARED_VALUE = "1";

/** The part of the shop settings that steers the browser hub. */
export interface WebHubShopSettings {
  webHubLocalFirstSales?: boolean | null;
}

// Page-wide, re-derived from the session's organisation settings on every
// bootstrap and organisation switch.
const webHub = {
  localFirstEnabled: false,
  forcedOff: false,
  catalogSynced: false,
};

export function setWebHubLocalFirstEnabled(enabled: boolean): void {
  webHub.localFirstEnabled = enabled;
}

export function isWebHubLocalFirstEnabled(): boolean {
  return webHub.localFirstEnabled;
}

export function setWebHubCatalogSynced(synced: boolean): void {
  webHub.catalogSynced = synced;
}

/** Applies the shop's webHubLocalFirstSales setting: on, off (and kept off), or absent (not forced off). */
export function syncWebHubLocalFirstFromOrgSettings(shop: WebHubShopSettings | null | undefined): void {
  const setting = shop?.webHubLocalFirstSales;
  if (setting === true) {
    webHub.localFirstEnabled = true;
    webHub.forcedOff = false;
  } else if (setting === false) {
    webHub.localFirstEnabled = false;
    webHub.forcedOff = true;
  } else {
    webHub.forcedOff = false;
  }
}

export function isWebBrowserSyncHub(): boolean {
  if (isShellRuntime() || webHub.forcedOff) return false;
  return webHub.localFirstEnabled || webHub.catalogSynced;
}

export function isLocalSyncHub(): boolean {
  return isShellRuntime() || isWebBrowserSyncHub();
}

export function shouldRunLocalOutboxSync(): boolean {
  return isLocalSyncHub();
}

/** No mobile host of this build keeps its shop data only in the cloud. */
export function isCloudPrimaryMobile(): boolean {
  return false;
}

function offlinePreparedKey(orgId: string): string {
  return `${OFFLINE_PREPARED_KEY_PREFIX}${orgId}`;
}

export function isOfflinePrepared(orgId: string | null | undefined): boolean {
  if (!orgId) return false;
  try {
    return globalThis.localStorage?.getItem(offlinePreparedKey(orgId)) === OFFLINE_PREPARED_VALUE;
  } catch {
    return false;
  }
}

export function markOfflinePrepared(orgId: string | null | undefined): void {
  if (!orgId) return;
  try {
    globalThis.localStorage?.setItem(offlinePreparedKey(orgId), OFFLINE_PREPARED_VALUE);
  } catch {
    // Storage full or blocked: the device is prepared all the same; the flag
    // only saves a second preparation.
  }
}
