"use client";

import { Loader2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { QuotaBar } from "@/components/settings/quota-bar";
import { SettingsPageTitle } from "@/components/settings/settings-parts";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { apiFetch } from "@/lib/api/api-client";
import { friendlySyncErrorMessage, isCloudStorageDisabledError } from "@/lib/api/api-errors";
import { getLocalDb, prepareDesktopForOffline } from "@/lib/offline/store/local-db";
import { isLocalSyncHub, isOfflinePrepared } from "@/lib/offline/store/local-db-hub";
import type { OutboxItem } from "@/lib/offline/store/local-db-types";
import { canStartOffline, offlinePeriodDays } from "@/lib/offline/session/offline-session";
import { retryOutboxItem } from "@/lib/offline/sync/outbox";
import { isStockConflictLastError } from "@/lib/offline/sync/outbox-policy";
import { pullFullCatalog, pullWholesaleCatalog, refreshOutboxSummary, runSync } from "@/lib/offline/sync/sync-engine";
import { formatStorageBytes, useSyncStore } from "@/lib/offline/sync/sync-store";
import { shopDataPullText } from "@/lib/offline/sync/sync-status-display";
import { isAuthBootstrapInFlight, useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import {
  categoryName,
  failedCount,
  formatMeasuredTime,
  lastSyncLine,
  offlinePeriodSentence,
  openOutboxEntries,
  percentOf,
  recoveryGroups,
  STORAGE_REPOLL_MS,
  STORAGE_TEXTS as T,
  storageUsageOf,
  type StorageUsageView,
} from "@/lib/settings/storage-page";
import { browserIsOnline } from "@/lib/shell/browser-online";
import { isNativeShell } from "@/lib/shell/native-bridge";
import { isShopBusinessType } from "@/lib/vocabulary/business-types";

export function StoragePage() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const timeZone = useAuthStore((state) => state.timezone) ?? null;
  const shop = isShopBusinessType(businessType);
  const hub = isLocalSyncHub();
  const [usage, setUsage] = useState<StorageUsageView | null>(null);
  const [usageError, setUsageError] = useState<string | null>(null);
  const [catalogLine, setCatalogLine] = useState<string | null>(null);
  const [settled, setSettled] = useState(false);
  const [recomputing, setRecomputing] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const loadUsage = useCallback(async () => {
    if (!organizationId) return;
    try {
      const next = storageUsageOf(await apiFetch<unknown>("/api/v1/storage/usage"));
      setUsage(next);
      setUsageError(null);
      // A pending measurement is read again until the server has the figure.
      if (next.measurementPending) timer.current = setTimeout(() => void loadUsage(), STORAGE_REPOLL_MS);
    } catch (error) {
      let fellBack = false;
      if (hub) {
        try {
          const meta = await getLocalDb().getMeta(organizationId);
          if (meta) {
            setCatalogLine(meta.catalogSynced || meta.wholesaleSynced ? T.catalogReady : T.catalogMissing);
            if (meta.storage) {
              setUsage(storageUsageOf(meta.storage));
              fellBack = true;
            }
          }
        } catch {
          // No local store: the error below stands.
        }
      }
      if (!fellBack) setUsageError(error instanceof Error && error.message ? error.message : T.usageFailed);
    } finally {
      setSettled(true);
    }
  }, [hub, organizationId]);

  useEffect(() => {
    void loadUsage();
    return () => {
      if (timer.current) clearTimeout(timer.current);
    };
  }, [loadUsage]);

  async function recompute() {
    setRecomputing(true);
    try {
      const next = storageUsageOf(await apiFetch<unknown>("/api/v1/storage/recompute", { method: "POST" }));
      setUsage(next);
      setUsageError(null);
      if (next.measurementPending) timer.current = setTimeout(() => void loadUsage(), STORAGE_REPOLL_MS);
    } catch (error) {
      setUsageError(error instanceof Error && error.message ? error.message : T.recalculateFailed);
    } finally {
      setRecomputing(false);
    }
  }

  if (!settled) return <p role="status" className="text-sm">{T.loading}</p>;

  const recalcButton = (
    <Button type="button" variant="outline" size="sm" className="self-start" disabled={recomputing} onClick={() => void recompute()}>
      {recomputing ? <Loader2 className="animate-spin" aria-hidden /> : null}
      {T.recalculate}
    </Button>
  );
  const fileBytes = usage ? usage.fileBytes ?? usage.usedBytes : 0;
  const filePercent = usage ? percentOf(fileBytes, usage.quotaBytes) : 0;

  return (
    <div className="flex flex-col gap-4" data-testid="storage-page">
      <SettingsPageTitle title={T.title} intro={shop ? T.introShop : T.introOther} />
      <div className="grid gap-4 lg:grid-cols-2">
        <div className="flex flex-col gap-4">
          {hub && isNativeShell() ? <OfflinePrepareCard /> : null}
          <ShopDataCard shop={shop} hub={hub} catalogLine={catalogLine} />
        </div>
        <div className="flex flex-col gap-4">
          {shop ? (
            <Card>
              <CardHeader>
                <CardTitle>{T.cloudTitle}</CardTitle>
              </CardHeader>
              <CardContent className="flex flex-col gap-2 text-sm">
                {usage ? (
                  <QuotaBar label={T.cloudLabel} usedLabel={formatStorageBytes(usage.usedBytes)} quotaLabel={formatStorageBytes(usage.quotaBytes)} percent={percentOf(usage.usedBytes, usage.quotaBytes)} nearLimitMessage={T.cloudNear} atLimitMessage={T.cloudFull} />
                ) : (
                  <p>{usageError ?? T.usageUnavailable}</p>
                )}
                <p className="text-xs text-neutral-500">{`Database row-size estimate · last measured: ${formatMeasuredTime(usage?.lastMeasuredAt ?? null, timeZone)}`}</p>
                {usage ? <p className="text-xs">{`Database records: ${formatStorageBytes(usage.dataBytes)} · Photos, PDFs & backups: ${formatStorageBytes(fileBytes)}`}</p> : null}
                {recalcButton}
              </CardContent>
            </Card>
          ) : (
            <Card>
              <CardHeader>
                <CardTitle>{T.filesTitle}</CardTitle>
              </CardHeader>
              <CardContent className="flex flex-col gap-2 text-sm">
                {usage ? (
                  <>
                    <p>{T.filesEstimate}</p>
                    <p className="text-lg font-semibold" data-testid="storage-used">{formatStorageBytes(usage.usedBytes)}</p>
                    <p className="text-xs">{`Database records: ${formatStorageBytes(usage.dataBytes)} · Photos, PDFs & backups: ${formatStorageBytes(fileBytes)}`}</p>
                    {usage.measurementPending ? <p className="text-xs text-amber-700">{T.refreshing}</p> : null}
                    <QuotaBar label={T.fileQuotaLabel} usedLabel={formatStorageBytes(fileBytes)} quotaLabel={formatStorageBytes(usage.quotaBytes)} percent={filePercent} nearLimitMessage={T.fileNear} atLimitMessage={T.fileFull} />
                    <p className="text-xs text-neutral-500">{`Database row-size estimate · last measured: ${formatMeasuredTime(usage.lastMeasuredAt, timeZone)}`}</p>
                    <p className="text-xs text-neutral-500">{`Last cloud backup: ${formatMeasuredTime(usage.lastCloudBackupAt, timeZone)}`}</p>
                    {filePercent >= 100 ? <p className="text-xs text-amber-700">{T.filePaused}</p> : filePercent >= 90 ? <p className="text-xs text-amber-700">{T.fileNearBelow}</p> : null}
                    {usage.byCategory.filter((entry) => entry.category !== "shop-data").length === 0 ? (
                      <p className="text-xs">{T.noFiles}</p>
                    ) : (
                      usage.byCategory
                        .filter((entry) => entry.category !== "shop-data")
                        .map((entry) => (
                          <p key={entry.category} className="flex justify-between text-xs">
                            <span>{`${categoryName(entry.category)}${entry.count > 0 ? ` (${entry.count})` : ""}`}</span>
                            <span>{formatStorageBytes(entry.bytes)}</span>
                          </p>
                        ))
                    )}
                  </>
                ) : (
                  <p>{usageError ?? T.usageUnavailable}</p>
                )}
                {recalcButton}
              </CardContent>
            </Card>
          )}
        </div>
      </div>
    </div>
  );
}

function OfflinePrepareCard() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const verified = useAuthStore((state) => state.sessionVerified);
  const [prepared, setPrepared] = useState(() => isOfflinePrepared(organizationId));
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  async function prepare() {
    setRunning(true);
    try {
      const result = await prepareDesktopForOffline(organizationId, { pullWholesaleCatalog });
      setMessage(result.message);
      setPrepared(isOfflinePrepared(organizationId));
    } catch (error) {
      setMessage(error instanceof Error && error.message ? error.message : T.prepareFailed);
    } finally {
      setRunning(false);
    }
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.prepareTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-2 text-sm">
        <p>{`${T.prepareIntro} ${offlinePeriodSentence(offlinePeriodDays())}`}</p>
        {prepared ? <p className="text-emerald-700">{T.prepareReady}</p> : null}
        {!verified ? <p className="text-amber-700">{T.prepareNeedsSession}</p> : null}
        {message ? <p role="status">{message}</p> : null}
        <Button type="button" className="self-start" disabled={!organizationId || !verified || running} onClick={() => void prepare()}>
          {running ? T.downloading : prepared ? T.reprepare : T.prepare}
        </Button>
      </CardContent>
    </Card>
  );
}

function ShopDataCard({ shop, hub, catalogLine }: { shop: boolean; hub: boolean; catalogLine: string | null }) {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const verified = useAuthStore((state) => state.sessionVerified);
  const status = useAuthStore((state) => state.status);
  const connection = useSyncStore((state) => state.connection);
  const pending = useSyncStore((state) => state.pending);
  const deadCount = useSyncStore((state) => state.deadCount);
  const stuckCount = useSyncStore((state) => state.stuckCount);
  const lastSyncAt = useSyncStore((state) => state.lastSyncAt);
  const lastError = useSyncStore((state) => state.lastError);
  const shopDataPull = useSyncStore((state) => state.shopDataPull);
  const shopDataLine = shopDataPullText({ connection, shopDataPull });
  const timeZone = useAuthStore((state) => state.timezone) ?? null;
  // The sync times kept with the shop's data; read again when a run ends.
  const [keptSync, setKeptSync] = useState<{ lastSyncAt: string | null; lastRunSyncedAt: string | null } | null>(null);
  useEffect(() => {
    if (!hub || !organizationId || connection === "syncing") return;
    let live = true;
    void getLocalDb()
      .getMeta(organizationId)
      .then((meta) => {
        if (live && meta) setKeptSync({ lastSyncAt: meta.lastSyncAt, lastRunSyncedAt: meta.lastRunSyncedAt ?? null });
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [hub, organizationId, connection]);
  const [verifying, setVerifying] = useState(false);
  const [busy, setBusy] = useState(false);
  const online = browserIsOnline();

  let sessionLine: string | null = null;
  if (!verified && (isAuthBootstrapInFlight() || status === "loading" || verifying)) sessionLine = T.verifying;
  else if (!verified && !online && canStartOffline()) sessionLine = T.offlineSession;
  else if (!verified) sessionLine = T.sessionUnverified;

  async function act(action: () => Promise<void>) {
    setBusy(true);
    try {
      await action();
    } finally {
      setBusy(false);
    }
  }

  const actionsDisabled = !organizationId || !online || !verified || busy;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.shopDataTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-1 text-sm">
        <p>{shop ? T.shopDataIntro : `${T.shopDataIntro} ${T.shopDataQuotaNote}`}</p>
        <p>{`Status: ${connection}`}</p>
        {shopDataLine ? <p data-testid="shop-data-pull">{shopDataLine}</p> : null}
        <p>{`Waiting to upload: ${pending}`}</p>
        {deadCount > 0 ? <p>{`Failed (needs action): ${deadCount}`}</p> : null}
        {stuckCount > 0 ? <p>{`Stuck uploads: ${stuckCount}`}</p> : null}
        {catalogLine ? <p>{catalogLine}</p> : null}
        {sessionLine ? <p className="text-amber-700">{sessionLine}</p> : null}
        {!verified && sessionLine === T.sessionUnverified ? (
          <Button
            type="button"
            size="sm"
            variant="outline"
            className="self-start"
            disabled={!online || verifying}
            onClick={() => {
              setVerifying(true);
              void useAuthStore.getState().bootstrap().finally(() => setVerifying(false));
            }}
          >
            {verifying ? T.verifyingShort : T.verifySession}
          </Button>
        ) : null}
        <p data-testid="last-sync">{lastSyncLine([lastSyncAt, keptSync?.lastSyncAt, keptSync?.lastRunSyncedAt], timeZone)}</p>
        {lastError && !isCloudStorageDisabledError({ message: lastError }) ? <p className="text-red-700">{lastError}</p> : null}
        {hub && organizationId ? (
          <>
            <div className="mt-2 flex flex-wrap gap-2">
              <Button type="button" size="sm" disabled={actionsDisabled} onClick={() => void act(() => runSync(organizationId, { force: true }))}>
                {T.syncNow}
              </Button>
              <Button
                type="button"
                size="sm"
                variant="outline"
                disabled={actionsDisabled}
                onClick={() =>
                  void act(async () => {
                    await pullFullCatalog(organizationId);
                    useSyncStore.getState().setStockConflict(false);
                  })
                }
              >
                {T.repairCatalog}
              </Button>
            </div>
            <SyncRecoveryPanel organizationId={organizationId} />
          </>
        ) : (
          <p className="text-neutral-600">{T.offHub}</p>
        )}
      </CardContent>
    </Card>
  );
}

export function SyncRecoveryPanel({ organizationId }: { organizationId: string }) {
  const [items, setItems] = useState<OutboxItem[]>([]);
  const [running, setRunning] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const navigate = useGuardedNavigate();
  const { shopPath } = useShopBranchKey();

  const reload = useCallback(async () => {
    try {
      setItems(openOutboxEntries(await getLocalDb().listOutbox(organizationId)));
    } catch {
      setItems([]);
    }
    await refreshOutboxSummary(organizationId).catch(() => undefined);
  }, [organizationId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  async function act(key: string, action: () => Promise<void>) {
    setRunning(key);
    try {
      await action();
    } catch {
      // The sync engine reports through its store; the list stays as it was.
    } finally {
      setRunning(null);
      await reload();
    }
  }

  if (items.length === 0) return null;
  const groups = recoveryGroups(items);
  const failed = items.filter((item) => item.status === "ERROR" || item.status === "DEAD");
  return (
    <div className="mt-3 flex flex-col gap-3 border-t border-neutral-200 pt-3 dark:border-neutral-800" data-testid="sync-recovery">
      <p className="font-medium">{T.recoveryTitle}</p>
      {groups.map((group) => (
        <div key={group.errorClass} className="flex flex-col gap-2">
          <p className="text-xs font-semibold uppercase">{`${group.label} (${group.items.length})`}</p>
          {group.items.map((item) => {
            const failedItem = item.status === "ERROR" || item.status === "DEAD";
            const friendly = item.lastError ? friendlySyncErrorMessage({ message: item.lastError }) ?? item.lastError : null;
            return (
              <div key={item.id} className="rounded-md border border-neutral-200 p-2 text-xs dark:border-neutral-800">
                <p>
                  {item.kind} · {item.status.toUpperCase()}
                </p>
                {friendly ? <p className="text-neutral-600">{friendly}</p> : null}
                {failedItem ? (
                  <div className="mt-1 flex flex-wrap gap-1">
                    {group.errorClass === "stock" || isStockConflictLastError(item.lastError) ? (
                      <>
                        <Button type="button" size="sm" variant="outline" disabled={running !== null} onClick={() => void act(item.id, async () => { await pullFullCatalog(organizationId); await retryOutboxItem(organizationId, item.id); })}>
                          {T.repairRetry}
                        </Button>
                        <Button type="button" size="sm" variant="ghost" onClick={() => navigate(shopPath("/inventory"))}>
                          {T.openInventory}
                        </Button>
                      </>
                    ) : (
                      <Button type="button" size="sm" variant="outline" disabled={running !== null} onClick={() => void act(item.id, () => retryOutboxItem(organizationId, item.id))}>
                        {T.retry}
                      </Button>
                    )}
                    {item.status === "DEAD" ? (
                      confirming === item.id ? (
                        <>
                          <Button type="button" size="sm" variant="destructive" disabled={running !== null} onClick={() => void act(item.id, async () => { setConfirming(null); await getLocalDb().dismissOutbox(item.id); })}>
                            {T.confirmDismiss}
                          </Button>
                          <Button type="button" size="sm" variant="ghost" onClick={() => setConfirming(null)}>
                            {T.cancel}
                          </Button>
                        </>
                      ) : (
                        <Button type="button" size="sm" variant="ghost" disabled={running !== null} onClick={() => setConfirming(item.id)}>
                          {T.dismiss}
                        </Button>
                      )
                    ) : null}
                  </div>
                ) : null}
              </div>
            );
          })}
        </div>
      ))}
      {failedCount(items) > 1 ? (
        <Button
          type="button"
          size="sm"
          className="self-start"
          disabled={running !== null}
          onClick={() =>
            void act("all", async () => {
              await pullFullCatalog(organizationId);
              for (const item of failed) await getLocalDb().resetOutboxForRetry(item.id);
              await runSync(organizationId, { force: true });
            })
          }
        >
          {T.retryAll}
        </Button>
      ) : null}
    </div>
  );
}
