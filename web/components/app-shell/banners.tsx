"use client";

import { AlertTriangle, Info, Trash2 } from "lucide-react";
import { useEffect, useState } from "react";

import { Button } from "@/components/ui/button";
import { AppLink } from "@/components/ui/app-link";
import { drawIcon } from "@/components/ui/plain-icon";
import { useAuthStore } from "@/lib/session/auth-store";
import { loadAppRoute, loginHrefFor } from "@/lib/session/auth-navigation";
import { clearNativeTokens } from "@/lib/session/native-tokens";
import { BULK_JOB_TEXTS, bulkJobSecondsLeft, useBulkJobBannerStore } from "@/lib/frame/bulk-job-banner";
import { getLocalDbStatus, isCloudPrimaryMobile, isOfflinePrepared, onLocalDbError, shouldRunLocalOutboxSync } from "@/lib/offline/store/local-db";
import { isNativeShell } from "@/lib/shell/native-bridge";
import { useBrowserOnline } from "@/lib/shell/use-browser-online";
import { offlineTicketDays, offlineTicketDaysLeft, offlineTicketLengthDays } from "@/lib/offline/session/offline-session";
import { isRouteAllowed } from "@/lib/access/route-guard";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import {
  bannerForSession,
  deviceCopyNoteView,
  frameBannerView,
  isCutOffFromServer,
  localDataBannerView,
  offlineReadinessView,
  SYNC_DISPLAY_TEXTS,
  syncBannerView,
  type BannerView,
  type JoinedBannerView,
} from "@/lib/offline/sync/sync-status-display";
import { useSavedBranchSettingsStore } from "@/lib/frame/saved-branch-settings";
import { SHOP_ROUTE_TEXTS } from "@/lib/frame/shop-branch-route";
import { useSyncStore } from "@/lib/offline/sync/sync-store";
import { orderEntryDraftKey } from "@/lib/wholesale/order-editor";
import { useWaitingOrderEntries } from "@/lib/wholesale/order-entry-store";
import { cn } from "@/lib/utils";
import { routePath } from "@/lib/shell/in-app-path";
import { usePageRoute } from "./use-page-route";

const TONE_CLASSES: Readonly<Record<BannerView["tone"], string>> = {
  info: "border-sky-200 bg-sky-50 text-sky-950 dark:border-sky-900 dark:bg-sky-950 dark:text-sky-50",
  warning: "border-amber-200 bg-amber-50 text-amber-950 dark:border-amber-900 dark:bg-amber-950 dark:text-amber-50",
  danger: "border-red-200 bg-red-50 text-red-950 dark:border-red-900 dark:bg-red-950 dark:text-red-50",
};

/** Whether the live session may open a page a banner points at. */
function useMayOpen(): (path: string) => boolean {
  const state = useRouteGuardState();
  return (path) => isRouteAllowed(path, state);
}

/** One part of the strip: its text (a link when the whole text leads somewhere) and the link after it. */
function BannerPart({ view, testId }: { view: BannerView; testId?: string }) {
  return (
    <span data-testid={testId}>
      {view.href ? (
        <AppLink href={view.href} className="underline underline-offset-2">
          {view.text}
        </AppLink>
      ) : (
        view.text
      )}
      {view.link ? (
        <>
          {" "}
          <AppLink href={view.link.href} className="font-medium underline underline-offset-2">
            {view.link.label}
          </AppLink>
        </>
      ) : null}
      {view.action?.kind === "signIn" ? <SignInAgainButton label={view.action.label} /> : null}
    </span>
  );
}

/** The frame's one strip above the page; each part keeps the test id of the banner it stands for. */
function Banner({ view, testIds }: { view: JoinedBannerView; testIds: ReadonlyMap<BannerView, string> }) {
  const Icon = view.tone === "info" ? Info : AlertTriangle;
  return (
    <div role="status" data-testid="frame-banner" className={cn("flex items-start gap-2 border-b px-4 py-2 text-sm", TONE_CLASSES[view.tone])}>
      {drawIcon(Icon, "mt-0.5 size-4 shrink-0")}
      <p>
        {view.parts.map((part, index) => (
          <span key={index}>
            {index > 0 ? " " : null}
            <BannerPart view={part} testId={testIds.get(part)} />
          </span>
        ))}
      </p>
    </div>
  );
}

/**
 * Ends the session the server has forgotten and opens the sign-in page, back
 * to this page afterwards. Only the session goes: the shop's data and the
 * bills waiting to upload stay on this device and go up after the sign-in.
 */
function SignInAgainButton({ label }: { label: string }) {
  const pagePath = routePath(usePageRoute());
  const signIn = async () => {
    useAuthStore.getState().logout();
    await clearNativeTokens().catch(() => undefined);
    loadAppRoute(loginHrefFor(pagePath));
  };
  return (
    <Button type="button" size="sm" variant="outline" className="ml-2 shrink-0" onClick={() => void signIn()}>
      {label}
    </Button>
  );
}

function useSyncBannerView(): BannerView | null {
  const connection = useSyncStore((state) => state.connection);
  const pending = useSyncStore((state) => state.pending);
  const errorCount = useSyncStore((state) => state.errorCount);
  const deadCount = useSyncStore((state) => state.deadCount);
  const lastError = useSyncStore((state) => state.lastError);
  const serverReachable = useSyncStore((state) => state.serverReachable);
  const online = useBrowserOnline();
  const mayOpen = useMayOpen();
  // An office slip edit kept on the device waits for the server too, outside the outbox.
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const waitingDraft = useWaitingOrderEntries((state) => (orgId ? state.waiting[orderEntryDraftKey(orgId)] === true : false));
  const waiting = isCutOffFromServer({ connection, serverReachable }) && waitingDraft ? pending + 1 : pending;
  return bannerForSession(syncBannerView({ connection, serverReachable, pending: waiting, errorCount, deadCount, lastError }, online), mayOpen);
}

/** The note over a page whose figures come only from this device while the server is away. */
function useDeviceCopyView(): BannerView | null {
  const connection = useSyncStore((state) => state.connection);
  const serverReachable = useSyncStore((state) => state.serverReachable);
  const pagePath = routePath(usePageRoute());
  return deviceCopyNoteView({ connection, serverReachable, keepsLocalCopy: shouldRunLocalOutboxSync(), pagePath });
}

/** A shop page on branch settings saved on this device, while the server is away. */
function useSavedBranchSettingsView(): BannerView | null {
  const inUse = useSavedBranchSettingsStore((state) => state.inUse);
  const connection = useSyncStore((state) => state.connection);
  const serverReachable = useSyncStore((state) => state.serverReachable);
  return inUse && isCutOffFromServer({ connection, serverReachable }) ? { text: SHOP_ROUTE_TEXTS.offlineBanner, tone: "warning" } : null;
}

interface OfflineReadinessFacts {
  prepared: boolean;
  daysLeft: number | null;
  lengthDays: number | null;
  native: boolean;
}

function offlineReadinessFacts(orgId: string | null): OfflineReadinessFacts {
  return { prepared: isOfflinePrepared(orgId), daysLeft: offlineTicketDaysLeft(), lengthDays: offlineTicketLengthDays(), native: isNativeShell() };
}

function sameReadinessFacts(a: OfflineReadinessFacts, b: OfflineReadinessFacts): boolean {
  return a.prepared === b.prepared && a.daysLeft === b.daysLeft && a.lengthDays === b.lengthDays && a.native === b.native;
}

/** The desktop's readiness to bill offline, and a device session about to run out. */
function useOfflineReadinessView(): BannerView | null {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const sessionVerified = useAuthStore((state) => state.sessionVerified);
  const mayOpen = useMayOpen();
  // The frame is drawn in the page, never hydrated, so storage is read in the
  // first render; the effect reads it again when the session moves, and an
  // equal reading keeps the first (no second render on every page).
  const [facts, setFacts] = useState(() => offlineReadinessFacts(orgId));
  useEffect(() => {
    const next = offlineReadinessFacts(orgId);
    setFacts((shown) => (sameReadinessFacts(shown, next) ? shown : next));
  }, [orgId, sessionVerified]);
  if (!facts.native || !orgId) return null;
  return bannerForSession(
    offlineReadinessView({
      offlinePrepared: facts.prepared,
      sessionVerified,
      ticketDaysLeft: facts.daysLeft,
      ticketDays: offlineTicketDays(),
      ticketLengthDays: facts.lengthDays,
    }),
    mayOpen,
  );
}

/** Devices that keep shop data only in the cloud; none in this build. */
function useCloudOnlyView(): BannerView | null {
  const connection = useSyncStore((state) => state.connection);
  if (!isCloudPrimaryMobile() || connection !== "offline") return null;
  return { text: SYNC_DISPLAY_TEXTS.cloudOnlyOffline, tone: "warning" };
}

function useLocalDataView(): BannerView | null {
  const stockConflict = useSyncStore((state) => state.stockConflict);
  const [storeStatus, setStoreStatus] = useState(getLocalDbStatus);
  const mayOpen = useMayOpen();
  useEffect(() => onLocalDbError(() => setStoreStatus(getLocalDbStatus())), []);
  if (!shouldRunLocalOutboxSync()) return null;
  return bannerForSession(localDataBannerView({ stockConflict, localStoreOk: storeStatus.ok, localStoreMessage: storeStatus.message }), mayOpen);
}

/**
 * What the frame has to say above the page (sync, the device's copy, saved
 * branch settings, offline readiness, the local store), as one strip: a
 * stack of banners pushed the bill a fifth of the screen down.
 */
export function FrameBanners() {
  const sync = useSyncBannerView();
  const deviceCopy = useDeviceCopyView();
  const savedBranchSettings = useSavedBranchSettingsView();
  const readiness = useOfflineReadinessView();
  const cloudOnly = useCloudOnlyView();
  const localData = useLocalDataView();
  const view = frameBannerView({ sync, deviceCopy, savedBranchSettings, readiness, cloudOnly, localData });
  if (!view) return null;
  const testIds = new Map<BannerView, string>();
  if (sync) testIds.set(sync, "sync-banner");
  if (readiness) testIds.set(readiness, "offline-readiness-banner");
  if (cloudOnly) testIds.set(cloudOnly, "cloud-only-banner");
  if (localData) testIds.set(localData, "local-data-banner");
  return <Banner view={view} testIds={testIds} />;
}

/** A delayed bulk delete, with its countdown and the way to keep the records. */
export function BulkDeleteBanner() {
  const job = useBulkJobBannerStore((state) => state.job);
  const clear = useBulkJobBannerStore((state) => state.clear);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!job) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [job]);
  const seconds = job ? bulkJobSecondsLeft(job.expiresAt, now) : 0;
  useEffect(() => {
    if (job && seconds === 0) clear();
  }, [job, seconds, clear]);
  if (!job || seconds === 0) return null;
  return (
    <div role="status" className="flex items-center gap-3 border-b border-amber-200 bg-amber-50 px-4 py-2 text-sm text-amber-950 dark:border-amber-900 dark:bg-amber-950 dark:text-amber-50">
      {drawIcon(Trash2, "size-4 shrink-0")}
      <span className="flex-1">{BULK_JOB_TEXTS.deleting(job.count, job.label, seconds)}</span>
      <Button
        size="sm"
        variant="outline"
        onClick={() => {
          job.undo();
          clear();
        }}
      >
        {BULK_JOB_TEXTS.undo}
      </Button>
    </div>
  );
}
