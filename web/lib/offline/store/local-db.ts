// The device's local shop store: the one `ShopLocalDb` of the page, the
// organisation snapshots exchanged with the desktop shell, the local database
// status, and the sync-hub and offline-preparation decisions built on them.
// Other modules import all of it from here.

import { isNativeShell, isShellRuntime } from "@/lib/shell/native-bridge";

import { isLocalSyncHub, markOfflinePrepared, setWebHubCatalogSynced } from "./local-db-hub";
import { IndexedDbShopStore } from "./local-db-idb";
import { createShellSqlAdapter } from "./local-db-shell";
import { attachSnapshotDigest } from "./local-db-snapshot";
import { reportLocalDbError } from "./local-db-status";
import type { ShopLocalDb, ShopSnapshot, SnapshotImportOutcome } from "./local-db-types";
import { browserIsOffline } from "../../shell/browser-online";

export * from "./local-db-types";
export * from "./local-db-hub";
export * from "./local-db-status";
export {
  MAX_OUTBOX_ATTEMPTS,
  OUTBOX_POLICY_TEXTS,
  STUCK_SYNCING_MS,
  isOutboxItemEligible,
  isStuckSyncing,
  outboxSyncingSince,
  summarizeOutbox,
} from "./local-db-outbox-policy";
export { attachSnapshotDigest, verifySnapshotDigest, SHOP_SNAPSHOT_VERSION } from "./local-db-snapshot";
export { IndexedDbShopStore, LOCAL_DB_IDB_TEXTS, type LocalDbRepairReport, type WriteClock } from "./local-db-idb";
export {
  LOCAL_DB_SHELL_TEXTS,
  SNAPSHOT_SAVE_DEBOUNCE_MS,
  ShellBackedShopStore,
  createShellSqlAdapter,
  isPlainOrgIdComponent,
} from "./local-db-shell";

export const LOCAL_DB_TEXTS = {
  rebuiltWithLoss: (stores: readonly string[]) =>
    `Local shop data on this device had to be rebuilt and some of it could not be read (${stores.join(", ")}). ` +
    "Sign in online to sync it again.",
  selectOrganization: "Select an organization first.",
  desktopSyncAppOnly: "Offline prepare is only available on the desktop sync app.",
  internetRequired: "Internet connection is required to prepare this PC for offline use.",
  wholesaleReady:
    "This PC is ready for offline wholesale. Disconnect anytime; new slips and orders sync when you are back online.",
  wholesaleNotFinished: "Wholesale data download did not finish. Stay online and try again from Settings → Storage.",
} as const;

interface PageLocalDb {
  /** The IndexedDB store itself; snapshots are read from and written to it directly. */
  indexedDb: IndexedDbShopStore;
  /** The store chosen for this host, which every other module uses. */
  localDb: ShopLocalDb;
}

// Built on first use and kept for the page's life.
let pageLocalDb: PageLocalDb | null = null;

function page(): PageLocalDb {
  if (pageLocalDb) return pageLocalDb;
  // Only a shell keeps a copy of the store, and only it needs the list of what
  // that copy lacks; a host whose detection fails gets IndexedDB alone (below).
  let shellKeepsCopy = false;
  try {
    shellKeepsCopy = isShellRuntime();
  } catch {
    shellKeepsCopy = false;
  }
  const indexedDb = new IndexedDbShopStore({ listsShellChanges: shellKeepsCopy });
  indexedDb.onRepaired((report) => {
    if (report.unreadableStores.length > 0) {
      reportLocalDbError(null, LOCAL_DB_TEXTS.rebuiltWithLoss(report.unreadableStores));
    }
  });
  let localDb: ShopLocalDb = indexedDb;
  // The Android app's own SQLite store belongs to that app's build; every
  // other host, and any failure while choosing, gets IndexedDB.
  try {
    localDb = createShellSqlAdapter(indexedDb);
  } catch {
    localDb = indexedDb;
  }
  pageLocalDb = { indexedDb, localDb };
  return pageLocalDb;
}

/** The page's local shop store. */
export function getLocalDb(): ShopLocalDb {
  return page().localDb;
}

/** The organisation's `ShopSnapshot`, read from IndexedDB. */
export async function exportShopSnapshot(orgId: string, withDigest = false): Promise<ShopSnapshot> {
  const snapshot = await page().indexedDb.exportShopSnapshot(orgId);
  return withDigest ? attachSnapshotDigest(snapshot) : snapshot;
}

/**
 * Imports a snapshot (JSON text or object) into IndexedDB. Unusable snapshots
 * are ignored; a snapshot older than the store only adds what the store lacks.
 */
export function importShopSnapshot(input: unknown): Promise<SnapshotImportOutcome> {
  return page().indexedDb.importShopSnapshot(input);
}

/**
 * Re-derives the browser hub's catalogue flag from the organisation's local
 * meta. The shell is the hub anyway, so there it is simply off.
 */
export async function refreshWebHubFromLocalMeta(orgId: string): Promise<void> {
  if (isShellRuntime()) {
    setWebHubCatalogSynced(false);
    return;
  }
  try {
    const meta = await getLocalDb().getMeta(orgId);
    setWebHubCatalogSynced(meta?.catalogSynced === true);
  } catch {
    setWebHubCatalogSynced(false);
  }
}

export interface PrepareDesktopResult {
  ok: boolean;
  catalogSynced?: boolean;
  message: string;
}

export interface PrepareDesktopDependencies {
  /** The wholesale catalogue pull of the sync engine; it records its success as ShopMeta.wholesaleSynced. */
  pullWholesaleCatalog: (orgId: string) => Promise<unknown>;
}

/** Downloads what this PC needs to keep working offline for the organisation. */
export async function prepareDesktopForOffline(
  orgId: string | null | undefined,
  dependencies: PrepareDesktopDependencies,
): Promise<PrepareDesktopResult> {
  if (!orgId) return { ok: false, message: LOCAL_DB_TEXTS.selectOrganization };
  if (!isNativeShell() || !isLocalSyncHub()) return { ok: false, message: LOCAL_DB_TEXTS.desktopSyncAppOnly };
  if (browserIsOffline()) return { ok: false, message: LOCAL_DB_TEXTS.internetRequired };
  try {
    await dependencies.pullWholesaleCatalog(orgId);
  } catch {
    // Whether the pull got far enough shows in the meta below.
  }
  let synced = false;
  try {
    synced = (await getLocalDb().getMeta(orgId))?.wholesaleSynced === true;
  } catch {
    synced = false;
  }
  if (synced) markOfflinePrepared(orgId);
  return { ok: synced, message: synced ? LOCAL_DB_TEXTS.wholesaleReady : LOCAL_DB_TEXTS.wholesaleNotFinished };
}
