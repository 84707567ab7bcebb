"use client";
// The packing board's state and actions: the slips, the chosen slip's pack
// sessions, the scan cache, pack actions (queued while offline), the overage
// dialog, removal, board moves, truck number, refresh and sync. The decisions
// themselves live in lib/warehouse/pack-board; this hook sequences them
// against the server, one user action at a time.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { useWarehouseLanguage } from "@/hooks/use-warehouse-language";
import { nativeShellReachabilityMessage } from "@/lib/api/shell-reachability";
import { ApiClientError } from "@/lib/api/api-errors";
import { useKeyActivity } from "@/components/billing/scanner-hooks";
import { msUntilKeysStill, type KeyActivity } from "@/lib/billing/wedge-scanner";
import { useAuthStore } from "@/lib/session/auth-store";
import { browserIsOffline, browserIsOnline } from "@/lib/shell/browser-online";
import { useBrowserOnline } from "@/lib/shell/use-browser-online";
import type { OrderActivityEvent } from "@/lib/wholesale/order-activity";
import {
  addScanLocally,
  attemptsFor,
  burstSummary,
  refusalBeforeOpening,
  cleanScanCode,
  formatPackDay,
  isDraftSlip,
  isPackableSlip,
  isSlipLineFullMessage,
  linesSignature,
  mergeSessions,
  nextActiveAfterLoad,
  openSessionForProduct,
  PACK_BOARD_TEXTS,
  pausedRefusal,
  removeScanLocally,
  routeScan,
  scanProductKey,
  sessionTitle,
  splitScanCodes,
  unknownScan,
  withPackedPieces,
  type BoardOrder,
  type WarehouseCarton,
  type WarehouseScanResult,
} from "@/lib/warehouse/pack-board";
import { fetchBoardOrders, fetchSlipActivity, lookupScan, packAnswerMissing, postPackAction } from "@/lib/warehouse/pack-calls";
import {
  pendingCartonIds,
  queuedItem,
  newPackEventId,
  readOutbox,
  replayOutbox,
  writeOutbox,
  type OutboxOwner,
  type WarehousePackAction,
} from "@/lib/warehouse/pack-outbox";
import { isOtherProductRefusal, translateWarehouseServerMessage } from "@/lib/warehouse/warehouse-server-messages";
import { armScanInput } from "@/lib/warehouse/scan-input-rules";
import { floorText, joinedWords, partialWords, plainWords, serverWords, type FloorWords } from "@/lib/warehouse/floor-words";
import { warehouseText } from "@/lib/warehouse/warehouse-texts";
import { packPrefsKey, parseRememberedTruck, rememberedTruckText, truckShownFor, truckToSendOnOpen, type RememberedTruck } from "@/lib/warehouse/pack-truck";
import { readSessionSecret, writeSessionSecret } from "@/lib/shell/organization-session-secrets";

export const SCAN_CACHE_MS = 60_000;
export const REFRESH_DEBOUNCE_MS = 450;
export const TRUCK_DEBOUNCE_MS = 450;
const VIBRATE_MS = 35;

export const PACK_HOOK_TEXTS = {
  noOrganization: "No organization",
  scanFailed: "Scan failed",
  refused: (count: number, reason: string) => `${count} refused: ${reason}`,
  printed: (date: string) => `Printed ${date}`,
  mfg: (date: string) => `MFG ${date}`,
} as const;

export type StatusTone = "ok" | "error" | "neutral";
export interface BoardStatusLine {
  text: string;
  tone: StatusTone;
}

/** The status line as kept: words said in whatever language the floor has when it is shown. */
interface StatusWords {
  words: FloorWords;
  tone: StatusTone;
}

type AddOutcome = "ok" | "duplicate" | "failed" | { overage: OverageItem };

/** An add refused because the pack already holds another product: routed again once, into the pack of its own product. */
type AddAttempt = AddOutcome | "otherProduct";

/** A failure the server never answered (`unanswered`) did not count: the floor is told to repeat it online. */
type Sent = { ok: true; data: Record<string, unknown> | null } | { ok: false; message: string; words: FloorWords; unanswered: boolean };

/** What an action the server never answered was: a scan (it did not count) or a board move (not saved). */
type SendKind = "scan" | "move";

export type RemoveReason = "wrong_scan" | "damaged" | "other";

/** A code the server refused because its slip line is full, waiting for the user's "add extra anyway". */
export interface OverageItem {
  cartonId: string;
  raw: string;
  lookup: WarehouseScanResult | null;
}

interface Sessions {
  cartons: WarehouseCarton[];
  activeId: string | null;
  slipId: string | null;
}

function vibrate(): void {
  if (typeof navigator !== "undefined" && typeof navigator.vibrate === "function") navigator.vibrate(VIBRATE_MS);
}

function storage(): Storage | null {
  return typeof window === "undefined" ? null : window.localStorage;
}

function readTruck(orgId: string | null): RememberedTruck | null {
  if (!orgId) return null;
  return parseRememberedTruck(readSessionSecret(packPrefsKey(orgId)));
}

function writeTruck(orgId: string | null, remembered: RememberedTruck): void {
  if (!orgId) return;
  writeSessionSecret(packPrefsKey(orgId), rememberedTruckText(remembered));
}

export function usePackBoard(requestedOrderId: string | null) {
  const { language, t } = useWarehouseLanguage();
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const timeZone = useAuthStore((state) => state.timezone);

  const [orders, setOrders] = useState<BoardOrder[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [chosenId, setChosenId] = useState<string | null>(requestedOrderId);
  const [sessions, setSessionsState] = useState<Sessions>({ cartons: [], activeId: null, slipId: null });
  const sessionsRef = useRef<Sessions>(sessions);
  const [events, setEvents] = useState<OrderActivityEvent[]>([]);
  const [statusWords, setStatusState] = useState<StatusWords | null>(null);
  const statusRef = useRef<StatusWords | null>(null);
  const setStatus = useCallback((next: StatusWords | null | ((current: StatusWords | null) => StatusWords | null)) => {
    const value = typeof next === "function" ? next(statusRef.current) : next;
    statusRef.current = value;
    setStatusState(value);
  }, []);
  const [metaLine, setMetaLine] = useState<string | null>(null);
  const [notice, setNotice] = useState<FloorWords | null>(null);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const scanQueue = useRef<string[] | null>(null);
  const [scanValue, setScanValueState] = useState("");
  // The last key and the last change of the scan field: a scanner still
  // typing the next code of a burst keeps the run open, so that code joins it.
  const lastKey = useKeyActivity(true);
  const scanValueChanged = useRef<KeyActivity | null>(null);
  const setScanValue = useCallback((value: string) => {
    const now = performance.now();
    scanValueChanged.current = { sentAt: now, handledAt: now };
    setScanValueState(value);
  }, []);
  const msUntilScannerStill = useCallback(() => {
    const now = performance.now();
    return Math.max(msUntilKeysStill(scanValueChanged.current, now), msUntilKeysStill(lastKey.current, now));
  }, [lastKey]);
  const [truckNumber, setTruckState] = useState("");
  const [overage, setOverage] = useState<OverageItem[] | null>(null);
  const online = useBrowserOnline();
  const newPackRef = useRef(false);
  const cache = useRef(new Map<string, { at: number; result: WarehouseScanResult }>());
  const signatures = useRef(new Map<string, string>());
  const refreshTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const truckTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const truckSentFor = useRef<string | null>(null);

  useEffect(() => setChosenId(requestedOrderId), [requestedOrderId]);

  const setSessions = useCallback((next: Sessions) => {
    sessionsRef.current = next;
    setSessionsState(next);
  }, []);

  /** Runs one user action with the board marked busy, so no other action starts meanwhile. */
  const whileBusy = useCallback(async <T>(work: () => Promise<T>): Promise<T> => {
    busyRef.current = true;
    setBusy(true);
    try {
      return await work();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const owner = useMemo<OutboxOwner | null>(() => (orgId ? { organizationId: orgId, userId } : null), [orgId, userId]);
  const slip = useMemo(() => orders?.find((order) => order.id === chosenId) ?? null, [orders, chosenId]);
  const packable = isPackableSlip(slip);


  const translate = useCallback((message: string) => translateWarehouseServerMessage(language, message), [language]);

  // -------------------------------------------------------------------------
  // Loading

  const applyBoard = useCallback(
    (list: BoardOrder[]) => {
      setOrders(list);
      const current = sessionsRef.current;
      const chosen = list.find((order) => order.id === chosenIdRef.current) ?? null;
      if (!chosen) return;
      const queue = owner ? readOutbox(storage()) : [];
      const merged = mergeSessions({
        local: current.cartons,
        server: chosen.cartons,
        sameSlip: current.slipId === chosen.id,
        activeId: current.slipId === chosen.id ? current.activeId : null,
        newPackRequested: newPackRef.current,
        pendingCartonIds: owner ? pendingCartonIds(queue, owner) : new Set(),
        userId,
      });
      setSessions({ ...merged, slipId: chosen.id });
      const signature = linesSignature(chosen.lines);
      const before = signatures.current.get(chosen.id);
      if (before !== undefined && before !== signature) setNotice(() => floorText("slipUpdated"));
      signatures.current.set(chosen.id, signature);
    },
    [owner, setSessions, t, userId],
  );

  const chosenIdRef = useRef(chosenId);
  useEffect(() => {
    chosenIdRef.current = chosenId;
  }, [chosenId]);

  const reloadActivity = useCallback(async () => {
    const id = chosenIdRef.current;
    if (!id) return;
    try {
      setEvents(await fetchSlipActivity<OrderActivityEvent>(id));
    } catch {
      // The activity list keeps what it showed.
    }
  }, []);

  const reload = useCallback(
    async (silent: boolean) => {
      if (!orgId) return;
      try {
        const list = await fetchBoardOrders();
        setLoadError(null);
        applyBoard(list);
      } catch (error) {
        if (silent) return;
        const message =
          error instanceof ApiClientError ? translate(error.message) : error instanceof TypeError ? translate(nativeShellReachabilityMessage(error)) : t("couldNotLoadSlips");
        setLoadError(message || t("couldNotLoadSlips"));
        setOrders((current) => current ?? []);
      }
      await reloadActivity();
    },
    [orgId, applyBoard, translate, t, reloadActivity],
  );

  useEffect(() => {
    void reload(false);
  }, [reload, chosenId]);

  // A pack's answer moves the slip's line counts on the board at once
  // (withPackedPieces); the slip and its activity are then read again after
  // every scan or list, so what stays on screen is what the server holds (a
  // line the board could not follow, a bundle of another size, another
  // device's scans).
  const notePacked = useCallback((inventoryItemId: string | null, deltaPcs: number | null) => {
    const slipId = chosenIdRef.current;
    setOrders((current) => (current && slipId ? (withPackedPieces(current, slipId, inventoryItemId, deltaPcs) ?? current) : current));
  }, []);

  const scheduleRefresh = useCallback(() => {
    if (refreshTimer.current) clearTimeout(refreshTimer.current);
    refreshTimer.current = setTimeout(() => void reload(true), REFRESH_DEBOUNCE_MS);
  }, [reload]);

  /** Reads the slip now (the overage dialog is about to open over its counts). */
  const refreshNow = useCallback(async () => {
    if (refreshTimer.current) clearTimeout(refreshTimer.current);
    refreshTimer.current = null;
    await reload(true);
  }, [reload]);

  useEffect(
    () => () => {
      if (refreshTimer.current) clearTimeout(refreshTimer.current);
      if (truckTimer.current) clearTimeout(truckTimer.current);
    },
    [],
  );

  // -------------------------------------------------------------------------
  // Sending

  const send = useCallback(
    async (action: Omit<WarehousePackAction, "eventId">, silent = false, kind: SendKind = "move"): Promise<Sent> => {
      if (!orgId || !owner) return { ok: false, message: PACK_HOOK_TEXTS.noOrganization, words: plainWords(PACK_HOOK_TEXTS.noOrganization), unanswered: false };
      if (browserIsOffline()) {
        const queue = readOutbox(storage());
        writeOutbox(storage(), [...queue, queuedItem(action, owner)]);
        if (!silent) setStatus({ words: floorText("offlineSaved"), tone: "neutral" });
        return { ok: true, data: null };
      }
      const answer = await postPackAction(orgId, { ...action, eventId: newPackEventId() } as WarehousePackAction);
      if (answer.status !== null && answer.status >= 200 && answer.status < 300) return { ok: true, data: answer.data };
      if (packAnswerMissing(answer)) {
        const key = kind === "scan" ? "scanNotCounted" : "moveNotSaved";
        if (!silent) setStatus({ words: floorText(key), tone: "error" });
        return { ok: false, message: warehouseText("en", key), words: floorText(key), unanswered: true };
      }
      // A refusal says the server's words; one without words says what failed.
      const message = answer.message ?? PACK_HOOK_TEXTS.scanFailed;
      const words = answer.message !== null ? serverWords(answer.message) : floorText(kind === "scan" ? "scanFailed" : "moveFailed");
      if (!silent) setStatus({ words, tone: "error" });
      return { ok: false, message, words, unanswered: false };
    },
    [orgId, owner, t, translate],
  );

  const lookup = useCallback(async (raw: string): Promise<WarehouseScanResult | null> => {
    const cleaned = cleanScanCode(raw);
    if (cleaned === "") return unknownScan("");
    const cached = cache.current.get(cleaned);
    if (cached && Date.now() - cached.at < SCAN_CACHE_MS) return cached.result;
    try {
      const result = await lookupScan(cleaned);
      cache.current.set(cleaned, { at: Date.now(), result });
      return result;
    } catch {
      // No answer: the scan stops here.
      return null;
    }
  }, []);

  const activate = useCallback(
    (id: string | null) => {
      setSessions({ ...sessionsRef.current, activeId: id });
    },
    [setSessions],
  );

  const replaceCarton = useCallback(
    (next: WarehouseCarton) => {
      const current = sessionsRef.current;
      setSessions({ ...current, cartons: current.cartons.map((carton) => (carton.id === next.id ? next : carton)) });
    },
    [setSessions],
  );

  /** Makes a session active for the product, opening one when needed; null when none could be had. */
  const openSession = useCallback(
    async (scan: WarehouseScanResult | null, forced: boolean, kind: SendKind = "move"): Promise<WarehouseCarton | null> => {
      if (!slip || !isPackableSlip(slip)) return null;
      if (!forced) {
        const existing = openSessionForProduct(sessionsRef.current.cartons, scanProductKey(scan), userId);
        if (existing) {
          activate(existing.id);
          return existing;
        }
      }
      const sent = await send({ action: "ensure_pack_session", wholesaleOrderId: slip.id, staffId: null, forceNew: true, inventoryItemId: scan?.inventoryItemId ?? null }, false, kind);
      if (!sent.ok) return null;
      const raw = (sent.data?.carton ?? null) as { id?: unknown; code?: unknown; cartonCode?: { code?: unknown } } | null;
      const id = typeof raw?.id === "string" ? raw.id : null;
      if (!id) {
        setStatus({ words: floorText("cartonError"), tone: "error" });
        return null;
      }
      const code = typeof raw?.cartonCode?.code === "string" ? raw.cartonCode.code : typeof raw?.code === "string" ? raw.code : "";
      const carton: WarehouseCarton = { id, code: code || PACK_BOARD_TEXTS.pack(id), boardStatus: "OPEN", staffId: null, staffName: null, openedBy: userId, scans: [], packedLines: [] };
      const current = sessionsRef.current;
      setSessions({ ...current, cartons: [...current.cartons.filter((entry) => entry.id !== id), carton], activeId: id });
      newPackRef.current = false;
      return carton;
    },
    [slip, send, activate, setSessions, t, userId],
  );

  /**
   * The add attempts for one code into one session; "overage" when the dialog
   * took over; "otherProduct" (only when `mayReroute`) when the pack turned out
   * to hold another product, for the caller to route the code once more.
   */
  const addToSession = useCallback(
    async (cartonId: string, raw: string, scan: WarehouseScanResult | null, confirming: boolean, mayReroute = false): Promise<AddAttempt> => {
      const { actions, fallbackText } = attemptsFor(scan?.kind ?? null);
      const code = scan?.code || cleanScanCode(raw);
      let remembered: FloorWords = floorText(fallbackText);
      for (const action of actions) {
        const body =
          action === "add_bundle"
            ? { action, bundleCode: code, cartonId, staffId: null, confirmSlipOverage: confirming }
            : { action, scanCode: code, cartonId, staffId: null, confirmSlipOverage: confirming };
        const sent = await send(body, true, "scan");
        if (!sent.ok) {
          // Without an answer no other attempt can fare better: the scan did not count.
          if (sent.unanswered) {
            setStatus({ words: sent.words, tone: "error" });
            return "failed";
          }
          if (isSlipLineFullMessage(sent.message)) {
            if (confirming) {
              setStatus({ words: sent.message.trim() !== "" ? serverWords(sent.message) : floorText("slipLineFullConfirm"), tone: "error" });
              return "failed";
            }
            return { overage: { cartonId, raw, lookup: scan } };
          }
          if (mayReroute && isOtherProductRefusal(sent.message)) return "otherProduct";
          remembered = sent.words;
          continue;
        }
        const carton = sessionsRef.current.cartons.find((entry) => entry.id === cartonId);
        if (carton) replaceCarton(addScanLocally(carton, raw, scan));
        // Queued offline (no answer): the board is read again once it is sent.
        if (sent.data !== null && sent.data.duplicate !== true) notePacked(scan?.inventoryItemId ?? null, scan?.qtyPcs ?? null);
        if (scan?.kind === "BUNDLE") {
          const printed = formatPackDay(scan.printedAt, timeZone);
          const mfg = formatPackDay(scan.manufacturingDate, timeZone);
          const parts = [scan.supplierName, printed ? PACK_HOOK_TEXTS.printed(printed) : null, mfg ? PACK_HOOK_TEXTS.mfg(mfg) : null].filter(
            (part): part is string => Boolean(part),
          );
          setMetaLine(parts.length > 0 ? parts.join(" · ") : null);
        }
        return sent.data?.duplicate === true ? "duplicate" : "ok";
      }
      setStatus({ words: remembered, tone: "error" });
      return "failed";
    },
    [send, translate, t, replaceCarton, timeZone, notePacked],
  );

  /** Routes one looked-up code into a pack and adds it; `mayReroute` on the first try only. */
  const routeInto = useCallback(
    async (cleaned: string, scan: WarehouseScanResult, mayReroute: boolean): Promise<AddAttempt> => {
      const { cartons, activeId } = sessionsRef.current;
      const route = routeScan(cartons, activeId, scan, userId);
      let target: WarehouseCarton | null;
      if (route.kind === "refuse") {
        setStatus({ words: floorText(route.text), tone: "error" });
        return "failed";
      }
      const name = scan.productName ?? PACK_BOARD_TEXTS.item;
      if (route.kind === "use") {
        target = cartons.find((carton) => carton.id === route.cartonId) ?? null;
        if (target && target.id !== activeId) activate(target.id);
        if (route.notice === "switchedProduct") setStatus({ words: floorText("packSessionSwitchedProduct", { name }), tone: "neutral" });
      } else {
        // A code no pack can take is refused before a pack is opened for it, so
        // a mistyped code leaves no empty pack behind and the target where it was.
        const refusal = refusalBeforeOpening(scan.kind);
        if (refusal !== null) {
          setStatus({ words: floorText(refusal), tone: "error" });
          return "failed";
        }
        target = await openSession(scan, route.forced, "scan");
        if (!target) return "failed";
        if (route.notice === "switchedProduct") setStatus({ words: floorText("packSessionSwitchedProduct", { name }), tone: "neutral" });
        if (route.notice === "routedToOpenPack") setStatus({ words: floorText("scanRoutedToOpenPack", { code: sessionTitle(target) }), tone: "neutral" });
      }
      if (!target) return "failed";
      const paused = pausedRefusal(target);
      if (paused) {
        setStatus({ words: floorText(paused), tone: "error" });
        return "failed";
      }
      return addToSession(target.id, cleaned, scan, false, mayReroute);
    },
    [activate, openSession, addToSession, t, userId],
  );

  const routeOne = useCallback(
    async (raw: string): Promise<AddOutcome> => {
      const cleaned = cleanScanCode(raw);
      if (cleaned === "") return "failed";
      const scan = await lookup(cleaned);
      if (scan === null) {
        // No answer says nothing about the code: it is not called bad.
        setStatus({ words: floorText("scanNeedsOnline"), tone: "error" });
        return "failed";
      }
      // A pack another scanner filled with its product a moment ago refuses
      // this one: the slip is read again (the pack then shows what it holds)
      // and the code goes once more, into the pack of its own product.
      const first = await routeInto(cleaned, scan, true);
      if (first !== "otherProduct") return first;
      await refreshNow();
      const second = await routeInto(cleaned, scan, false);
      return second === "otherProduct" ? "failed" : second;
    },
    [lookup, routeInto, refreshNow],
  );

  const submitScans = useCallback(
    async (text: string) => {
      const codes = splitScanCodes(text);
      if (codes.length === 0 || !packable) return;
      // A scanner sends code after code: those that come while a run is under
      // way join it instead of being dropped.
      if (scanQueue.current !== null) {
        setScanValue("");
        scanQueue.current.push(...codes);
        return;
      }
      if (busyRef.current) return;
      setScanValue("");
      const queue = [...codes];
      scanQueue.current = queue;
      // Every code is handled in order; a full slip line waits for the overage
      // dialog while the codes after it still go through.
      const { ok, duplicates, waiting, refusal } = await whileBusy(async () => {
        const tally = { ok: 0, duplicates: 0, waiting: [] as OverageItem[], refusal: null as FloorWords | null };
        try {
          for (let index = 0; ; index += 1) {
            // With the overage dialog to open, the run ends only once the keys
            // have stopped for a scanner's idle time (longer when the page was
            // behind with them): otherwise the dialog would open in the middle
            // of a burst and take its keys (an Enter would dismiss it).
            while (index >= queue.length && tally.waiting.length > 0) {
              const wait = msUntilScannerStill();
              if (wait <= 0) break;
              await new Promise((resolve) => setTimeout(resolve, wait));
            }
            if (index >= queue.length) break;
            const code = queue[index] as string;
            const result = await routeOne(code);
            if (result === "ok" || result === "duplicate") tally.ok += 1;
            if (result === "duplicate") tally.duplicates += 1;
            if (result === "failed") tally.refusal = statusRef.current?.words ?? tally.refusal;
            if (typeof result === "object") tally.waiting.push(result.overage);
          }
        } finally {
          scanQueue.current = null;
        }
        return tally;
      });
      const total = queue.length;
      if (ok > 0) vibrate();
      // Codes refused in a later run join those the open dialog already holds;
      // the dialog opens over the slip's counts as the server has them.
      if (waiting.length > 0) {
        await refreshNow();
        setOverage((current) => [...(current ?? []), ...waiting]);
      } else scheduleRefresh();
      const summary = burstSummary({ codes: total, ok, duplicates, waiting: waiting.length, refusal: refusal === null ? null : "refused", offline: browserIsOffline() });
      if (summary.kind === "keep") return;
      if (summary.kind === "offline") setStatus({ words: floorText("offlineSaved"), tone: "neutral" });
      else if (summary.kind === "duplicate") setStatus({ words: floorText("bundleAlreadyInThisCarton"), tone: "neutral" });
      else if (summary.kind === "added") setStatus({ words: total > 1 ? floorText("scansAdded", { count: ok }) : floorText("added"), tone: "ok" });
      else if (summary.kind === "waiting") setStatus(null);
      else if (summary.kind === "partial") {
        const reason = summary.reason === "full" || refusal === null ? floorText("slipLineFullConfirm") : refusal;
        setStatus({ words: partialWords(ok, total - ok, reason), tone: "error" });
      }
    },
    [packable, whileBusy, routeOne, scheduleRefresh, refreshNow, setScanValue, msUntilScannerStill, t],
  );

  const confirmOverage = useCallback(async () => {
    if (!overage || busyRef.current) return;
    await whileBusy(async () => {
      const left: OverageItem[] = [];
      let added = 0;
      for (const item of overage) {
        const result = await addToSession(item.cartonId, item.raw, item.lookup, true);
        if (result === "ok" || result === "duplicate") added += 1;
        else left.push(item);
      }
      if (added > 0) vibrate();
      scheduleRefresh();
      if (left.length === 0) {
        setOverage(null);
        setScanValue("");
        setStatus({ words: added > 1 ? floorText("scansAdded", { count: added }) : floorText("added"), tone: "ok" });
      } else if (added > 0) {
        setOverage(left);
        setStatus((current) => ({ words: partialWords(added, left.length, current?.words ?? plainWords("")), tone: "error" }));
      }
    });
  }, [overage, whileBusy, addToSession, scheduleRefresh, t]);

  // -------------------------------------------------------------------------
  // Removal

  const removeCodes = useCallback(
    async (text: string, reason: RemoveReason, otherText: string): Promise<boolean> => {
      const codes = splitScanCodes(text);
      if (codes.length === 0 || busyRef.current || !packable) return false;
      const reasonText =
        reason === "wrong_scan"
          ? t("removeReasonWrongScanValue")
          : reason === "damaged"
            ? t("removeReasonDamagedValue")
            : otherText.trim().length >= 2
              ? otherText.trim()
              : t("removeReasonOtherValue");
      const returnReason = reason === "wrong_scan" ? "WRONG_ITEM" : reason === "damaged" ? "DEFECTIVE" : "OTHER";
      const removed = await whileBusy(async () => {
        let carton = sessionsRef.current.cartons.find((entry) => entry.id === sessionsRef.current.activeId) ?? null;
        if (!carton || carton.boardStatus !== "OPEN") carton = await openSession(null, false);
        if (!carton) {
          setStatus({ words: floorText("scanCartonFirst"), tone: "error" });
          return 0;
        }
        let removed = 0;
        for (const code of codes) {
          if (browserIsOffline()) {
            setStatus({ words: floorText("removeNeedsOnline"), tone: "error" });
            continue;
          }
          if (reasonText.trim().length < 2) {
            setStatus({ words: floorText("removeReasonTooShort"), tone: "error" });
            continue;
          }
          const scan = await lookup(code);
          const bundleCode = scan?.code || cleanScanCode(code);
          const sent = await send(
            { action: "remove_bundle", bundleCode, reason: reasonText, cartonId: carton.id, staffId: null, returnReason, returnNote: returnReason === "OTHER" ? reasonText : null },
            true,
          );
          if (!sent.ok) {
            setStatus({ words: sent.words, tone: "error" });
            continue;
          }
          cache.current.delete(cleanScanCode(code));
          cache.current.delete(bundleCode);
          const current = sessionsRef.current.cartons.find((entry) => entry.id === carton?.id);
          if (current) replaceCarton(removeScanLocally(current, code, scan));
          notePacked(scan?.inventoryItemId ?? null, scan?.qtyPcs ? -scan.qtyPcs : null);
          removed += 1;
        }
        return removed;
      });
      if (removed > 0) {
        scheduleRefresh();
        vibrate();
        if (removed === codes.length) setStatus({ words: removed > 1 ? floorText("removesAdded", { count: removed }) : floorText("bundleRemoved"), tone: "ok" });
      }
      return removed === codes.length;
    },
    [packable, whileBusy, openSession, lookup, send, translate, replaceCarton, scheduleRefresh, notePacked, t],
  );

  // -------------------------------------------------------------------------
  // Board moves

  const setBoard = useCallback(
    async (cartonId: string, next: "HOLD" | "FILLED" | "OPEN") => {
      if (!packable || busyRef.current) return;
      await whileBusy(async () => {
        const sent = await send({ action: "set_carton_board", cartonId, status: next, staffId: null });
        if (!sent.ok) return;
        const carton = sessionsRef.current.cartons.find((entry) => entry.id === cartonId);
        if (carton) replaceCarton({ ...carton, boardStatus: next });
        if (browserIsOnline()) setStatus({ words: floorText(next === "HOLD" ? "cartonHeld" : next === "FILLED" ? "cartonFilled" : "cartonResumed"), tone: "ok" });
        scheduleRefresh();
      });
    },
    [packable, whileBusy, send, replaceCarton, scheduleRefresh, t],
  );

  const loadCarton = useCallback(
    async (cartonId: string) => {
      if (!slip || !packable || busyRef.current) return;
      // A draft leaves only once the office has fixed its quantities.
      if (isDraftSlip(slip)) {
        setStatus({ words: floorText("draftNeedsOffice"), tone: "error" });
        return;
      }
      await whileBusy(async () => {
        const sent = await send({ action: "load_carton", cartonId, wholesaleOrderId: slip.id, truckNumber: truckNumber.trim() || null, staffId: null });
        if (!sent.ok) return;
        const current = sessionsRef.current;
        const cartons = current.cartons.map((carton) => (carton.id === cartonId ? { ...carton, boardStatus: "LOADED" as const } : carton));
        setSessions({ ...current, cartons, activeId: nextActiveAfterLoad(cartons, cartonId) });
        setScanValue("");
        if (browserIsOnline()) setStatus({ words: floorText("cartonLoaded"), tone: "ok" });
        scheduleRefresh();
      });
    },
    [slip, packable, whileBusy, send, truckNumber, setSessions, setScanValue, scheduleRefresh, t],
  );

  const newPack = useCallback(async () => {
    if (!packable || busyRef.current) return;
    newPackRef.current = true;
    try {
      await whileBusy(async () => {
        const carton = await openSession(null, true);
        if (carton) setStatus({ words: floorText("newCartonHint"), tone: "ok" });
      });
    } finally {
      armScanInput();
    }
  }, [packable, whileBusy, openSession, t]);

  const sendToOwner = useCallback(async () => {
    if (!slip || busyRef.current) return;
    await whileBusy(async () => {
      const sent = await send({ action: "send_to_owner", wholesaleOrderId: slip.id });
      if (!sent.ok) return;
      setStatus({ words: floorText("sentBilling"), tone: "ok" });
      scheduleRefresh();
    });
  }, [slip, whileBusy, send, scheduleRefresh, t]);

  // -------------------------------------------------------------------------
  // Truck number

  // The number always goes to the slip it was typed on, even when another slip
  // is open by the time the pause after the last keystroke ends.
  const sendTruck = useCallback(
    (slipId: string, value: string) => {
      void send({ action: "set_order_truck", wholesaleOrderId: slipId, truckNumber: value.trim() || null, staffId: null }, true);
    },
    [send],
  );

  const setTruckNumber = useCallback(
    (value: string) => {
      if (!slip || !isPackableSlip(slip)) return;
      const upper = value.toUpperCase();
      const slipId = slip.id;
      setTruckState(upper);
      writeTruck(orgId, { orderId: slipId, userId, truckNumber: upper });
      if (truckTimer.current) clearTimeout(truckTimer.current);
      truckTimer.current = setTimeout(() => sendTruck(slipId, upper), TRUCK_DEBOUNCE_MS);
    },
    [slip, orgId, userId, sendTruck],
  );

  // When a slip opens its field shows this user's number for it, else the
  // slip's own; a number this user typed on it that never reached the server
  // is sent once. Another slip's or another user's number is never sent.
  useEffect(() => {
    if (!slip || truckSentFor.current === slip.id) return;
    truckSentFor.current = slip.id;
    const remembered = readTruck(orgId);
    setTruckState(truckShownFor(slip, remembered, userId));
    const pending = isPackableSlip(slip) ? truckToSendOnOpen(slip, remembered, userId) : null;
    if (pending !== null) sendTruck(slip.id, pending);
  }, [slip, orgId, userId, sendTruck]);

  // -------------------------------------------------------------------------
  // Sync

  const sync = useCallback(async () => {
    if (!orgId || !owner || busyRef.current) return;
    await whileBusy(async () => {
      const original = readOutbox(storage());
      const report = await replayOutbox(original, owner, (payload) => postPackAction(orgId, payload));
      // Actions queued while the replay ran (another tab) stay behind the kept ones.
      const replayedIds = new Set(original.map((item) => item.eventId));
      writeOutbox(storage(), [...report.queue, ...readOutbox(storage()).filter((item) => !replayedIds.has(item.eventId))]);
      const result = floorText("syncResult", { ok: report.ok, failed: report.pending });
      const [firstRefusal] = report.refused;
      const refusedCount = report.refused.length;
      const reason = firstRefusal?.message ? serverWords(firstRefusal.message) : floorText("scanFailed");
      const words = firstRefusal ? joinedWords(result, (language) => PACK_HOOK_TEXTS.refused(refusedCount, reason(language))) : result;
      setStatus({ words, tone: report.pending > 0 || refusedCount > 0 ? "error" : "ok" });
    });
    await reload(false);
  }, [orgId, owner, whileBusy, reload]);

  const choose = useCallback(
    (id: string | null) => {
      truckSentFor.current = null;
      setTruckState("");
      setChosenId(id);
      setStatus(null);
      setMetaLine(null);
      setNotice(null);
      setEvents([]);
    },
    [],
  );

  const status = useMemo<BoardStatusLine | null>(() => (statusWords ? { text: statusWords.words(language), tone: statusWords.tone } : null), [statusWords, language]);

  return {
    t,
    language,
    orgId,
    timeZone,
    orders,
    loadError,
    chosenId,
    choose,
    slip,
    packable,
    cartons: sessions.slipId === chosenId ? sessions.cartons : [],
    activeId: sessions.slipId === chosenId ? sessions.activeId : null,
    activate,
    events,
    status,
    metaLine,
    notice: notice ? notice(language) : null,
    busy,
    online,
    scanValue,
    setScanValue,
    submitScans,
    overage,
    cancelOverage: () => setOverage(null),
    confirmOverage,
    removeCodes,
    setBoard,
    loadCarton,
    newPack,
    sendToOwner,
    truckNumber,
    setTruckNumber,
    sync,
    reloadBoard: () => void reload(false),
  };
}
