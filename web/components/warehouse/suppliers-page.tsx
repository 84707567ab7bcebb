"use client";

import { useCallback, useEffect, useMemo, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { fieldClasses } from "@/components/ui/input";
import { PageContainer } from "@/components/ui/page-container";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { useAuthStore } from "@/lib/session/auth-store";
import { cn } from "@/lib/utils";
import { GSTIN_FORMAT_HINT, INPUT_LIMITS } from "@/lib/vocabulary/input-limits";
import { gstinInput } from "@/lib/vocabulary/validation";
import { shiftDayKey, todayInTimeZone, zonedDateText } from "@/lib/vocabulary/zoned-dates";
import {
  deleteSupplier,
  loadSupplierBundleStats,
  loadSupplierLedger,
  loadSuppliers,
  saveSupplier,
  type SupplierBundleRow,
  type SupplierBundleStats,
  type SupplierLedger,
  type WarehouseSupplier,
} from "@/lib/warehouse/bundle-calls";
import { bundleStatusLabel } from "@/lib/warehouse/bundles";
import { canCorrectBundleSuppliers, isBundleCorrectable } from "@/lib/warehouse/label-history";
import { supplierFormBody, supplierMatchesText, suppliersWithProduct, type SupplierForm } from "@/lib/warehouse/supplier-directory";

import { ChangeBundleSupplierDialog } from "./change-bundle-supplier-dialog";
import { SupplierView } from "./supplier-view";

const SUPPLIERS_TEXTS = {
  back: "Bundles & labels",
  title: "Suppliers",
  intro:
    "Vendor directory for bundle traceability — not printed on stickers. Turn the feature on under Warehouse settings if packers should pick a supplier when generating serials.",
  inDirectory: "In directory",
  tabs: { directory: "Directory", ledger: "Ledger" },
  signIn: "Sign in to manage suppliers.",
  searchSupplier: "Search supplier name, phone, GSTIN…",
  searchProduct: "Search product name or SKU…",
  add: "Add supplier",
  tableTitle: "All suppliers",
  tableCaption: (n: number) => `${n} vendor(s) · click a row for bundle history and details`,
  columns: { supplier: "Supplier", phone: "Phone", labels: "Labels", pending: "Pending in", gstin: "GSTIN" },
  pcs: (n: number) => `${n} pcs`,
  empty: "No suppliers yet. Add your first vendor.",
  noMatches: "No matches for your search.",
  edit: (name: string) => `Edit ${name}`,
  remove: (name: string) => `Delete ${name}`,
  newSupplier: "New supplier",
  editSupplier: "Edit supplier",
  formHint: "Saved in your vendor directory. Packers can pick these names when printing bundle serials.",
  name: "Name",
  namePlaceholder: "Supplier / vendor name",
  phone: "Phone",
  email: "Email",
  gstin: "GSTIN",
  gstinPlaceholder: "15-character GSTIN",
  address: "Address",
  addressPlaceholder: "Street, city, state, PIN",
  notes: "Notes",
  notesPlaceholder: "Payment terms, contact person…",
  save: "Save",
  cancel: "Cancel",
  added: "Supplier added",
  updated: "Supplier updated",
  couldNotAdd: "Could not add",
  couldNotUpdate: "Could not update",
  tryAgain: "Try again",
  deleteTitle: "Delete supplier permanently?",
  deleteBody: (name: string) => `This removes ${name} from your directory. It cannot be undone. Suppliers with shop purchase history cannot be deleted.`,
  deleteConfirm: "Type the supplier name to confirm you mean to delete it",
  deleteButton: "Delete",
  removed: "Supplier removed",
  deleteFailed: "Delete failed",
  viewBy: "View by",
  printed: "Printed",
  received: "Received",
  from: "From",
  to: "To",
  refresh: "Refresh",
  captionPrinted: "Totals grouped by label print date — when serials were generated with a supplier.",
  captionReceived: "Totals grouped by receive date — when bundles were scanned in on Receive stock.",
  daySummary: (date: string, parts: string, total: number) => `${date} — ${parts} (${total} pcs total)`,
  ledgerTitle: "Supplier ledger",
  ledgerColumns: { date: "Date", supplier: "Supplier", bundles: "Bundles", pcs: "Pcs", receivedPcs: "Received pcs", pendingPcs: "Pending pcs", view: "View" },
  loading: "Loading…",
  ledgerEmpty: "No bundle labels with a supplier in this date range.",
  drillTitle: (supplier: string, date: string) => `${supplier} · ${date}`,
  printedOnDay: "Printed on this day",
  receivedOnDay: "Received on this day",
  changeSupplier: (n: number) => `Change supplier (${n})`,
  close: "Close",
  drillColumns: { barcode: "Barcode", product: "Product", pcs: "Pcs", status: "Status", printed: "Printed", received: "Received" },
  edit_: "Edit",
  loadingLines: "Loading lines…",
  noLines: "No bundles for this day and supplier.",
} as const;

const EMPTY_FORM: SupplierForm = { name: "", phone: "", email: "", gstNumber: "", address: "", notes: "" };

/** A day as every office page says it, on the organisation's calendar. */
function shortDate(iso: string | null, timeZone: string | null): string {
  return (iso ? zonedDateText(iso, timeZone) : "") || "—";
}

/** Warehouse → Suppliers: the vendor directory and the per-day ledger. */
export function SuppliersPage() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const role = useAuthStore((state) => state.role);
  const timezone = useAuthStore((state) => state.timezone);
  const { toast } = useToast();
  const mayCorrect = canCorrectBundleSuppliers(role, roleHasPermission(role, "wholesale.packaging.manage"));

  const [tab, setTab] = useState<"directory" | "ledger">("directory");
  const [suppliers, setSuppliers] = useState<WarehouseSupplier[] | null>(null);
  const [stats, setStats] = useState<SupplierBundleStats>({ stats: [], productLinks: [] });
  const [search, setSearch] = useState("");
  const [productSearch, setProductSearch] = useState("");
  const [form, setForm] = useState<{ id: string | null; values: SupplierForm } | null>(null);
  const [formError, setFormError] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<WarehouseSupplier | null>(null);
  const [confirmName, setConfirmName] = useState("");
  const [openId, setOpenId] = useState<string | null>(null);
  const [viewVersion, setViewVersion] = useState(0);

  const reload = useCallback(async () => {
    const answer = await loadSuppliers();
    if (answer.ok) setSuppliers(answer.value);
    else setSuppliers((current) => current ?? []);
    setStats(await loadSupplierBundleStats());
  }, []);

  useEffect(() => {
    if (organizationId) void reload();
  }, [organizationId, reload]);

  const byProduct = useMemo(() => suppliersWithProduct(suppliers ?? [], stats.productLinks, productSearch), [suppliers, stats.productLinks, productSearch]);
  const shown = useMemo(
    () => (suppliers ?? []).filter((supplier) => supplierMatchesText(supplier, search) && (byProduct === null || byProduct.has(supplier.id))),
    [suppliers, search, byProduct],
  );

  if (!organizationId) {
    return (
      <PageContainer>
        <p className="text-sm text-neutral-500">{SUPPLIERS_TEXTS.signIn}</p>
      </PageContainer>
    );
  }

  async function submitForm() {
    if (!form) return;
    const built = supplierFormBody(form.values);
    if (!built.ok) {
      setFormError(built.message);
      return;
    }
    const outcome = await saveSupplier(form.id, built.body);
    if (!outcome.ok) {
      toast({ title: form.id ? SUPPLIERS_TEXTS.couldNotUpdate : SUPPLIERS_TEXTS.couldNotAdd, description: outcome.message ?? SUPPLIERS_TEXTS.tryAgain, variant: "destructive" });
      return;
    }
    toast({ title: form.id ? SUPPLIERS_TEXTS.updated : SUPPLIERS_TEXTS.added, variant: "success" });
    setForm(null);
    await reload();
    setViewVersion((version) => version + 1);
  }

  async function confirmDelete() {
    if (!deleting) return;
    const outcome = await deleteSupplier(deleting.id, confirmName.trim());
    if (!outcome.ok) {
      toast({ title: SUPPLIERS_TEXTS.deleteFailed, description: outcome.message ?? undefined, variant: "destructive" });
      return;
    }
    toast({ title: SUPPLIERS_TEXTS.removed, variant: "success" });
    setDeleting(null);
    setConfirmName("");
    await reload();
  }

  const statOf = (id: string) => stats.stats.find((entry) => entry.supplierId === id);
  const inputClass = cn(fieldClasses, "h-9");
  const labelClass = "flex flex-col gap-1 text-sm font-medium";
  const setValue = (key: keyof SupplierForm, value: string) => setForm((current) => (current ? { ...current, values: { ...current.values, [key]: value } } : current));

  return (
    <PageContainer>
      <AppLink href="/warehouse/packaging" className="text-sm underline">
        {SUPPLIERS_TEXTS.back}
      </AppLink>
      <div className="my-3 flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-xl font-semibold">{SUPPLIERS_TEXTS.title}</h1>
          <p className="max-w-2xl text-sm text-neutral-600">{SUPPLIERS_TEXTS.intro}</p>
        </div>
        <div className="text-right">
          <p className="text-2xl font-semibold" data-testid="directory-size">
            {suppliers?.length ?? 0}
          </p>
          <p className="text-xs text-neutral-500">{SUPPLIERS_TEXTS.inDirectory}</p>
        </div>
      </div>
      <div role="tablist" className="mb-3 flex gap-2">
        {(["directory", "ledger"] as const).map((key) => (
          <Button key={key} role="tab" aria-selected={tab === key} type="button" size="sm" variant={tab === key ? "default" : "outline"} onClick={() => setTab(key)}>
            {SUPPLIERS_TEXTS.tabs[key]}
          </Button>
        ))}
      </div>

      {tab === "directory" ? (
        openId ? (
          <SupplierView
            key={`${openId}-${viewVersion}`}
            supplierId={openId}
            directory={suppliers ?? []}
            timezone={timezone}
            mayCorrect={mayCorrect}
            onBack={() => setOpenId(null)}
            onChanged={() => void reload()}
          />
        ) : (
          <div className="flex flex-col gap-3">
            <div className="flex flex-wrap gap-2">
              <input className={cn(inputClass, "max-w-xs")} aria-label={SUPPLIERS_TEXTS.searchSupplier} placeholder={SUPPLIERS_TEXTS.searchSupplier} value={search} onChange={(event) => setSearch(event.target.value)} />
              <input className={cn(inputClass, "max-w-xs")} aria-label={SUPPLIERS_TEXTS.searchProduct} placeholder={SUPPLIERS_TEXTS.searchProduct} value={productSearch} onChange={(event) => setProductSearch(event.target.value)} />
              <Button
                type="button"
                onClick={() => {
                  setFormError(null);
                  setForm({ id: null, values: EMPTY_FORM });
                }}
              >
                {SUPPLIERS_TEXTS.add}
              </Button>
            </div>
            <section>
              <h2 className="font-medium">{SUPPLIERS_TEXTS.tableTitle}</h2>
              <p className="text-xs text-neutral-500">{SUPPLIERS_TEXTS.tableCaption(shown.length)}</p>
              {suppliers !== null && shown.length === 0 ? (
                <p className="py-4 text-sm text-neutral-500">{suppliers.length === 0 ? SUPPLIERS_TEXTS.empty : SUPPLIERS_TEXTS.noMatches}</p>
              ) : (
                <table className="mt-2 w-full text-left text-sm" data-testid="supplier-table">
                  <thead className="text-xs text-neutral-500">
                    <tr>
                      <th className="py-1">{SUPPLIERS_TEXTS.columns.supplier}</th>
                      <th className="hidden md:table-cell">{SUPPLIERS_TEXTS.columns.phone}</th>
                      <th>{SUPPLIERS_TEXTS.columns.labels}</th>
                      <th>{SUPPLIERS_TEXTS.columns.pending}</th>
                      <th className="hidden md:table-cell">{SUPPLIERS_TEXTS.columns.gstin}</th>
                      <th />
                    </tr>
                  </thead>
                  <tbody>
                    {shown.map((supplier) => {
                      const stat = statOf(supplier.id);
                      const purchases = supplier._count?.purchases ?? 0;
                      return (
                        <tr key={supplier.id} className="cursor-pointer border-t border-neutral-200 hover:bg-neutral-50 dark:border-neutral-800" onClick={() => setOpenId(supplier.id)}>
                          <td className="py-2">
                            <span className="font-medium">{supplier.name}</span>
                            {supplier.address ? <span className="block text-xs text-neutral-500 md:hidden">{supplier.address}</span> : null}
                          </td>
                          <td className="hidden md:table-cell">{supplier.phone ?? "—"}</td>
                          <td>{stat && stat.printedBundles > 0 ? stat.printedBundles : "—"}</td>
                          <td>{stat && stat.pendingPcs > 0 ? SUPPLIERS_TEXTS.pcs(stat.pendingPcs) : "—"}</td>
                          <td className="hidden md:table-cell">{supplier.gstNumber ?? "—"}</td>
                          <td className="whitespace-nowrap text-right" onClick={(event) => event.stopPropagation()}>
                            <Button
                              type="button"
                              size="sm"
                              variant="ghost"
                              aria-label={SUPPLIERS_TEXTS.edit(supplier.name)}
                              onClick={() => {
                                setFormError(null);
                                setForm({
                                  id: supplier.id,
                                  values: {
                                    name: supplier.name,
                                    phone: supplier.phone ?? "",
                                    email: supplier.email ?? "",
                                    gstNumber: supplier.gstNumber ?? "",
                                    address: supplier.address ?? "",
                                    notes: supplier.notes ?? "",
                                  },
                                });
                              }}
                            >
                              ✎
                            </Button>
                            <Button
                              type="button"
                              size="sm"
                              variant="ghost"
                              aria-label={SUPPLIERS_TEXTS.remove(supplier.name)}
                              disabled={purchases > 0}
                              onClick={() => {
                                setConfirmName("");
                                setDeleting(supplier);
                              }}
                            >
                              🗑
                            </Button>
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              )}
            </section>
          </div>
        )
      ) : (
        <LedgerTab timezone={timezone} mayCorrect={mayCorrect} suppliers={suppliers ?? []} />
      )}

      {form ? (
        <Dialog open onOpenChange={(open) => (open ? undefined : setForm(null))}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>{form.id ? SUPPLIERS_TEXTS.editSupplier : SUPPLIERS_TEXTS.newSupplier}</DialogTitle>
              <DialogDescription>{SUPPLIERS_TEXTS.formHint}</DialogDescription>
            </DialogHeader>
            <form
              className="grid gap-3"
              noValidate
              onSubmit={(event) => {
                event.preventDefault();
                void submitForm();
              }}
            >
              <label className={labelClass}>
                {SUPPLIERS_TEXTS.name}
                <input aria-label={SUPPLIERS_TEXTS.name} className={inputClass} placeholder={SUPPLIERS_TEXTS.namePlaceholder} value={form.values.name} onChange={(event) => setValue("name", event.target.value)} />
              </label>
              <div className="grid gap-3 sm:grid-cols-2">
                <label className={labelClass}>
                  {SUPPLIERS_TEXTS.phone}
                  <input aria-label={SUPPLIERS_TEXTS.phone} className={inputClass} inputMode="tel" value={form.values.phone} onChange={(event) => setValue("phone", event.target.value)} />
                </label>
                <label className={labelClass}>
                  {SUPPLIERS_TEXTS.email}
                  <input aria-label={SUPPLIERS_TEXTS.email} className={inputClass} type="email" value={form.values.email} onChange={(event) => setValue("email", event.target.value)} />
                </label>
              </div>
              <label className={labelClass}>
                {SUPPLIERS_TEXTS.gstin}
                <input
                  aria-label={SUPPLIERS_TEXTS.gstin}
                  className={inputClass}
                  placeholder={SUPPLIERS_TEXTS.gstinPlaceholder}
                  maxLength={INPUT_LIMITS.GSTIN_LENGTH}
                  value={form.values.gstNumber}
                  onChange={(event) => setValue("gstNumber", gstinInput(event.target.value))}
                />
                <span className="text-xs font-normal text-neutral-500">{GSTIN_FORMAT_HINT}</span>
              </label>
              <label className={labelClass}>
                {SUPPLIERS_TEXTS.address}
                <input aria-label={SUPPLIERS_TEXTS.address} className={inputClass} placeholder={SUPPLIERS_TEXTS.addressPlaceholder} value={form.values.address} onChange={(event) => setValue("address", event.target.value)} />
              </label>
              <label className={labelClass}>
                {SUPPLIERS_TEXTS.notes}
                <input aria-label={SUPPLIERS_TEXTS.notes} className={inputClass} placeholder={SUPPLIERS_TEXTS.notesPlaceholder} value={form.values.notes} onChange={(event) => setValue("notes", event.target.value)} />
              </label>
              {formError ? (
                <p role="alert" className="text-sm text-red-600">
                  {formError}
                </p>
              ) : null}
              <DialogFooter>
                <Button type="button" variant="outline" onClick={() => setForm(null)}>
                  {SUPPLIERS_TEXTS.cancel}
                </Button>
                <Button type="submit">{SUPPLIERS_TEXTS.save}</Button>
              </DialogFooter>
            </form>
          </DialogContent>
        </Dialog>
      ) : null}

      {deleting ? (
        <Dialog open onOpenChange={(open) => (open ? undefined : setDeleting(null))}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>{SUPPLIERS_TEXTS.deleteTitle}</DialogTitle>
              <DialogDescription>{SUPPLIERS_TEXTS.deleteBody(deleting.name)}</DialogDescription>
            </DialogHeader>
            <label className={labelClass}>
              {SUPPLIERS_TEXTS.deleteConfirm}
              <input aria-label={SUPPLIERS_TEXTS.deleteConfirm} className={inputClass} value={confirmName} onChange={(event) => setConfirmName(event.target.value)} />
            </label>
            <DialogFooter>
              <Button type="button" variant="outline" onClick={() => setDeleting(null)}>
                {SUPPLIERS_TEXTS.cancel}
              </Button>
              <Button type="button" variant="destructive" disabled={confirmName.trim() !== deleting.name.trim()} onClick={() => void confirmDelete()}>
                {SUPPLIERS_TEXTS.deleteButton}
              </Button>
            </DialogFooter>
          </DialogContent>
        </Dialog>
      ) : null}
    </PageContainer>
  );
}

function LedgerTab({ timezone, mayCorrect, suppliers }: { timezone: string; mayCorrect: boolean; suppliers: WarehouseSupplier[] }) {
  // The default range ends on the organisation's today, not the UTC date.
  const today = todayInTimeZone(timezone);
  const [basis, setBasis] = useState<"printed" | "received">("printed");
  const [from, setFrom] = useState(shiftDayKey(today, -30));
  const [to, setTo] = useState(today);
  const [ledger, setLedger] = useState<SupplierLedger | null>(null);
  const [loading, setLoading] = useState(false);
  const [day, setDay] = useState<{ date: string; supplierName: string } | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [changing, setChanging] = useState<string[] | null>(null);
  const [version, setVersion] = useState(0);

  useEffect(() => {
    let live = true;
    setLoading(true);
    void loadSupplierLedger({ basis, from, to, drillDate: day?.date ?? null, drillSupplierName: day?.supplierName ?? null }).then((answer) => {
      if (!live) return;
      setLoading(false);
      setLedger(answer.ok ? answer.value : { rows: [], daySummaries: [], drillDown: [] });
    });
    return () => {
      live = false;
    };
  }, [basis, from, to, day, version]);

  const now = Date.now();
  const correctable = (row: SupplierBundleRow) => isBundleCorrectable(row.printedAt, mayCorrect, now);
  const lines = day ? (ledger?.drillDown ?? []) : [];
  const selectable = selected.filter((id) => lines.some((line) => line.bundleId === id && correctable(line)));
  const inputClass = cn(fieldClasses, "h-9");

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col gap-1 text-sm font-medium">
          {SUPPLIERS_TEXTS.viewBy}
          <select aria-label={SUPPLIERS_TEXTS.viewBy} className={inputClass} value={basis} onChange={(event) => setBasis(event.target.value === "received" ? "received" : "printed")}>
            <option value="printed">{SUPPLIERS_TEXTS.printed}</option>
            <option value="received">{SUPPLIERS_TEXTS.received}</option>
          </select>
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          {SUPPLIERS_TEXTS.from}
          <input aria-label={SUPPLIERS_TEXTS.from} type="date" className={inputClass} value={from} onChange={(event) => setFrom(event.target.value)} />
        </label>
        <label className="flex flex-col gap-1 text-sm font-medium">
          {SUPPLIERS_TEXTS.to}
          <input aria-label={SUPPLIERS_TEXTS.to} type="date" className={inputClass} value={to} onChange={(event) => setTo(event.target.value)} />
        </label>
        <Button type="button" variant="outline" onClick={() => setVersion((value) => value + 1)}>
          {SUPPLIERS_TEXTS.refresh}
        </Button>
      </div>
      <p className="text-xs text-neutral-500">{basis === "printed" ? SUPPLIERS_TEXTS.captionPrinted : SUPPLIERS_TEXTS.captionReceived}</p>
      <ul className="text-xs text-neutral-600">
        {(ledger?.daySummaries ?? []).slice(0, 14).map((summary) => (
          <li key={summary.date}>
            {SUPPLIERS_TEXTS.daySummary(summary.date, summary.suppliers.map((entry) => `${entry.supplierName}: ${entry.pcs} pcs`).join(" · "), summary.totalPcs)}
          </li>
        ))}
      </ul>
      <section>
        <h2 className="font-medium">{SUPPLIERS_TEXTS.ledgerTitle}</h2>
        {loading && !ledger ? <p className="text-sm text-neutral-500">{SUPPLIERS_TEXTS.loading}</p> : null}
        {ledger && ledger.rows.length === 0 ? (
          <p className="text-sm text-neutral-500">{SUPPLIERS_TEXTS.ledgerEmpty}</p>
        ) : (
          <table className="mt-2 w-full text-left text-sm" data-testid="ledger-table">
            <thead className="text-xs text-neutral-500">
              <tr>
                {Object.values(SUPPLIERS_TEXTS.ledgerColumns).map((column) => (
                  <th key={column} className="py-1">
                    {column}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {(ledger?.rows ?? []).map((row) => (
                <tr key={`${row.date}-${row.supplierName}`} className="border-t border-neutral-200 dark:border-neutral-800">
                  <td className="py-1.5">{row.date}</td>
                  <td>{row.supplierName}</td>
                  <td>{row.bundleCount}</td>
                  <td>{row.pcs}</td>
                  <td>{row.receivedPcs}</td>
                  <td>{row.pendingPcs}</td>
                  <td>
                    <Button
                      type="button"
                      size="sm"
                      variant="outline"
                      onClick={() => {
                        setSelected([]);
                        setDay({ date: row.date, supplierName: row.supplierName });
                      }}
                    >
                      {SUPPLIERS_TEXTS.ledgerColumns.view}
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      {day ? (
        <section className="rounded-md border border-neutral-200 p-3 dark:border-neutral-800" data-testid="ledger-day">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <div>
              <h3 className="font-medium">{SUPPLIERS_TEXTS.drillTitle(day.supplierName, day.date)}</h3>
              <p className="text-xs text-neutral-500">{basis === "printed" ? SUPPLIERS_TEXTS.printedOnDay : SUPPLIERS_TEXTS.receivedOnDay}</p>
            </div>
            <div className="flex gap-2">
              {selectable.length > 0 ? (
                <Button type="button" size="sm" onClick={() => setChanging(selectable)}>
                  {SUPPLIERS_TEXTS.changeSupplier(selectable.length)}
                </Button>
              ) : null}
              <Button type="button" size="sm" variant="outline" onClick={() => setDay(null)}>
                {SUPPLIERS_TEXTS.close}
              </Button>
            </div>
          </div>
          {loading ? (
            <p className="text-sm text-neutral-500">{SUPPLIERS_TEXTS.loadingLines}</p>
          ) : lines.length === 0 ? (
            <p className="text-sm text-neutral-500">{SUPPLIERS_TEXTS.noLines}</p>
          ) : (
            <table className="mt-2 w-full text-left text-sm">
              <thead className="text-xs text-neutral-500">
                <tr>
                  <th />
                  {Object.values(SUPPLIERS_TEXTS.drillColumns).map((column) => (
                    <th key={column}>{column}</th>
                  ))}
                  <th />
                </tr>
              </thead>
              <tbody>
                {lines.map((line) => (
                  <tr key={line.bundleId} className="border-t border-neutral-200 dark:border-neutral-800">
                    <td>
                      {correctable(line) ? (
                        <input
                          type="checkbox"
                          aria-label={line.bundleCode}
                          checked={selected.includes(line.bundleId)}
                          onChange={(event) =>
                            setSelected((current) => (event.target.checked ? [...current, line.bundleId] : current.filter((id) => id !== line.bundleId)))
                          }
                        />
                      ) : null}
                    </td>
                    <td className="font-mono">{line.bundleCode}</td>
                    <td>{line.itemName}</td>
                    <td>{line.qtyPcs}</td>
                    <td>{bundleStatusLabel(line.status)}</td>
                    <td>{shortDate(line.printedAt, timezone)}</td>
                    <td>{shortDate(line.receivedAt, timezone)}</td>
                    <td>
                      {correctable(line) ? (
                        <Button type="button" size="sm" variant="outline" onClick={() => setChanging([line.bundleId])}>
                          {SUPPLIERS_TEXTS.edit_}
                        </Button>
                      ) : null}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      ) : null}
      {changing ? (
        <ChangeBundleSupplierDialog
          bundleIds={changing}
          suppliers={suppliers}
          onClose={() => setChanging(null)}
          onSaved={() => {
            setChanging(null);
            setSelected([]);
            setVersion((value) => value + 1);
          }}
        />
      ) : null}
    </div>
  );
}
