"use client";

import { useEffect, useMemo, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { fieldClasses } from "@/components/ui/input";
import { cn } from "@/lib/utils";
import { todayInTimeZone, zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";
import { loadSupplierHistory, lookupCode, type BarcodeLookup, type SupplierBundleRow, type SupplierHistory, type WarehouseSupplier } from "@/lib/warehouse/bundle-calls";
import { bundleStatusLabel, bundleTotals, formatBundleQty } from "@/lib/warehouse/bundles";
import {
  describeLabelHistoryFilter,
  filterLabelHistory,
  groupLabelHistoryByDay,
  isBundleCorrectable,
  labelHistoryDateRange,
  type LabelHistoryBasis,
  type LabelHistoryFilter,
  type LabelHistoryPreset,
} from "@/lib/warehouse/label-history";
import { sortSupply, supplierContactLine, supplyByProduct } from "@/lib/warehouse/supplier-directory";
import { statusWords } from "@/lib/warehouse/warehouse-trace";

import { ChangeBundleSupplierDialog } from "./change-bundle-supplier-dialog";

const SUPPLIER_VIEW_TEXTS = {
  loading: "Loading supplier…",
  failed: "Could not load supplier.",
  failedToast: "Could not load supplier",
  back: "Back to all suppliers",
  subtitle: "Bundle label & receive history",
  dates: "Dates",
  presets: { all: "All", today: "Today", "5d": "5 days", month: "This month", day: "One day", range: "Range" } as Record<LabelHistoryPreset, string>,
  day: "Day",
  from: "From",
  to: "To",
  appliesTo: "Applies to",
  bases: { either: "All", printed: "Printed", received: "Received" } as Record<LabelHistoryBasis, string>,
  fromTime: "From time",
  toTime: "To time",
  product: "Product",
  productPlaceholder: "Search name, SKU, barcode…",
  zoneNote: (zone: string) =>
    `Dates and times use your org timezone (${zone}). Applies to controls whether the range matches print time, receive time, or either.`,
  cards: {
    printed: "Bundle labels printed",
    printedMatching: "Matching filters",
    printedAll: "Serial barcodes with this supplier",
    qtyOnLabels: "Qty on labels",
    received: "Bundles received",
    receivedHint: "Received into stock",
    qtyReceived: "Qty received",
    unitHint: "Sum per item unit (pcs or sets)",
    pending: "Pending receive",
    pendingHint: (n: number) => `${n} bundle(s) still to receive`,
  },
  chipPending: (qty: number, n: number) => `${qty} qty pending receive (${n} bundle(s))`,
  chipPacked: (qty: number) => `${qty} qty packed or dispatched`,
  supplyTitle: "Labels from this supplier",
  supplyHint: "Printed vs received (bundle serials assigned to them)",
  supplyLine: (printed: number, qty: number, received: number, receivedQty: number, pending: number, pendingQty: number) =>
    `${printed} printed (${qty}) · ${received} received (${receivedQty}) · ${pending} pending (${pendingQty})`,
  purchasedTitle: "Purchased from this supplier",
  purchasedHint: "Shop purchase bills (goods you bought from them)",
  purchasedColumns: { product: "Product", qty: "Qty", lines: "Lines" },
  noPurchases: "No purchase history or you don’t have purchase view access.",
  noPurchasesFiltered: "No purchases for this product filter.",
  historyTitle: "Bundle history",
  shownOf: (shown: number, total: number) => `${shown} of ${total} label(s)`,
  capped: " · capped at 10,000 — narrow the date range if counts look low",
  clickRow: " · click a row for full details",
  changeSupplier: (n: number) => `Change supplier (${n})`,
  byDay: "By day",
  allRows: "All rows",
  columns: { barcode: "Barcode", product: "Product", qty: "Qty", status: "Status", slip: "Slip / pack", printed: "Printed", received: "Received", change: "Change" },
  sku: (sku: string) => `SKU ${sku}`,
  emptyAll: "No bundle labels recorded for this supplier yet. Assign this supplier when printing serials on Bundles & labels.",
  emptyFiltered: "No bundles in this date filter. Try widening the range, set Applies to to All, or adjust Printed / Received.",
  backToTable: "Back to table",
  changeOne: "Change supplier",
  openTrace: "Open in Trace",
  detail: { supplier: "Supplier", pieces: "Pieces", sku: "SKU", printed: "Printed", received: "Received", slip: "Slip / pack", order: "Order", carton: "Carton" },
  traceTitle: "Warehouse trace",
  traceHint: "Live lookup for this serial",
  loadingTrace: "Loading trace…",
  noTrace: "No extra trace events yet. Use Trace & lookup for carton and dispatch history.",
} as const;

/** A moment on the organisation's clock, in the app's one format; "—" when unknown. */
function formatAt(iso: string | null, timeZone: string): string {
  if (!iso) return "—";
  return zonedDateTimeText(iso, timeZone) || "—";
}

export interface SupplierViewProps {
  supplierId: string;
  directory: WarehouseSupplier[];
  timezone: string;
  mayCorrect: boolean;
  onBack: () => void;
  onChanged: () => void;
}

/** One supplier: contact, filters, totals, products and the bundle history with corrections. */
export function SupplierView({ supplierId, directory, timezone, mayCorrect, onBack, onChanged }: SupplierViewProps) {
  const { toast } = useToast();
  const today = todayInTimeZone(timezone);
  const [preset, setPreset] = useState<LabelHistoryPreset>("all");
  const [basis, setBasis] = useState<LabelHistoryBasis>("either");
  const [day, setDay] = useState(today);
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [fromTime, setFromTime] = useState("");
  const [toTime, setToTime] = useState("");
  const [query, setQuery] = useState("");
  const [history, setHistory] = useState<SupplierHistory | null>(null);
  const [state, setState] = useState<"loading" | "ready" | "failed">("loading");
  const [view, setView] = useState<"rows" | "days">("rows");
  const [selected, setSelected] = useState<string[]>([]);
  const [changing, setChanging] = useState<string[] | null>(null);
  const [detail, setDetail] = useState<SupplierBundleRow | null>(null);
  const [version, setVersion] = useState(0);

  const range = labelHistoryDateRange(preset, day, from, to, today);
  const rangeKey = preset === "all" ? "all" : range ? `${range.from}|${range.to}` : null;

  // Asked again when the basis or a complete range changes; an incomplete range asks nothing.
  useEffect(() => {
    if (rangeKey === null) return;
    let live = true;
    const [rangeFrom, rangeTo] = rangeKey === "all" ? [null, null] : rangeKey.split("|");
    void loadSupplierHistory(supplierId, { basis, from: rangeFrom, to: rangeTo }).then((answer) => {
      if (!live) return;
      if (answer.ok) {
        setHistory(answer.value);
        setState("ready");
      } else if (!history) {
        setState("failed");
        toast({ title: SUPPLIER_VIEW_TEXTS.failedToast, variant: "destructive" });
        onBack();
      }
    });
    return () => {
      live = false;
    };
    // The history itself is not a reason to ask again.
  }, [supplierId, basis, rangeKey, version]);

  const filter: LabelHistoryFilter = { preset, basis, day, from, to, fromTime, toTime, query, timeZone: timezone };
  const rows = useMemo(
    () => (history && rangeKey !== null ? filterLabelHistory(history.items, filter) : []),
    [history, rangeKey, preset, basis, day, from, to, fromTime, toTime, query, timezone],
  );
  const filtersActive = preset !== "all" || query.trim() !== "" || fromTime !== "" || toTime !== "";
  const totals = filtersActive || !history ? bundleTotals(rows) : history.summary;
  const supply = filtersActive || !history ? supplyByProduct(rows) : sortSupply([...history.supplyByProduct]);
  const purchases = (history?.purchaseByProduct ?? []).filter((line) => !query.trim() || `${line.label} ${line.sku ?? ""}`.toLowerCase().includes(query.trim().toLowerCase()));
  const now = Date.now();
  const correctable = (row: SupplierBundleRow) => isBundleCorrectable(row.printedAt, mayCorrect, now);
  const anyCorrectable = rows.some(correctable);
  const chosen = selected.filter((id) => rows.some((row) => row.bundleId === id && correctable(row)));

  if (state === "loading" && !history) return <p className="text-sm text-neutral-500">{SUPPLIER_VIEW_TEXTS.loading}</p>;
  if (state === "failed" || !history) return <p className="text-sm text-red-600">{SUPPLIER_VIEW_TEXTS.failed}</p>;

  const fallback = directory.find((supplier) => supplier.id === supplierId) ?? null;
  const inputClass = cn(fieldClasses, "h-9");
  const labelClass = "flex flex-col gap-1 text-xs font-medium";
  const timed = preset === "today" || preset === "day" || preset === "range";
  const reloadAll = () => {
    setSelected([]);
    setVersion((value) => value + 1);
    onChanged();
  };

  const table = (list: SupplierBundleRow[]) => (
    <table className="w-full text-left text-sm">
      <thead className="text-xs text-neutral-500">
        <tr>
          {anyCorrectable ? <th /> : null}
          {Object.values(SUPPLIER_VIEW_TEXTS.columns).map((column) => (
            <th key={column} className="py-1">
              {column}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {list.map((row) => (
          <tr key={row.bundleId} className="cursor-pointer border-t border-neutral-200 hover:bg-neutral-50 dark:border-neutral-800" onClick={() => setDetail(row)} data-testid="supplier-bundle-row">
            {anyCorrectable ? (
              <td onClick={(event) => event.stopPropagation()}>
                {correctable(row) ? (
                  <input
                    type="checkbox"
                    aria-label={row.bundleCode}
                    checked={selected.includes(row.bundleId)}
                    onChange={(event) => setSelected((current) => (event.target.checked ? [...current, row.bundleId] : current.filter((id) => id !== row.bundleId)))}
                  />
                ) : null}
              </td>
            ) : null}
            <td className="py-1.5 font-mono">{row.bundleCode}</td>
            <td>
              {row.itemName}
              {row.sku ? <span className="block text-xs text-neutral-500">{SUPPLIER_VIEW_TEXTS.sku(row.sku)}</span> : null}
            </td>
            <td>{formatBundleQty(row.qtyPcs, row.unit)}</td>
            <td>{bundleStatusLabel(row.status)}</td>
            <td>{row.destination ?? "—"}</td>
            <td>{formatAt(row.printedAt, timezone)}</td>
            <td>{formatAt(row.receivedAt, timezone)}</td>
            <td onClick={(event) => event.stopPropagation()}>
              {correctable(row) ? (
                <Button type="button" size="sm" variant="outline" onClick={() => setChanging([row.bundleId])}>
                  {SUPPLIER_VIEW_TEXTS.columns.change}
                </Button>
              ) : null}
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );

  return (
    <div className="flex flex-col gap-4" data-testid="supplier-view">
      <div>
        <Button type="button" variant="ghost" size="sm" onClick={onBack}>
          {SUPPLIER_VIEW_TEXTS.back}
        </Button>
        <h2 className="text-lg font-semibold">{history.supplier.name}</h2>
        <p className="text-xs text-neutral-500">{SUPPLIER_VIEW_TEXTS.subtitle}</p>
        <p className="text-sm text-neutral-700">{supplierContactLine(history.supplier, fallback)}</p>
      </div>

      <div className="flex flex-wrap items-end gap-2">
        <label className={labelClass}>
          {SUPPLIER_VIEW_TEXTS.dates}
          <select aria-label={SUPPLIER_VIEW_TEXTS.dates} className={inputClass} value={preset} onChange={(event) => setPreset(event.target.value as LabelHistoryPreset)}>
            {(Object.keys(SUPPLIER_VIEW_TEXTS.presets) as LabelHistoryPreset[]).map((key) => (
              <option key={key} value={key}>
                {SUPPLIER_VIEW_TEXTS.presets[key]}
              </option>
            ))}
          </select>
        </label>
        {preset === "day" ? (
          <label className={labelClass}>
            {SUPPLIER_VIEW_TEXTS.day}
            <input aria-label={SUPPLIER_VIEW_TEXTS.day} type="date" className={inputClass} value={day} onChange={(event) => setDay(event.target.value)} />
          </label>
        ) : null}
        {preset === "range" ? (
          <>
            <label className={labelClass}>
              {SUPPLIER_VIEW_TEXTS.from}
              <input aria-label={SUPPLIER_VIEW_TEXTS.from} type="date" className={inputClass} value={from} onChange={(event) => setFrom(event.target.value)} />
            </label>
            <label className={labelClass}>
              {SUPPLIER_VIEW_TEXTS.to}
              <input aria-label={SUPPLIER_VIEW_TEXTS.to} type="date" className={inputClass} value={to} onChange={(event) => setTo(event.target.value)} />
            </label>
          </>
        ) : null}
        <label className={labelClass}>
          {SUPPLIER_VIEW_TEXTS.appliesTo}
          <select aria-label={SUPPLIER_VIEW_TEXTS.appliesTo} className={inputClass} value={basis} onChange={(event) => setBasis(event.target.value as LabelHistoryBasis)}>
            {(["either", "printed", "received"] as const).map((key) => (
              <option key={key} value={key}>
                {SUPPLIER_VIEW_TEXTS.bases[key]}
              </option>
            ))}
          </select>
        </label>
        {timed ? (
          <>
            <label className={labelClass}>
              {SUPPLIER_VIEW_TEXTS.fromTime}
              <input aria-label={SUPPLIER_VIEW_TEXTS.fromTime} type="time" className={inputClass} value={fromTime} onChange={(event) => setFromTime(event.target.value)} />
            </label>
            <label className={labelClass}>
              {SUPPLIER_VIEW_TEXTS.toTime}
              <input aria-label={SUPPLIER_VIEW_TEXTS.toTime} type="time" className={inputClass} value={toTime} onChange={(event) => setToTime(event.target.value)} />
            </label>
          </>
        ) : null}
        <label className={labelClass}>
          {SUPPLIER_VIEW_TEXTS.product}
          <input aria-label={SUPPLIER_VIEW_TEXTS.product} className={inputClass} list="supplier-products" placeholder={SUPPLIER_VIEW_TEXTS.productPlaceholder} value={query} onChange={(event) => setQuery(event.target.value)} />
          <datalist id="supplier-products">
            {history.products.map((product) => (
              <option key={product.inventoryItemId} value={product.sku ? `${product.itemName} (${product.sku})` : product.itemName} />
            ))}
          </datalist>
        </label>
      </div>
      <p className="text-xs text-neutral-500">{SUPPLIER_VIEW_TEXTS.zoneNote(timezone)}</p>

      <div className="grid grid-cols-2 gap-2 md:grid-cols-5" data-testid="supplier-cards">
        {[
          [SUPPLIER_VIEW_TEXTS.cards.printed, totals.printedBundles, filtersActive ? SUPPLIER_VIEW_TEXTS.cards.printedMatching : SUPPLIER_VIEW_TEXTS.cards.printedAll],
          [SUPPLIER_VIEW_TEXTS.cards.qtyOnLabels, totals.printedPcs, SUPPLIER_VIEW_TEXTS.cards.unitHint],
          [SUPPLIER_VIEW_TEXTS.cards.received, totals.receivedBundles, SUPPLIER_VIEW_TEXTS.cards.receivedHint],
          [SUPPLIER_VIEW_TEXTS.cards.qtyReceived, totals.receivedPcs, SUPPLIER_VIEW_TEXTS.cards.unitHint],
          [SUPPLIER_VIEW_TEXTS.cards.pending, totals.pendingPcs, SUPPLIER_VIEW_TEXTS.cards.pendingHint(totals.pendingBundles)],
        ].map(([title, value, hint]) => (
          <div key={String(title)} className="rounded-md border border-neutral-200 p-2 dark:border-neutral-800">
            <p className="text-xs text-neutral-500">{title}</p>
            <p className="text-lg font-semibold">{value}</p>
            <p className="text-xs text-neutral-500">{hint}</p>
          </div>
        ))}
      </div>
      <div className="flex flex-wrap gap-2 text-xs">
        {totals.pendingPcs > 0 ? <span className="rounded bg-amber-100 px-2 py-0.5">{SUPPLIER_VIEW_TEXTS.chipPending(totals.pendingPcs, totals.pendingBundles)}</span> : null}
        {totals.packedOrShippedPcs > 0 ? <span className="rounded bg-sky-100 px-2 py-0.5">{SUPPLIER_VIEW_TEXTS.chipPacked(totals.packedOrShippedPcs)}</span> : null}
      </div>

      <div className="grid gap-4 md:grid-cols-2">
        <section>
          <h3 className="font-medium">{SUPPLIER_VIEW_TEXTS.supplyTitle}</h3>
          <p className="text-xs text-neutral-500">{SUPPLIER_VIEW_TEXTS.supplyHint}</p>
          <ul className="mt-1 text-sm">
            {supply.map((entry) => (
              <li key={entry.inventoryItemId}>
                <span className="font-medium">{entry.itemName}</span>{" "}
                <span className="text-xs text-neutral-600">
                  {SUPPLIER_VIEW_TEXTS.supplyLine(entry.printedBundles, entry.printedQty, entry.receivedBundles, entry.receivedQty, entry.pendingBundles, entry.pendingQty)}
                </span>
              </li>
            ))}
          </ul>
        </section>
        <section>
          <h3 className="font-medium">{SUPPLIER_VIEW_TEXTS.purchasedTitle}</h3>
          <p className="text-xs text-neutral-500">{SUPPLIER_VIEW_TEXTS.purchasedHint}</p>
          {purchases.length === 0 ? (
            <p className="text-sm text-neutral-500">{query.trim() && history.purchaseByProduct.length > 0 ? SUPPLIER_VIEW_TEXTS.noPurchasesFiltered : SUPPLIER_VIEW_TEXTS.noPurchases}</p>
          ) : (
            <table className="mt-1 w-full text-left text-sm">
              <thead className="text-xs text-neutral-500">
                <tr>
                  <th>{SUPPLIER_VIEW_TEXTS.purchasedColumns.product}</th>
                  <th>{SUPPLIER_VIEW_TEXTS.purchasedColumns.qty}</th>
                  <th>{SUPPLIER_VIEW_TEXTS.purchasedColumns.lines}</th>
                </tr>
              </thead>
              <tbody>
                {purchases.map((line) => (
                  <tr key={line.inventoryItemId}>
                    <td>{line.label}</td>
                    <td>{line.totalQty}</td>
                    <td>{line.purchaseCount}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>

      {detail ? (
        <section className="rounded-md border border-neutral-200 p-3 dark:border-neutral-800" data-testid="bundle-detail">
          <BundleDetail
            timezone={timezone}
            row={detail}
            supplierName={history.supplier.name}
            correctable={correctable(detail)}
            onBack={() => setDetail(null)}
            onChange={() => setChanging([detail.bundleId])}
          />
        </section>
      ) : (
        <section>
          <div className="flex flex-wrap items-center justify-between gap-2">
            <div>
              <h3 className="font-medium">{SUPPLIER_VIEW_TEXTS.historyTitle}</h3>
              <p className="text-xs text-neutral-500" data-testid="history-caption">
                {SUPPLIER_VIEW_TEXTS.shownOf(rows.length, history.items.length)} · {describeLabelHistoryFilter(filter)}
                {history.historyLoad.truncated ? SUPPLIER_VIEW_TEXTS.capped : ""}
                {rows.length > 0 ? SUPPLIER_VIEW_TEXTS.clickRow : ""}
              </p>
            </div>
            <div className="flex gap-2">
              {chosen.length > 0 ? (
                <Button type="button" size="sm" onClick={() => setChanging(chosen)}>
                  {SUPPLIER_VIEW_TEXTS.changeSupplier(chosen.length)}
                </Button>
              ) : null}
              <Button type="button" size="sm" variant={view === "days" ? "default" : "outline"} onClick={() => setView("days")}>
                {SUPPLIER_VIEW_TEXTS.byDay}
              </Button>
              <Button type="button" size="sm" variant={view === "rows" ? "default" : "outline"} onClick={() => setView("rows")}>
                {SUPPLIER_VIEW_TEXTS.allRows}
              </Button>
            </div>
          </div>
          {rows.length === 0 ? (
            <p className="py-3 text-sm text-neutral-500">{history.items.length === 0 && !filtersActive ? SUPPLIER_VIEW_TEXTS.emptyAll : SUPPLIER_VIEW_TEXTS.emptyFiltered}</p>
          ) : view === "rows" ? (
            table(rows)
          ) : (
            groupLabelHistoryByDay(rows, basis, timezone).map((group, index) => (
              <details key={group.date} open={index < 3} className="mt-2">
                <summary className="cursor-pointer text-sm font-medium">
                  {group.date} · {group.rows.length}
                </summary>
                {table(group.rows)}
              </details>
            ))
          )}
        </section>
      )}

      {changing ? (
        <ChangeBundleSupplierDialog
          bundleIds={changing}
          suppliers={directory}
          onClose={() => setChanging(null)}
          onSaved={() => {
            setChanging(null);
            setDetail(null);
            reloadAll();
          }}
        />
      ) : null}
    </div>
  );
}

function BundleDetail({
  row,
  supplierName,
  correctable,
  timezone,
  onBack,
  onChange,
}: {
  row: SupplierBundleRow;
  supplierName: string;
  correctable: boolean;
  timezone: string;
  onBack: () => void;
  onChange: () => void;
}) {
  const [lookup, setLookup] = useState<BarcodeLookup | null>(null);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    void lookupCode(row.bundleCode).then((answer) => {
      if (!live) return;
      setLoading(false);
      setLookup(answer.ok ? answer.value : null);
    });
    return () => {
      live = false;
    };
  }, [row.bundleCode]);
  const facts: Array<[string, string]> = [
    [SUPPLIER_VIEW_TEXTS.detail.supplier, row.supplierName ?? supplierName],
    [SUPPLIER_VIEW_TEXTS.detail.pieces, formatBundleQty(row.qtyPcs, row.unit)],
    [SUPPLIER_VIEW_TEXTS.detail.sku, row.sku ?? "—"],
    [SUPPLIER_VIEW_TEXTS.detail.printed, formatAt(row.printedAt, timezone)],
    [SUPPLIER_VIEW_TEXTS.detail.received, formatAt(row.receivedAt, timezone)],
    [SUPPLIER_VIEW_TEXTS.detail.slip, row.destination ?? "—"],
  ];
  if (lookup?.order?.orderNumber) facts.push([SUPPLIER_VIEW_TEXTS.detail.order, `${lookup.order.orderNumber} · ${lookup.order.partyName ?? ""}`]);
  if (lookup?.carton?.code) facts.push([SUPPLIER_VIEW_TEXTS.detail.carton, `${lookup.carton.code} (${statusWords(lookup.carton.status)})`]);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap gap-2">
        <Button type="button" size="sm" variant="outline" onClick={onBack}>
          {SUPPLIER_VIEW_TEXTS.backToTable}
        </Button>
        {correctable ? (
          <Button type="button" size="sm" onClick={onChange}>
            {SUPPLIER_VIEW_TEXTS.changeOne}
          </Button>
        ) : null}
        <AppLink href="/warehouse/trace" className="self-center text-sm underline">
          {SUPPLIER_VIEW_TEXTS.openTrace}
        </AppLink>
      </div>
      <p className="font-mono text-lg">{row.bundleCode}</p>
      <p className="text-sm">
        {row.itemName} · {bundleStatusLabel(row.status)}
      </p>
      <dl className="grid grid-cols-2 gap-2 text-sm md:grid-cols-4">
        {facts.map(([term, value]) => (
          <div key={term}>
            <dt className="text-xs text-neutral-500">{term}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <h4 className="font-medium">{SUPPLIER_VIEW_TEXTS.traceTitle}</h4>
      <p className="text-xs text-neutral-500">{SUPPLIER_VIEW_TEXTS.traceHint}</p>
      {loading ? (
        <p className="text-sm text-neutral-500">{SUPPLIER_VIEW_TEXTS.loadingTrace}</p>
      ) : lookup?.history && lookup.history.length > 0 ? (
        <ul className="text-sm">
          {lookup.history.map((event, index) => (
            <li key={`${event.at}-${index}`}>
              {event.what}
              <span className="block text-xs text-neutral-500">
                {event.who} · {formatAt(event.at, timezone)}
              </span>
            </li>
          ))}
        </ul>
      ) : (
        <p className="text-sm text-neutral-500">{SUPPLIER_VIEW_TEXTS.noTrace}</p>
      )}
    </div>
  );
}
