"use client";
// "Scan & pack": the loading board of slips to pack and, for one slip, the
// pack view where bundles are scanned into packs, packs are held, filled,
// resumed and loaded, and the slip is sent to the owner for billing.
import { ArrowLeft, RefreshCw } from "lucide-react";
import { useSearchParams } from "next/navigation";
import { useMemo, useState } from "react";

import { CameraScanButton } from "@/components/billing/camera-scan-button";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "@/components/ui/sheet";
import { canManageWholesaleOrders } from "@/lib/access/wholesale-staff-access";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { useRouteGuardState } from "@/lib/session/route-guard-store";
import { stateNameForCode } from "@/lib/vocabulary/gst-states";
import { todayInTimeZone, zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";
import { activityActorText, orderActivityLabel } from "@/lib/wholesale/order-activity";
import {
  boardSlips,
  formatPackDay,
  isDraftSlip,
  isEmptySession,
  isMixed,
  isReadyForOwner,
  lineCategory,
  lineExtra,
  lineShort,
  NO_BOARD_FILTERS,
  scanTargetOf,
  sessionCodeOf,
  sessionStrip,
  sessionSummary,
  sessionTitle,
  slipBarSummary,
  sortSlipLines,
  type BoardDateChip,
  type BoardFilters,
  type BoardOrder,
  type CartonBoardStatus,
  type SlipSort,
  type WarehouseCarton,
} from "@/lib/warehouse/pack-board";
import { MANUAL_INPUT_ATTR } from "@/lib/warehouse/scan-input-rules";
import type { WarehouseTextKey } from "@/lib/warehouse/warehouse-texts";
import { cn } from "@/lib/utils";

import { BillDialog } from "@/components/wholesale/bill-dialog";
import { useToast } from "@/components/providers/toast-provider";
import { fetchOrder } from "@/lib/wholesale/order-client";
import type { WholesaleOrder } from "@/lib/wholesale/order-model";

import { ScanInput } from "./scan-input";
import { usePackBoard, type RemoveReason } from "./use-pack-board";

const PAGE_TEXTS = {
  title: "Scan & pack",
  filterPlaceholder: "Filter party, order no., item…",
  stateAll: "All",
  stateSame: "Same state",
  stateOther: "Other state",
  urgentOnly: "Urgent only",
  allDates: "All dates",
  today: "Today",
  fiveDays: "5 days",
  range: "Range",
  fromDate: "From date",
  toDate: "To date",
  urgent: "Urgent",
  updated: (date: string) => `Updated ${date}`,
  loadedOf: (loaded: number, required: number) => `${loaded}/${required} loaded`,
  packagingOpen: (count: number) => ` · ${count} packaging open`,
  linePcs: (product: string, pcs: number) => `${product} · ${pcs} pcs`,
  more: (count: number) => `+${count} more`,
  createBill: "Create bill",
  draft: "Draft slip",
  billOpenFailed: "Could not load order",
  sync: "Sync",
  pcs: (count: number) => ` · ${count} pcs`,
  extra: "Extra",
  short: "Short",
  totalExtra: (count: number) => `Extra ${count}`,
  totalShort: (count: number) => `Short ${count}`,
  allPacks: "All packs",
  close: "Close",
} as const;

const STATUS_KEYS: Readonly<Record<CartonBoardStatus, WarehouseTextKey>> = {
  OPEN: "statusOpen",
  HOLD: "statusHold",
  FILLED: "statusFull",
  LOADED: "statusLoaded",
};

function mayBillFromCard(order: BoardOrder): boolean {
  return !order.shopSaleId && order.status !== "DRAFT" && order.status !== "CANCELLED" && (order.packedQtyPcs > 0 || order.loadedQtyPcs > 0);
}

export function ScanPackPage() {
  const params = useSearchParams();
  const board = usePackBoard(params?.get("order") ?? null);
  const guard = useRouteGuardState();
  const mayBill = canManageWholesaleOrders(guard.linkedStaffAccess, guard.role);
  const mayOpenOrders = roleHasPermission(guard.role, "wholesale.orders.manage");

  if (board.chosenId && board.slip) return <PackView board={board} />;
  if (board.chosenId && board.orders !== null && !board.slip && !board.loadError) {
    return (
      <div className="space-y-3 p-4">
        <p role="alert">{board.t("slipNotFound")}</p>
        <Button variant="outline" onClick={() => board.choose(null)}>
          {board.t("back")}
        </Button>
      </div>
    );
  }
  return <LoadingBoard board={board} mayBill={mayBill} mayOpenOrders={mayOpenOrders} />;
}

type Board = ReturnType<typeof usePackBoard>;

function LoadingBoard({ board, mayBill, mayOpenOrders }: { board: Board; mayBill: boolean; mayOpenOrders: boolean }) {
  const { t } = board;
  const [filters, setFilters] = useState<BoardFilters>(NO_BOARD_FILTERS);
  const slips = useMemo(
    () => boardSlips(board.orders ?? [], filters, todayInTimeZone(board.timeZone), board.timeZone),
    [board.orders, filters, board.timeZone],
  );
  const set = (changes: Partial<BoardFilters>) => setFilters((current) => ({ ...current, ...changes }));
  // The bill opens right here: a godown supervisor may bill but has no office list to be sent to.
  const [billing, setBilling] = useState<WholesaleOrder | null>(null);
  const openBill = async (id: string) => {
    try {
      setBilling(await fetchOrder(id));
    } catch (error) {
      toast({ title: PAGE_TEXTS.billOpenFailed, description: error instanceof Error ? error.message : undefined, variant: "destructive" });
    }
  };
  const { toast } = useToast();
  const chips: [BoardDateChip, string][] = [
    ["all", PAGE_TEXTS.allDates],
    ["today", PAGE_TEXTS.today],
    ["five", PAGE_TEXTS.fiveDays],
    ["range", PAGE_TEXTS.range],
  ];
  return (
    <div className="mx-auto max-w-3xl space-y-4 p-4">
      <header>
        <h1 className="text-xs font-semibold uppercase text-neutral-500">{PAGE_TEXTS.title}</h1>
        <h2 className="text-xl font-semibold">{t("loadingBoard")}</h2>
        <p className="text-sm text-neutral-500">{t("pickSlip")}</p>
      </header>
      <div className="space-y-2" {...{ [MANUAL_INPUT_ATTR]: "" }}>
        <Input placeholder={PAGE_TEXTS.filterPlaceholder} aria-label={PAGE_TEXTS.filterPlaceholder} value={filters.search} onChange={(event) => set({ search: event.target.value })} />
        <div className="flex flex-wrap gap-2 text-sm">
          {(
            [
              ["all", PAGE_TEXTS.stateAll],
              ["same", PAGE_TEXTS.stateSame],
              ["other", PAGE_TEXTS.stateOther],
            ] as const
          ).map(([value, label]) => (
            <Button key={value} size="sm" variant={filters.state === value ? "default" : "outline"} onClick={() => set({ state: value })}>
              {label}
            </Button>
          ))}
          <label className="flex items-center gap-1">
            <input type="checkbox" checked={filters.urgentOnly} onChange={(event) => set({ urgentOnly: event.target.checked })} />
            {PAGE_TEXTS.urgentOnly}
          </label>
        </div>
        <div className="flex flex-wrap gap-2 text-sm">
          {chips.map(([value, label]) => (
            <Button key={value} size="sm" variant={filters.date === value ? "default" : "outline"} onClick={() => set({ date: value })}>
              {label}
            </Button>
          ))}
          {filters.date === "range" ? (
            <>
              <Input type="date" aria-label={PAGE_TEXTS.fromDate} className="w-40" value={filters.from} onChange={(event) => set({ from: event.target.value })} />
              <Input type="date" aria-label={PAGE_TEXTS.toDate} className="w-40" value={filters.to} onChange={(event) => set({ to: event.target.value })} />
            </>
          ) : null}
        </div>
      </div>
      {board.orders === null ? <p>{t("loadingSlips")}</p> : null}
      {board.loadError ? (
        <p role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 text-red-800">
          {board.loadError}
        </p>
      ) : null}
      {board.orders !== null && slips.length === 0 && !board.loadError ? (
        <div className="space-y-2">
          <p>{t("noSlip")}</p>
          {mayOpenOrders ? <AppLink href="/wholesale/orders">{t("partyOrders")}</AppLink> : null}
        </div>
      ) : null}
      <ul className="space-y-3">
        {slips.map((order, index) => {
          const open = order.cartons.filter((carton) => carton.boardStatus !== "LOADED").length;
          const contact = [order.partyPhone, stateNameForCode(order.shipStateCode) ?? PAGE_TEXTS.stateSame].filter(Boolean).join(" · ");
          return (
            <li key={order.id} className={cn("rounded-lg border p-3", index === 0 && "border-blue-500 ring-1 ring-blue-300")} data-testid="slip-card">
              <button type="button" className="w-full text-left" onClick={() => board.choose(order.id)}>
                <div className="flex items-center gap-2">
                  <span className="font-semibold">{order.orderNumber}</span>
                  {order.isUrgent ? <span className="rounded bg-red-100 px-1 text-xs text-red-700">{PAGE_TEXTS.urgent}</span> : null}
                  {isDraftSlip(order) ? <span className="rounded bg-amber-100 px-1 text-xs text-amber-800">{PAGE_TEXTS.draft}</span> : null}
                </div>
                <div>{order.partyName}</div>
                <div className="text-xs text-neutral-500">{PAGE_TEXTS.updated(formatPackDay(order.updatedAt ?? order.createdAt, board.timeZone))}</div>
                <div className="text-xs text-neutral-500">{contact}</div>
                <div className="text-sm">
                  {PAGE_TEXTS.loadedOf(order.loadedQtyPcs, order.requiredQtyPcs)}
                  {open > 0 ? PAGE_TEXTS.packagingOpen(open) : ""}
                </div>
                <ul className="text-xs">
                  {order.lines.slice(0, 4).map((line) => (
                    <li key={line.id}>{PAGE_TEXTS.linePcs(line.productName, line.requiredQtyPcs)}</li>
                  ))}
                  {order.lines.length > 4 ? <li>{PAGE_TEXTS.more(order.lines.length - 4)}</li> : null}
                </ul>
                <div className="mt-1 h-1.5 rounded bg-neutral-200">
                  <div
                    className="h-1.5 rounded bg-green-500"
                    style={{ width: `${order.requiredQtyPcs > 0 ? Math.min(100, Math.round((order.loadedQtyPcs / order.requiredQtyPcs) * 100)) : 0}%` }}
                  />
                </div>
              </button>
              {mayBill && mayBillFromCard(order) ? (
                <Button variant="link" className="mt-2 h-auto p-0 text-sm text-blue-700 underline" onClick={() => void openBill(order.id)}>
                  {PAGE_TEXTS.createBill}
                </Button>
              ) : null}
            </li>
          );
        })}
      </ul>
      <BillDialog order={billing} onClose={() => setBilling(null)} reload={board.reloadBoard} />
    </div>
  );
}

function SlipItems({ board, slip }: { board: Board; slip: BoardOrder }) {
  const { t } = board;
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<SlipSort>("category");
  const lines = sortSlipLines(slip.lines, sort, search);
  const totalExtra = slip.lines.reduce((total, line) => total + lineExtra(line), 0);
  const totalShort = slip.lines.reduce((total, line) => total + lineShort(line), 0);
  let lastCategory: string | null = null;
  return (
    <aside className="space-y-2 rounded-lg border p-3" aria-label={t("itemsOnSlip")}>
      <h2 className="font-semibold">
        {t("itemsOnSlip")} · {slip.orderNumber}
      </h2>
      <div className="flex gap-2">
        <Input placeholder={t("slipSearchPlaceholder")} value={search} onChange={(event) => setSearch(event.target.value)} />
        <select aria-label={t("slipSortLabel")} value={sort} onChange={(event) => setSort(event.target.value as SlipSort)} className="rounded border px-2 text-sm">
          <option value="category">{t("slipSortCategory")}</option>
          <option value="name">{t("slipSortName")}</option>
          <option value="progress">{t("slipSortProgress")}</option>
        </select>
      </div>
      <ul className="space-y-1 text-sm">
        {lines.map((line) => {
          const category = lineCategory(line.productName);
          const header = sort === "category" && category !== lastCategory ? category : null;
          lastCategory = category;
          const extra = lineExtra(line);
          const short = lineShort(line);
          const done = line.loadedQtyPcs >= line.requiredQtyPcs;
          return (
            <li key={line.id}>
              {header ? <div className="sticky top-0 bg-white text-xs font-semibold uppercase text-neutral-500">{header}</div> : null}
              <div className={cn("rounded p-1", done && "bg-green-50 text-green-800")} data-testid="slip-line">
                <div className="font-medium">{line.productName}</div>
                <div className="text-xs">{t("loadedLine", { loaded: line.loadedQtyPcs, packed: line.packedQtyPcs, required: line.requiredQtyPcs })}</div>
                {extra > 0 ? (
                  <span className="text-xs text-amber-700" title={PAGE_TEXTS.extra}>
                    {t("slipExtraBadge", { count: extra })}
                  </span>
                ) : short > 0 ? (
                  <span className="text-xs text-red-700" title={PAGE_TEXTS.short}>
                    {t("slipShortBadge", { count: short })}
                  </span>
                ) : null}
              </div>
            </li>
          );
        })}
      </ul>
      <footer className="text-xs text-neutral-600">
        {t("loadedSummary", { loaded: slip.loadedQtyPcs, required: slip.requiredQtyPcs })} · {PAGE_TEXTS.totalExtra(totalExtra)} · {PAGE_TEXTS.totalShort(totalShort)} ·{" "}
        {t("slipShowingCount", { shown: lines.length, total: slip.lines.length })}
      </footer>
    </aside>
  );
}

/** Small screens: the slip's first line that needs attention, opening the items in a sheet. */
function SlipBar({ board, slip }: { board: Board; slip: BoardOrder }) {
  const [open, setOpen] = useState(false);
  const bar = slipBarSummary(slip.lines);
  return (
    <div className="fixed inset-x-0 bottom-0 border-t bg-white p-2 md:hidden">
      <button type="button" className="flex w-full items-center gap-2 text-left text-sm" onClick={() => setOpen(true)}>
        <span className="flex-1 truncate">{bar.line ? bar.line.productName : board.t("slipPreviewTap", { count: slip.lines.length })}</span>
        {bar.extra > 0 ? <span className="rounded bg-amber-100 px-1 text-amber-800">+{bar.extra}</span> : null}
        {bar.short > 0 ? <span className="rounded bg-red-100 px-1 text-red-800">−{bar.short}</span> : null}
      </button>
      <Sheet open={open} onOpenChange={setOpen}>
        <SheetContent>
          <SheetHeader>
            <SheetTitle>{board.t("itemsOnSlip")}</SheetTitle>
            <SheetDescription>{slip.orderNumber}</SheetDescription>
          </SheetHeader>
          <SlipItems board={board} slip={slip} />
        </SheetContent>
      </Sheet>
    </div>
  );
}

function SessionTile({ board, carton, active }: { board: Board; carton: WarehouseCarton; active: boolean }) {
  return (
    <button
      type="button"
      onClick={() => board.activate(carton.id)}
      className={cn("min-w-40 rounded-md border p-2 text-left text-xs", active && "border-blue-600 bg-blue-50", isMixed(carton) && "border-red-500 text-red-700")}
      aria-pressed={active}
      data-testid="pack-tile"
    >
      <div className="font-semibold">{sessionTitle(carton)}</div>
      <div>
        {board.t(STATUS_KEYS[carton.boardStatus])} · {sessionSummary(carton)}
      </div>
      <div className="text-neutral-500">{sessionCodeOf(carton)}</div>
    </button>
  );
}

function PackView({ board }: { board: Board }) {
  const { t } = board;
  const slip = board.slip!;
  const [activityOpen, setActivityOpen] = useState(false);
  const [browseOpen, setBrowseOpen] = useState(false);
  const [browseSearch, setBrowseSearch] = useState("");
  const [removeOpen, setRemoveOpen] = useState(false);
  const cartons = board.cartons;
  const active = cartons.find((carton) => carton.id === board.activeId) ?? null;
  const target = scanTargetOf(cartons, board.activeId);
  const strip = sessionStrip(cartons, board.activeId);
  const otherOpen = cartons.filter((carton) => carton.boardStatus === "OPEN" && carton.id !== target?.id && !isEmptySession(carton)).length;
  const ready = isReadyForOwner(slip);
  const completed = slip.status === "COMPLETED";
  const newest = board.events[0];
  const browse = [...cartons]
    .filter((carton) => `${sessionTitle(carton)} ${sessionCodeOf(carton)}`.toLowerCase().includes(browseSearch.trim().toLowerCase()))
    .sort((a, b) => Number(a.boardStatus === "LOADED") - Number(b.boardStatus === "LOADED"));

  let caption: string;
  if (active && active.boardStatus !== "OPEN") caption = t("cartonPaused", { code: sessionCodeOf(active), status: t(STATUS_KEYS[active.boardStatus]) });
  else if (target) caption = t("scanInto", { code: sessionSummary(target) });
  else caption = t("scanHintHandheld");

  return (
    <div className="mx-auto max-w-5xl space-y-3 p-4">
      <header className="flex flex-wrap items-center gap-2">
        <Button variant="ghost" size="sm" onClick={() => board.choose(null)} aria-label={t("back")}>
          <ArrowLeft className="size-4" aria-hidden />
        </Button>
        <div className="flex-1">
          <h1 className="text-lg font-semibold">
            {slip.partyName} <span className="text-sm font-normal text-neutral-500">{t("itemsCount", { count: slip.requiredQtyPcs })}</span>
          </h1>
          <div className="text-sm text-neutral-500">{slip.orderNumber}</div>
        </div>
        <Button variant="outline" size="sm" onClick={() => void board.sync()} disabled={board.busy}>
          <RefreshCw className="size-4" aria-hidden /> {PAGE_TEXTS.sync}
        </Button>
        <label className="flex items-center gap-1 text-sm" {...{ [MANUAL_INPUT_ATTR]: "" }}>
          {t("truckNo")}
          <Input
            className="w-40 uppercase"
            aria-label={t("truckNo")}
            placeholder={t("truckPlaceholder")}
            value={board.truckNumber}
            onChange={(event) => board.setTruckNumber(event.target.value)}
          />
        </label>
        <Button variant="outline" size="sm" onClick={() => setActivityOpen(true)}>
          {t("activity")}
        </Button>
      </header>
      {board.notice ? <p className="rounded bg-amber-50 p-2 text-sm text-amber-800">{board.notice}</p> : null}
      {isDraftSlip(slip) ? (
        <p className="rounded bg-amber-50 p-2 text-sm text-amber-800" data-testid="draft-notice">
          {t("draftSlipNotice")}
        </p>
      ) : null}

      <div className="grid gap-3 md:grid-cols-[1fr_320px]">
        <div className="space-y-3">
          <section aria-label={t("openCartonsCompact")} className="space-y-1">
            <div className="text-xs font-semibold uppercase text-neutral-500">{t("openCartonsCompact")}</div>
            <div className="flex flex-wrap gap-2">
              {strip.shown.map((carton) => (
                <SessionTile key={carton.id} board={board} carton={carton} active={carton.id === board.activeId} />
              ))}
              <Button variant="outline" size="sm" onClick={() => void board.newPack()} disabled={!board.packable || board.busy}>
                {t("newCarton")}
              </Button>
              <Button variant="ghost" size="sm" onClick={() => setBrowseOpen(true)}>
                {t("packSessionsBrowseAll", { count: cartons.length })}
              </Button>
            </div>
            <div className="flex gap-3 text-xs text-neutral-500">
              {strip.more > 0 ? <span>{t("packSessionsMoreInBrowse", { count: strip.more })}</span> : null}
              {strip.loaded > 0 ? <span>{t("packSessionsLoadedOnTruck", { count: strip.loaded })}</span> : null}
              {strip.emptyHidden > 0 ? <span>{t("packSessionsEmptyHidden", { count: strip.emptyHidden })}</span> : null}
            </div>
          </section>

          <section className="space-y-2 rounded-lg border p-3" aria-label={t("addScan")}>
            {target ? (
              <div>
                <div className="font-semibold">{sessionTitle(target)}</div>
                <div className="text-sm">
                  {t("packingHeadline", { product: sessionTitle(target), count: target.packedLines.reduce((total, line) => total + line.bundleCount, 0) || target.scans.length })}
                </div>
                {otherOpen > 0 ? <div className="text-xs text-neutral-500">{t("otherPacksStillOpen", { count: otherOpen })}</div> : null}
              </div>
            ) : null}
            <div className="text-xs text-neutral-600">{caption}</div>
            <div className="flex gap-2">
              <ScanInput
                value={board.scanValue}
                onChange={board.setScanValue}
                onSubmit={(code) => board.submitScans(code)}
                enabled={board.packable && !removeOpen && board.overage === null}
                refocusWhen={[board.activeId, board.busy]}
                placeholder={t("scanPlaceholderBundle")}
              />
              <CameraScanButton onCode={(code) => void board.submitScans(code)} showLabel={false} />
              <Button onClick={() => void board.submitScans(board.scanValue)} disabled={board.busy || !board.packable}>
                {board.busy ? t("wait") : t("addScan")}
              </Button>
            </div>
            {active && active.boardStatus === "OPEN" ? (
              <Button variant="outline" size="sm" className="border-orange-400 text-orange-700" onClick={() => setRemoveOpen(true)}>
                {t("removeModeEnterButton")}
              </Button>
            ) : null}
            {board.status ? (
              <p
                role="status"
                data-tone={board.status.tone}
                className={cn("text-sm", board.status.tone === "error" ? "text-red-700" : board.status.tone === "ok" ? "text-green-700" : "text-neutral-700")}
              >
                {board.status.text}
              </p>
            ) : null}
            {board.metaLine ? <p className="text-xs text-neutral-500">{board.metaLine}</p> : null}
            {newest ? (
              <p className="text-xs text-neutral-500">
                {orderActivityLabel(newest, board.language)}
                {typeof newest.qtyPcs === "number" ? PAGE_TEXTS.pcs(newest.qtyPcs) : ""}
              </p>
            ) : null}
          </section>

          {active ? <ActiveSession board={board} carton={active} /> : null}

          {ready || completed ? (
            <Button onClick={() => void board.sendToOwner()} disabled={completed || board.busy}>
              {completed ? t("sentOwner") : t("sendOwner")}
            </Button>
          ) : null}
        </div>
        <div className="hidden md:block">
          <SlipItems board={board} slip={slip} />
        </div>
      </div>
      <SlipBar board={board} slip={slip} />

      <Dialog open={activityOpen} onOpenChange={setActivityOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t("activityTitle")}</DialogTitle>
            <DialogDescription>{slip.orderNumber}</DialogDescription>
          </DialogHeader>
          {board.events.length === 0 ? <p>{t("noActivity")}</p> : null}
          <ul className="max-h-96 space-y-1 overflow-auto text-sm">
            {board.events.slice(0, 40).map((event) => (
              <li key={event.id}>
                {orderActivityLabel(event, board.language)}
                {typeof event.qtyPcs === "number" ? PAGE_TEXTS.pcs(event.qtyPcs) : ""}
                <span className="block text-xs text-neutral-500">
                  {activityActorText(event)} · {zonedDateTimeText(event.createdAt, board.timeZone)}
                </span>
              </li>
            ))}
          </ul>
        </DialogContent>
      </Dialog>

      <Dialog open={browseOpen} onOpenChange={setBrowseOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t("packSessionsDialogTitle")}</DialogTitle>
            <DialogDescription>{slip.orderNumber}</DialogDescription>
          </DialogHeader>
          <Input placeholder={t("packSessionsSearch")} value={browseSearch} onChange={(event) => setBrowseSearch(event.target.value)} />
          {browse.length === 0 ? <p>{t("packSessionsNone")}</p> : null}
          <div className="flex flex-wrap gap-2">
            {browse.map((carton) => (
              <SessionTile key={carton.id} board={board} carton={carton} active={carton.id === board.activeId} />
            ))}
          </div>
        </DialogContent>
      </Dialog>

      <OverageDialog board={board} />
      {removeOpen && active ? <RemoveDialog board={board} carton={active} onClose={() => setRemoveOpen(false)} /> : null}
    </div>
  );
}

function ActiveSession({ board, carton }: { board: Board; carton: WarehouseCarton }) {
  const { t } = board;
  const loaded = carton.boardStatus === "LOADED";
  return (
    <section className={cn("space-y-2 rounded-lg border p-3", isMixed(carton) && "border-red-500")} aria-label={sessionTitle(carton)} data-testid="active-pack">
      <div className="flex items-baseline justify-between">
        <div className="font-semibold">{sessionTitle(carton)}</div>
        <div className="text-xs text-neutral-500">{sessionCodeOf(carton)}</div>
      </div>
      <div className="text-xs">{t("scansCount", { status: t(STATUS_KEYS[carton.boardStatus]), count: carton.scans.length })}</div>
      {loaded ? (
        <p className="text-xs text-neutral-500">
          {t("loadedCartonContents")} — {t("loadedCartonReadOnly")}
        </p>
      ) : null}
      {carton.scans.length === 0 ? <p className="text-sm text-neutral-500">{t("nothingInCarton")}</p> : null}
      <ul className="flex flex-wrap gap-1 text-xs" data-testid="pack-scans">
        {carton.scans.map((code) => (
          <li key={code} className="rounded bg-neutral-100 px-1 font-mono">
            {code}
          </li>
        ))}
      </ul>
      {!loaded && board.packable ? (
        <div className="flex flex-wrap gap-2">
          {carton.boardStatus === "OPEN" ? (
            <>
              <Button size="sm" variant="outline" onClick={() => void board.setBoard(carton.id, "HOLD")} disabled={board.busy}>
                {t("hold")}
              </Button>
              <Button size="sm" variant="outline" onClick={() => void board.setBoard(carton.id, "FILLED")} disabled={board.busy || carton.scans.length === 0}>
                {t("full")}
              </Button>
            </>
          ) : (
            <Button size="sm" variant="outline" onClick={() => void board.setBoard(carton.id, "OPEN")} disabled={board.busy}>
              {t("resume")}
            </Button>
          )}
          {carton.boardStatus !== "HOLD" ? (
            <Button size="sm" onClick={() => void board.loadCarton(carton.id)} disabled={board.busy || carton.scans.length === 0 || isDraftSlip(board.slip)}>
              {isDraftSlip(board.slip) ? t("draftNeedsOffice") : carton.scans.length === 0 ? t("loadNeedsBundles") : t("loadTruck")}
            </Button>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}

function OverageDialog({ board }: { board: Board }) {
  const { t } = board;
  return (
    <Dialog open={board.overage !== null} onOpenChange={(open) => (open ? undefined : board.cancelOverage())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("slipOverageDialogTitle")}</DialogTitle>
          <DialogDescription>{t("slipLineFullConfirm")}</DialogDescription>
        </DialogHeader>
        <ul className="font-mono" data-testid="overage-codes">
          {(board.overage ?? []).map((item) => (
            <li key={`${item.cartonId}:${item.raw}`}>{item.raw}</li>
          ))}
        </ul>
        <DialogFooter>
          <Button variant="outline" onClick={board.cancelOverage}>
            {t("slipOverageDialogCancel")}
          </Button>
          <Button onClick={() => void board.confirmOverage()} disabled={board.busy}>
            {t("slipOverageDialogConfirm")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function RemoveDialog({ board, carton, onClose }: { board: Board; carton: WarehouseCarton; onClose: () => void }) {
  const { t } = board;
  const [reason, setReason] = useState<RemoveReason>("wrong_scan");
  const [other, setOther] = useState("");
  const [value, setValue] = useState("");
  const submit = async (text: string) => {
    setValue("");
    if (await board.removeCodes(text, reason, other)) onClose();
  };
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("removeModeConfirmTitle")}</DialogTitle>
          <DialogDescription>{t("removeModeConfirmBody")}</DialogDescription>
        </DialogHeader>
        <p className="text-sm">
          {sessionTitle(carton)} · {sessionSummary(carton)}
        </p>
        <label className="flex items-center gap-2 text-sm" {...{ [MANUAL_INPUT_ATTR]: "" }}>
          {t("removeReasonLabel")}
          <select value={reason} onChange={(event) => setReason(event.target.value as RemoveReason)} className="rounded border px-2">
            <option value="wrong_scan">{t("removeReasonWrongScan")}</option>
            <option value="damaged">{t("removeReasonDamaged")}</option>
            <option value="other">{t("removeReasonOther")}</option>
          </select>
        </label>
        {reason === "other" ? (
          <div {...{ [MANUAL_INPUT_ATTR]: "" }}>
            <Input placeholder={t("removeReasonOtherPlaceholder")} value={other} onChange={(event) => setOther(event.target.value)} />
          </div>
        ) : null}
        <p className="text-xs text-neutral-500">{t("removeModeHint", { code: sessionCodeOf(carton) })}</p>
        <ScanInput value={value} onChange={setValue} onSubmit={(code) => submit(code)} placeholder={t("scanPlaceholderRemove")} disabled={board.busy} />
        {board.status ? <p className="text-sm">{board.status.text}</p> : null}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t("removeModeConfirmCancel")}
          </Button>
          <Button onClick={() => void submit(value)} disabled={board.busy}>
            {t("removeScan")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
