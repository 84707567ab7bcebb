"use client";

import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { fieldClasses } from "@/components/ui/input";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { AppLink } from "@/components/ui/app-link";
import { nativeShellReachabilityMessage } from "@/lib/api/shell-reachability";
import { wholesaleLabelPreviewHtml, wholesalePreviewPaperMm } from "@/lib/printing/label-sheets";
import { labelPrinterNeedsChoosing } from "@/lib/printing/label-print-jobs";
import { LabelHtmlPreview } from "@/components/printing/label-html-preview";
import { resolveLabelTemplateSettings } from "@/lib/printing/label-template-settings";
import { DEFAULT_PAPER_STOCK_ID } from "@/lib/printing/paper-stocks";
import {
  labelLayoutName,
  readWholesaleLabelSettings,
  WHOLESALE_LABEL_FIELD_OPTIONS,
  writeWholesaleLabelSettings,
  type WholesaleLabelSettings,
} from "@/lib/printing/wholesale-label-settings";
import { shopBranding } from "@/lib/settings/shop-settings";
import { useAuthStore } from "@/lib/session/auth-store";
import { cn } from "@/lib/utils";
import { todayInTimeZone, zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";
import { PACK_SIZE_PRESETS } from "@/lib/inventory/part-numbers";
import { BUNDLE_JOB_TEXTS, generateBundles, GenerateKeyKeeper, pollWarehouseBundlePrintJob, type BundleGenerateRequest } from "@/lib/warehouse/bundle-jobs";
import { buildCartonLabelDoc, printBundleLabels, previewLabelFields, type BundleLabelFields } from "@/lib/warehouse/bundle-label-print";
import {
  loadBarcodeIdentity,
  loadBundleHistory,
  loadCatalogProfiles,
  loadLabelFields,
  loadLabelTemplateSettings,
  loadPackagingFlags,
  loadPackers,
  loadSuppliers,
  type CatalogProfile,
  type PackagingFlags,
  type WarehousePacker,
  type WarehouseSupplier,
} from "@/lib/warehouse/bundle-calls";
import {
  BUNDLE_HISTORY_REFRESH_MS,
  bundleBarcodeOf,
  bundleQtyLabel,
  bundleQtyPositiveMessage,
  bundleSupplierId,
  bundleSupplierName,
  clampBundleLabelCopies,
  formatBundleQty,
  groupBundleHistory,
  MAX_LABEL_COPIES,
  partLabelCode,
  PREVIEW_SERIAL,
  readRecentSupplierNames,
  serialPreviewCode,
  storeRecentSupplierName,
  SUPPLIER_NONE,
  SUPPLIER_ONE_OFF,
  type BarcodeIdentity,
  type BundleHistoryBatch,
  type WarehouseBundle,
} from "@/lib/warehouse/bundles";

import { BatchEditDialog } from "./batch-edit-dialog";
import { BundleSupplierField } from "./bundle-supplier-field";
import { LabelPrintDialog, type LabelPrintChoice } from "./label-print-dialog";
import { LabelPrinterPrompt } from "./label-printer-prompt";

const PACKAGING_TEXTS = {
  title: "Bundles & labels",
  intro: "Pick a variant from inventory. Print unique serials per packaging or the same part+pack code on every label.",
  generation: "Bundle generation",
  loadFailed: "Could not load inventory products",
  loadingInventory: "Loading inventory…",
  noInventory: "No products in inventory yet. Add products first, then return here.",
  find: "Find in inventory",
  findPlaceholder: "Product name, part no., variant…",
  noMatch: "No match — showing full catalog in lists.",
  matches: (n: number) => `${n} product(s) match`,
  product: "Product",
  variant: "Variant",
  variantOption: (variant: string, part: string | null) => `${variant}${part ? ` · ${part}` : " · (no part no.)"}`,
  partNo: "Part no.",
  prefix: "Bundle prefix",
  defaultPack: "Default pack",
  stock: "Stock",
  howMany: "How many labels",
  howManyHint: `Up to ${MAX_LABEL_COPIES} labels per print run.`,
  packDate: "Pack date",
  packedBy: "Packed by",
  selectPacker: "Select packer…",
  packerOption: (name: string, code: string | null) => (code ? `${name} · ${code}` : name),
  packersLink: "Manage packers",
  noPackCode: "This member has no pack code yet — add one on the Packers page.",
  packCode: (code: string) => `Pack code: ${code}`,
  barcodeMode: "Label barcode",
  serial: "Unique serial",
  serialHint: "Each packaging gets its own short numeric code (5 digits, grows when needed).",
  generic: "Generic part code",
  genericHint: "Same part + box size on every label — print quantity only, no serial list.",
  needsPart: "Needs part number on product",
  severalUnique: (code: string, n: number) => `${code} × ${n} (each code unique)`,
  templateOn: "Printing uses your saved label template. Stock size and field checkboxes do not change it.",
  editTemplate: "Edit the template",
  fieldsTitle: "Product label fields",
  customize: "Customize",
  stockSize: "Stock",
  stockSizes: { auto: "Auto", carton: "100×50", strip: "48×14" },
  extraWidth: "Extra width",
  align: "Align",
  aligns: { left: "left", right: "right" },
  fieldsOnLabel: "Fields on label",
  optionalCount: (n: number) => `${n} optional field(s) enabled. Use 100×50 packaging or 48×14 strip stock.`,
  generatePrint: (n: number) => `Generate & print · ${n} labels`,
  printGeneric: (n: number) => `Print · ${n} labels`,
  reprint: "Reprint last batch",
  help: "Unique serial — creates short numeric codes (5+ digits), saves them to history, then prints in one step. Generic — prints the same part code (not saved as serials). Reprint uses the last batch or a row from history below.",
  addPart: "Add a part number on this variant in inventory before generating bundle serials.",
  previewTitle: "Label preview",
  previewSize: (w: number, h: number, sheet: number) => (sheet !== w ? `${w}×${h} mm die on ${sheet} mm stock` : `${w} × ${h} mm`),
  templateEngine: " · Template engine",
  loadingPreview: "Loading preview…",
  previewFailed: "Could not load label details — check inventory and try again.",
  pickToPreview: "Select a product and variant to preview the packaging sticker.",
  scan: (code: string) => `Scan: ${code}`,
  selectFirst: "Select a product from inventory first.",
  noPartSerial: "This variant has no part number. Edit it in Shop inventory and add a part number (wholesale).",
  noPartGeneric: "This variant needs a part number for generic packaging labels.",
  noBatch: "No batch yet — use Generate & print first, or pick a batch from history.",
  printedSerials: (n: number) => `Generated and sent ${n} serial labels to print. Saved in label history.`,
  printedGeneric: (n: number, code: string) => `Sent ${n} generic labels to print (${code}).`,
  printedReprint: (n: number) => `Sent ${n} labels to print (reprint).`,
  printFailed: "Print failed — check Print Bridge / printer driver. If serials were saved, use Reprint last batch or pick from history.",
  historyTitle: "Last 24 hours — saved bundle labels",
  historyEmpty: "No bundles generated in the last 24 hours.",
  batchLine: (n: number, total: string, each: string, when: string) => `${n} labels · ${total} @ ${each}/label · ${when}`,
  batchSupplier: (name: string) => ` · Supplier: ${name}`,
  batchPacker: (code: string) => ` · Packer: ${code}`,
  batchIn: (qty: string, received: number, n: number) => `In ${qty} (${received}/${n} labels)`,
  batchPending: (qty: string, n: number) => `Pending ${qty} (${n} labels)`,
  useBatch: "Use this batch",
  selectedBatch: "Selected for reprint",
  editBatch: "Edit batch",
  batchReady: (n: number) => `${n} saved labels ready to reprint.`,
  batchSaved: "Batch details updated.",
} as const;

interface ProductGroup {
  key: string;
  name: string;
  variants: CatalogProfile[];
}

interface CurrentBatch {
  codes: string[];
  mrpPaisePerPc: string | null;
}

interface PendingPrint {
  codes: string[];
  copies: number;
  success: string;
}

type Notice = { kind: "info" | "error" | "success"; text: string } | null;

function groupProfiles(profiles: readonly CatalogProfile[]): ProductGroup[] {
  const groups = new Map<string, ProductGroup>();
  for (const profile of profiles) {
    const key = profile.productId ?? `standalone:${profile.inventoryItem.id}`;
    const group = groups.get(key) ?? { key, name: profile.productName, variants: [] };
    group.variants.push(profile);
    groups.set(key, group);
  }
  const list = [...groups.values()];
  for (const group of list) group.variants.sort((a, b) => (a.variantLabel ?? "").localeCompare(b.variantLabel ?? ""));
  return list.sort((a, b) => a.name.localeCompare(b.name));
}

function searchText(group: ProductGroup): string {
  return [group.name, ...group.variants.flatMap((variant) => [variant.variantLabel, variant.partNumber, variant.genericCode, variant.inventoryItem.name])]
    .filter(Boolean)
    .join(" ")
    .toLowerCase();
}

function variantName(profile: CatalogProfile): string {
  return profile.variantLabel?.trim() || profile.inventoryItem.name;
}

/** A moment on the organisation's clock, in the app's one format; "—" when unreadable. */
function formatWhen(iso: string, timeZone: string): string {
  return zonedDateTimeText(iso, timeZone) || "—";
}

/** Bundles & labels: generate serial bundles, print them, reprint or correct a recent batch. */
export function PackagingPage() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const organizationName = useAuthStore((state) => state.activeOrganizationName);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const timezone = useAuthStore((state) => state.timezone);
  const role = useAuthStore((state) => state.role);
  // The pack date is the organisation's date: in UTC, India's early morning is still yesterday.
  const today = todayInTimeZone(timezone);

  const [profiles, setProfiles] = useState<CatalogProfile[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [flags, setFlags] = useState<PackagingFlags>({ bundleSuppliersEnabled: false, bundlePackedByEnabled: false });
  const [identity, setIdentity] = useState<BarcodeIdentity>("part_pack");
  const [templateSettings, setTemplateSettings] = useState<unknown>({});
  const [packers, setPackers] = useState<WarehousePacker[]>([]);
  const [suppliers, setSuppliers] = useState<WarehouseSupplier[]>([]);
  const [recentNames, setRecentNames] = useState<string[]>([]);
  const [history, setHistory] = useState<WarehouseBundle[]>([]);

  const [search, setSearch] = useState("");
  const [productKey, setProductKey] = useState("");
  const [itemId, setItemId] = useState("");
  const [qtyText, setQtyText] = useState("10");
  const [countText, setCountText] = useState("10");
  const [packDate, setPackDate] = useState(today);
  const [packerId, setPackerId] = useState("");
  const [supplierChoice, setSupplierChoice] = useState(SUPPLIER_NONE);
  const [supplierTyped, setSupplierTyped] = useState("");
  const [mode, setMode] = useState<"serial" | "generic">("serial");
  const [labelSettings, setLabelSettings] = useState<WholesaleLabelSettings>(() => readWholesaleLabelSettings());
  const [customizing, setCustomizing] = useState(false);

  const [batch, setBatch] = useState<CurrentBatch | null>(null);
  const [notice, setNotice] = useState<Notice>(null);
  const [busy, setBusy] = useState(false);
  const [pendingPrint, setPendingPrint] = useState<PendingPrint | null>(null);
  // A print waiting for this device's label printer to be chosen.
  const [waitingForPrinter, setWaitingForPrinter] = useState<(() => void) | null>(null);
  const [lastStockId, setLastStockId] = useState(DEFAULT_PAPER_STOCK_ID);
  const [editing, setEditing] = useState<BundleHistoryBatch | null>(null);
  const [previewFields, setPreviewFields] = useState<BundleLabelFields | null>(null);
  const [previewState, setPreviewState] = useState<"idle" | "loading" | "failed">("idle");
  const keeper = useRef(new GenerateKeyKeeper());

  const reloadHistory = useCallback(async () => {
    const answer = await loadBundleHistory();
    if (answer.ok) setHistory(answer.value);
  }, []);

  useEffect(() => {
    if (!organizationId) return;
    let live = true;
    void (async () => {
      const answer = await loadCatalogProfiles();
      if (!live) return;
      if (answer.ok) setProfiles(answer.value);
      else {
        setProfiles([]);
        setLoadError(answer.status === 0 ? nativeShellReachabilityMessage(new Error(answer.message ?? "")) : (answer.message ?? PACKAGING_TEXTS.loadFailed));
      }
    })();
    void loadPackagingFlags().then((value) => {
      if (!live) return;
      setFlags(value);
      if (value.bundlePackedByEnabled) void loadPackers().then((list) => live && setPackers(list));
      if (value.bundleSuppliersEnabled) void loadSuppliers().then((list) => live && list.ok && setSuppliers(list.value));
    });
    void loadBarcodeIdentity().then((value) => live && setIdentity(value));
    void loadLabelTemplateSettings().then((value) => live && setTemplateSettings(value));
    setRecentNames(readRecentSupplierNames());
    void reloadHistory();
    const timer = setInterval(() => void reloadHistory(), BUNDLE_HISTORY_REFRESH_MS);
    const onFocus = () => void reloadHistory();
    window.addEventListener("focus", onFocus);
    return () => {
      live = false;
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
    };
  }, [organizationId, reloadHistory]);

  const groups = useMemo(() => groupProfiles(profiles ?? []), [profiles]);
  const matching = useMemo(() => {
    const words = search.trim().toLowerCase().split(/\s+/).filter(Boolean);
    if (words.length === 0) return null;
    return groups.filter((group) => {
      const text = searchText(group);
      return words.every((word) => text.includes(word));
    });
  }, [groups, search]);
  const listed = matching && matching.length > 0 ? matching : groups;

  const group = groups.find((candidate) => candidate.key === productKey) ?? null;
  const variant = group?.variants.find((candidate) => candidate.inventoryItem.id === itemId) ?? null;

  const pickVariant = useCallback((profile: CatalogProfile | undefined) => {
    if (!profile) return;
    setItemId(profile.inventoryItem.id);
    if (profile.defaultBundleQty && profile.defaultBundleQty > 0) setQtyText(String(profile.defaultBundleQty));
  }, []);

  // While searching, a chosen product outside the matches gives way to the first match.
  useEffect(() => {
    if (!matching || matching.length === 0) return;
    if (matching.some((candidate) => candidate.key === productKey)) return;
    const first = matching[0] as ProductGroup;
    setProductKey(first.key);
    pickVariant(first.variants[0]);
  }, [matching, productKey, pickVariant]);

  const unit = variant?.inventoryItem.unit ?? null;
  const qty = Number(qtyText);
  const qtyValid = Number.isFinite(qty) && qty > 0;
  const count = clampBundleLabelCopies(countText);
  const partCode = partLabelCode(variant);
  const genericCode = bundleBarcodeOf(partCode, qtyText, identity);
  const packer = packers.find((candidate) => candidate.id === packerId) ?? null;
  const templates = useMemo(() => resolveLabelTemplateSettings(templateSettings), [templateSettings]);
  const engineOn = templates.useLabelTemplateEngine;

  // Server fields for the preview; a change of input cancels the call in flight.
  useEffect(() => {
    if (!variant) {
      setPreviewFields(null);
      setPreviewState("idle");
      return;
    }
    const controller = new AbortController();
    setPreviewState("loading");
    void loadLabelFields(
      {
        inventoryItemId: variant.inventoryItem.id,
        qtyPcs: qtyValid ? qty : 10,
        manufacturingDate: packDate || today,
        packedByStaffId: flags.bundlePackedByEnabled ? packerId || null : null,
        mrpPaisePerPc: batch?.mrpPaisePerPc ?? null,
      },
      controller.signal,
    ).then((fields) => {
      if (controller.signal.aborted) return;
      setPreviewFields(fields);
      setPreviewState(fields ? "idle" : "failed");
    });
    return () => controller.abort();
  }, [variant, qty, qtyValid, packDate, today, packerId, flags.bundlePackedByEnabled, batch?.mrpPaisePerPc]);

  const fallbackFields = variant
    ? previewLabelFields({
        inventoryItemId: variant.inventoryItem.id,
        productName: variant.productName,
        variantLabel: variant.variantLabel,
        partNumber: variant.partNumber,
        genericCode: partCode,
        sellPaise: variant.inventoryItem.sellPaise,
        qtyPcs: qtyValid ? qty : 10,
        packDate,
        today,
      })
    : null;
  const shownFields: BundleLabelFields | null = fallbackFields
    ? {
        ...(previewFields ?? fallbackFields),
        qtyPcs: qtyValid ? qty : 10,
        packMonthMmYyyy: fallbackFields.packMonthMmYyyy,
        packMonthLabel: fallbackFields.packMonthLabel,
        packerCode: flags.bundlePackedByEnabled ? (packer?.packerCode ?? null) : null,
      }
    : null;
  const previewCode =
    mode === "generic" ? (genericCode ?? "—") : batch?.codes[0] ?? (partCode ? serialPreviewCode(partCode, qtyValid ? qty : 10, PREVIEW_SERIAL) : "—");
  const branding = shopBranding(organizationName, orgSettings);
  const previewDocument = shownFields ? buildCartonLabelDoc({ code: previewCode, fields: shownFields, copies: 1, branding, orgSettings: templateSettings, printSettings: labelSettings }) : null;
  const previewPaper = wholesalePreviewPaperMm(null);

  function updateLabelSettings(next: WholesaleLabelSettings) {
    setLabelSettings(next);
    writeWholesaleLabelSettings(next);
  }

  function requestOf(): BundleGenerateRequest | null {
    if (!variant) {
      setNotice({ kind: "error", text: PACKAGING_TEXTS.selectFirst });
      return null;
    }
    if (!partCode) {
      setNotice({ kind: "error", text: PACKAGING_TEXTS.noPartSerial });
      return null;
    }
    if (!qtyValid) {
      setNotice({ kind: "error", text: bundleQtyPositiveMessage(unit) });
      return null;
    }
    const request: BundleGenerateRequest = {
      inventoryItemId: variant.inventoryItem.id,
      genericCode: genericCode ?? partCode,
      qtyPerBundle: qty,
      count,
      manufacturingDate: packDate || today,
    };
    if (flags.bundlePackedByEnabled && packerId) request.printedForStaffId = packerId;
    if (flags.bundleSuppliersEnabled) {
      const name = bundleSupplierName(supplierChoice, supplierTyped, suppliers);
      const id = bundleSupplierId(supplierChoice, suppliers);
      if (name) request.supplierName = name;
      if (id) request.supplierId = id;
    }
    return request;
  }

  /** Runs a print road once this device has a label printer named, asking for one first. */
  async function withLabelPrinter(road: () => void | Promise<void>) {
    if (busy) return;
    if (await labelPrinterNeedsChoosing(templateSettings)) {
      setWaitingForPrinter(() => () => void road());
      return;
    }
    await road();
  }

  async function generateAndPrint() {
    if (busy) return;
    const request = requestOf();
    if (!request) return;
    setBusy(true);
    setNotice(null);
    const outcome = await generateBundles(request, keeper.current.keyFor(request));
    keeper.current.settle(outcome);
    if (outcome.kind === "error") {
      setBusy(false);
      setBatch(null);
      setNotice({ kind: "error", text: outcome.message });
      // The server may have saved the batch: the history shows it for reprint at once.
      if (outcome.retryable) void reloadHistory();
      return;
    }
    let codes: string[];
    if (outcome.kind === "job") {
      setNotice({ kind: "info", text: BUNDLE_JOB_TEXTS.backgroundStarted(request.count) });
      const polled = await pollWarehouseBundlePrintJob(organizationId ?? "", outcome.printBatchId, {
        onProgress: (created, requested) => {
          if (requested > 0) setNotice({ kind: "info", text: BUNDLE_JOB_TEXTS.progress(created, requested) });
        },
      });
      if (!polled.ok) {
        setBusy(false);
        setBatch(null);
        setNotice({ kind: "error", text: polled.message });
        void reloadHistory();
        return;
      }
      codes = polled.codes;
    } else {
      codes = outcome.codes;
    }
    if (flags.bundleSuppliersEnabled && request.supplierName) setRecentNames(storeRecentSupplierName(request.supplierName));
    setBatch({ codes, mrpPaisePerPc: null });
    setBusy(false);
    void reloadHistory();
    setPendingPrint({ codes, copies: 1, success: PACKAGING_TEXTS.printedSerials(codes.length) });
  }

  function printGeneric() {
    if (!variant) {
      setNotice({ kind: "error", text: PACKAGING_TEXTS.selectFirst });
      return;
    }
    if (!genericCode) {
      setNotice({ kind: "error", text: PACKAGING_TEXTS.noPartGeneric });
      return;
    }
    setPendingPrint({ codes: [genericCode], copies: count, success: PACKAGING_TEXTS.printedGeneric(count, genericCode) });
  }

  /** Reprint: with no batch on this PC (a second PC, or after a restart) that is said before any printer is asked for. */
  function startReprint() {
    if (busy) return;
    if (mode !== "generic" && (!batch || batch.codes.length === 0)) {
      setNotice({ kind: "error", text: PACKAGING_TEXTS.noBatch });
      return;
    }
    void withLabelPrinter(reprint);
  }

  function reprint() {
    if (mode === "generic") {
      printGeneric();
      return;
    }
    if (!batch || batch.codes.length === 0) {
      setNotice({ kind: "error", text: PACKAGING_TEXTS.noBatch });
      return;
    }
    setPendingPrint({ codes: batch.codes, copies: 1, success: PACKAGING_TEXTS.printedReprint(batch.codes.length) });
  }

  async function print(choice: LabelPrintChoice) {
    if (!pendingPrint || !variant) return;
    const job = pendingPrint;
    setPendingPrint(null);
    setLastStockId(choice.paperStockId);
    setBusy(true);
    const bundleQty = qtyValid ? qty : 10;
    const fresh = await loadLabelFields({
      inventoryItemId: variant.inventoryItem.id,
      qtyPcs: bundleQty,
      manufacturingDate: packDate || today,
      packedByStaffId: flags.bundlePackedByEnabled ? packerId || null : null,
      mrpPaisePerPc: batch?.mrpPaisePerPc ?? null,
    });
    const fields = fresh ?? previewFields;
    const title = `${variant.inventoryItem.name} · ${formatBundleQty(bundleQty, unit)}`;
    try {
      await printBundleLabels({
        codes: mode === "generic" ? job.codes.slice(0, 1) : job.codes,
        copies: mode === "generic" ? Math.max(1, job.copies) : 1,
        organizationName,
        branding,
        orgSettings: templateSettings,
        fields,
        titleByCode: Object.fromEntries(job.codes.map((code) => [code, title])),
        layout: "tarnwick_carton",
        printSettings: labelSettings,
        paperStockId: choice.paperStockId,
        side: choice.side,
      });
      setNotice({ kind: "success", text: job.success });
    } catch {
      setNotice({ kind: "error", text: PACKAGING_TEXTS.printFailed });
    } finally {
      setBusy(false);
    }
  }

  function pickBatch(chosen: BundleHistoryBatch) {
    setBatch({ codes: chosen.codes, mrpPaisePerPc: chosen.labelMeta?.mrpPaisePerPc ?? null });
    setMode("serial");
    const groupOf = groups.find((candidate) => candidate.variants.some((profile) => profile.inventoryItem.id === chosen.inventoryItemId));
    if (groupOf) {
      setProductKey(groupOf.key);
      setItemId(chosen.inventoryItemId);
    }
    setQtyText(String(chosen.qtyPcs));
    if (chosen.manufacturingDate) setPackDate(chosen.manufacturingDate.slice(0, 10));
    if (chosen.packedByStaffId) setPackerId(chosen.packedByStaffId);
    const directory = suppliers.find((supplier) => supplier.name.trim().toLowerCase() === (chosen.supplierName ?? "").trim().toLowerCase());
    if (directory) {
      setSupplierChoice(directory.id);
      setSupplierTyped(directory.name);
    } else if (chosen.supplierName) {
      setSupplierChoice(SUPPLIER_ONE_OFF);
      setSupplierTyped(chosen.supplierName);
    } else {
      setSupplierChoice(SUPPLIER_NONE);
      setSupplierTyped("");
    }
    setNotice({ kind: "info", text: PACKAGING_TEXTS.batchReady(chosen.codes.length) });
  }

  const batches = useMemo(() => groupBundleHistory(history), [history]);
  const optionalCount = Object.entries(labelSettings.carton).filter(([key, on]) => on && key !== "showQty" && key !== "showBarcodeText").length;

  const labelClass = "flex flex-col gap-1 text-sm font-medium";
  const inputClass = cn(fieldClasses, "h-9");

  return (
    <PageContainer>
      <PageHeader title={PACKAGING_TEXTS.title} description={PACKAGING_TEXTS.intro} />
      <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_22rem]">
        <div className="flex flex-col gap-4">
          <Card>
            <CardHeader>
              <CardTitle>{PACKAGING_TEXTS.generation}</CardTitle>
            </CardHeader>
            <CardContent className="flex flex-col gap-4">
              {profiles === null ? (
                <p className="text-sm text-neutral-500">{PACKAGING_TEXTS.loadingInventory}</p>
              ) : loadError ? (
                <p role="alert" className="text-sm text-red-600">
                  {loadError}
                </p>
              ) : profiles.length === 0 ? (
                <p className="text-sm text-neutral-500">{PACKAGING_TEXTS.noInventory}</p>
              ) : (
                <>
                  <label className={labelClass}>
                    {PACKAGING_TEXTS.find}
                    <input aria-label={PACKAGING_TEXTS.find} className={inputClass} placeholder={PACKAGING_TEXTS.findPlaceholder} value={search} onChange={(event) => setSearch(event.target.value)} />
                    {matching ? (
                      <span className="text-xs font-normal text-neutral-500">{matching.length === 0 ? PACKAGING_TEXTS.noMatch : PACKAGING_TEXTS.matches(matching.length)}</span>
                    ) : null}
                  </label>
                  <div className="grid gap-3 sm:grid-cols-2">
                    <label className={labelClass}>
                      {PACKAGING_TEXTS.product}
                      <select
                        aria-label={PACKAGING_TEXTS.product}
                        className={inputClass}
                        value={productKey}
                        onChange={(event) => {
                          setProductKey(event.target.value);
                          setBatch(null);
                          pickVariant(groups.find((candidate) => candidate.key === event.target.value)?.variants[0]);
                        }}
                      >
                        <option value="">—</option>
                        {listed.map((candidate) => (
                          <option key={candidate.key} value={candidate.key}>
                            {candidate.name}
                          </option>
                        ))}
                      </select>
                    </label>
                    <label className={labelClass}>
                      {PACKAGING_TEXTS.variant}
                      <select
                        aria-label={PACKAGING_TEXTS.variant}
                        className={inputClass}
                        value={itemId}
                        onChange={(event) => {
                          setBatch(null);
                          pickVariant(group?.variants.find((candidate) => candidate.inventoryItem.id === event.target.value));
                        }}
                      >
                        {(group?.variants ?? []).map((candidate) => (
                          <option key={candidate.inventoryItem.id} value={candidate.inventoryItem.id}>
                            {PACKAGING_TEXTS.variantOption(variantName(candidate), candidate.partNumber)}
                          </option>
                        ))}
                      </select>
                    </label>
                  </div>
                  {variant ? (
                    <dl className="grid grid-cols-2 gap-2 text-sm sm:grid-cols-4">
                      <div>
                        <dt className="text-xs text-neutral-500">{PACKAGING_TEXTS.partNo}</dt>
                        <dd>{variant.partNumber || "—"}</dd>
                      </div>
                      <div>
                        <dt className="text-xs text-neutral-500">{PACKAGING_TEXTS.prefix}</dt>
                        <dd>{partCode ?? "—"}</dd>
                      </div>
                      <div>
                        <dt className="text-xs text-neutral-500">{PACKAGING_TEXTS.defaultPack}</dt>
                        <dd>{variant.defaultBundleQty ? formatBundleQty(variant.defaultBundleQty, unit) : "—"}</dd>
                      </div>
                      <div>
                        <dt className="text-xs text-neutral-500">{PACKAGING_TEXTS.stock}</dt>
                        <dd>{formatBundleQty(variant.inventoryItem.quantity, unit)}</dd>
                      </div>
                    </dl>
                  ) : null}
                  <div className="grid gap-3 sm:grid-cols-3">
                    <label className={labelClass}>
                      {bundleQtyLabel(unit)}
                      <input aria-label={bundleQtyLabel(unit)} className={inputClass} inputMode="decimal" value={qtyText} onChange={(event) => setQtyText(event.target.value)} />
                      <span className="flex flex-wrap gap-1">
                        {PACK_SIZE_PRESETS.map((preset) => (
                          <button
                            key={preset}
                            type="button"
                            className="rounded border border-neutral-300 px-1.5 text-xs dark:border-neutral-700"
                            onClick={() => setQtyText(String(preset))}
                          >
                            {preset}
                          </button>
                        ))}
                      </span>
                    </label>
                    <label className={labelClass}>
                      {PACKAGING_TEXTS.howMany}
                      <input aria-label={PACKAGING_TEXTS.howMany} className={inputClass} inputMode="numeric" value={countText} onChange={(event) => setCountText(event.target.value)} />
                      <span className="text-xs font-normal text-neutral-500">{PACKAGING_TEXTS.howManyHint}</span>
                    </label>
                    <label className={labelClass}>
                      {PACKAGING_TEXTS.packDate}
                      <input aria-label={PACKAGING_TEXTS.packDate} className={inputClass} type="date" value={packDate} onChange={(event) => setPackDate(event.target.value)} />
                    </label>
                  </div>
                  {flags.bundlePackedByEnabled ? (
                    <label className={labelClass}>
                      {PACKAGING_TEXTS.packedBy}
                      <select aria-label={PACKAGING_TEXTS.packedBy} className={inputClass} value={packerId} onChange={(event) => setPackerId(event.target.value)}>
                        <option value="">{PACKAGING_TEXTS.selectPacker}</option>
                        {packers.map((candidate) => (
                          <option key={candidate.id} value={candidate.id}>
                            {PACKAGING_TEXTS.packerOption(candidate.name, candidate.packerCode)}
                          </option>
                        ))}
                      </select>
                      <span className="text-xs font-normal text-neutral-500">
                        {packer ? (packer.packerCode ? PACKAGING_TEXTS.packCode(packer.packerCode) : PACKAGING_TEXTS.noPackCode) : null}{" "}
                        <AppLink href="/warehouse/packers" className="underline">
                          {PACKAGING_TEXTS.packersLink}
                        </AppLink>
                      </span>
                    </label>
                  ) : null}
                  {flags.bundleSuppliersEnabled ? (
                    <BundleSupplierField
                      suppliers={suppliers}
                      recentNames={recentNames}
                      choice={supplierChoice}
                      typedName={supplierTyped}
                      onChange={(choice, name) => {
                        setSupplierChoice(choice);
                        setSupplierTyped(name);
                      }}
                    />
                  ) : null}
                  <fieldset className="flex flex-col gap-2">
                    <legend className="text-sm font-medium">{PACKAGING_TEXTS.barcodeMode}</legend>
                    <label className="flex items-start gap-2 text-sm">
                      <input type="radio" name="barcode-mode" checked={mode === "serial"} onChange={() => setMode("serial")} />
                      <span>
                        {PACKAGING_TEXTS.serial}
                        <span className="block text-xs text-neutral-500">{PACKAGING_TEXTS.serialHint}</span>
                        {partCode ? (
                          <span className="block font-mono text-xs">
                            {count > 1
                              ? PACKAGING_TEXTS.severalUnique(serialPreviewCode(partCode, qtyValid ? qty : 10, PREVIEW_SERIAL), count)
                              : serialPreviewCode(partCode, qtyValid ? qty : 10, PREVIEW_SERIAL)}
                          </span>
                        ) : null}
                      </span>
                    </label>
                    <label className="flex items-start gap-2 text-sm">
                      <input type="radio" name="barcode-mode" checked={mode === "generic"} disabled={!partCode} onChange={() => setMode("generic")} />
                      <span>
                        {PACKAGING_TEXTS.generic}
                        <span className="block text-xs text-neutral-500">{partCode ? PACKAGING_TEXTS.genericHint : PACKAGING_TEXTS.needsPart}</span>
                        {genericCode ? <span className="block font-mono text-xs">{genericCode}</span> : null}
                      </span>
                    </label>
                  </fieldset>
                  {engineOn ? (
                    <p className="text-xs text-neutral-500">
                      {PACKAGING_TEXTS.templateOn}{" "}
                      <AppLink href="/warehouse/settings" className="underline">
                        {PACKAGING_TEXTS.editTemplate}
                      </AppLink>
                    </p>
                  ) : (
                    <div className="flex flex-col gap-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800">
                      <div className="flex items-center justify-between">
                        <span className="text-sm font-medium">{PACKAGING_TEXTS.fieldsTitle}</span>
                        <Button type="button" variant="outline" size="sm" onClick={() => setCustomizing((open) => !open)}>
                          {PACKAGING_TEXTS.customize}
                        </Button>
                      </div>
                      <p className="text-xs text-neutral-500">{PACKAGING_TEXTS.optionalCount(optionalCount)}</p>
                      {customizing ? (
                        <div className="grid gap-2 sm:grid-cols-3">
                          <label className={labelClass}>
                            {PACKAGING_TEXTS.stockSize}
                            <select
                              className={inputClass}
                              value={labelSettings.stockSize}
                              onChange={(event) => updateLabelSettings({ ...labelSettings, stockSize: event.target.value as WholesaleLabelSettings["stockSize"] })}
                            >
                              {(["auto", "carton", "strip"] as const).map((value) => (
                                <option key={value} value={value}>
                                  {PACKAGING_TEXTS.stockSizes[value]}
                                </option>
                              ))}
                            </select>
                          </label>
                          <label className={labelClass}>
                            {PACKAGING_TEXTS.extraWidth}
                            <input
                              className={inputClass}
                              inputMode="decimal"
                              value={String(labelSettings.extraMarginMm)}
                              onChange={(event) => updateLabelSettings({ ...labelSettings, extraMarginMm: Number(event.target.value) || 0 })}
                            />
                          </label>
                          <label className={labelClass}>
                            {PACKAGING_TEXTS.align}
                            <select
                              className={inputClass}
                              value={labelSettings.contentAlign}
                              onChange={(event) => updateLabelSettings({ ...labelSettings, contentAlign: event.target.value === "right" ? "right" : "left" })}
                            >
                              <option value="left">{PACKAGING_TEXTS.aligns.left}</option>
                              <option value="right">{PACKAGING_TEXTS.aligns.right}</option>
                            </select>
                          </label>
                          <fieldset className="sm:col-span-3">
                            <legend className="text-sm font-medium">{PACKAGING_TEXTS.fieldsOnLabel}</legend>
                            <div className="grid grid-cols-2 gap-1">
                              {WHOLESALE_LABEL_FIELD_OPTIONS.map((option) => (
                                <label key={option.key} className="flex items-center gap-2 text-sm">
                                  <input
                                    type="checkbox"
                                    checked={labelSettings.carton[option.key]}
                                    onChange={(event) =>
                                      updateLabelSettings({ ...labelSettings, carton: { ...labelSettings.carton, [option.key]: event.target.checked } })
                                    }
                                  />
                                  {option.label}
                                </label>
                              ))}
                            </div>
                          </fieldset>
                        </div>
                      ) : null}
                    </div>
                  )}
                  {variant && !partCode ? <p className="text-sm text-amber-700">{PACKAGING_TEXTS.addPart}</p> : null}
                  <div className="flex flex-wrap gap-2">
                    {mode === "serial" ? (
                      <Button type="button" disabled={busy} onClick={() => void withLabelPrinter(generateAndPrint)}>
                        {PACKAGING_TEXTS.generatePrint(count)}
                      </Button>
                    ) : (
                      <Button type="button" disabled={busy} onClick={() => void withLabelPrinter(printGeneric)}>
                        {PACKAGING_TEXTS.printGeneric(count)}
                      </Button>
                    )}
                    <Button type="button" variant="outline" disabled={busy} onClick={startReprint}>
                      {PACKAGING_TEXTS.reprint}
                    </Button>
                  </div>
                  <p className="text-xs text-neutral-500">{PACKAGING_TEXTS.help}</p>
                </>
              )}
              {notice ? (
                <p
                  role={notice.kind === "error" ? "alert" : "status"}
                  data-testid="packaging-notice"
                  className={cn("text-sm", notice.kind === "error" ? "text-red-600" : notice.kind === "success" ? "text-emerald-700" : "text-neutral-700")}
                >
                  {notice.text}
                </p>
              ) : null}
            </CardContent>
          </Card>

          {role !== "LABEL_PRINTER" ? (
            <Card>
              <CardHeader>
                <CardTitle>{PACKAGING_TEXTS.historyTitle}</CardTitle>
              </CardHeader>
              <CardContent>
                {batches.length === 0 ? (
                  <p className="text-sm text-neutral-500">{PACKAGING_TEXTS.historyEmpty}</p>
                ) : (
                  <ul className="flex flex-col gap-3" data-testid="bundle-history">
                    {batches.map((entry) => {
                      const selected = batch !== null && batch.codes.join(",") === entry.codes.join(",");
                      const total = entry.totals.printedPcs;
                      return (
                        <li key={entry.key} className="rounded-md border border-neutral-200 p-3 text-sm dark:border-neutral-800" data-testid="bundle-batch">
                          <p className="font-medium">{`${entry.partNumber ?? "—"} · ${entry.productName}`}</p>
                          <p className="text-xs text-neutral-600">
                            {PACKAGING_TEXTS.batchLine(entry.codes.length, formatBundleQty(total, entry.unit), formatBundleQty(entry.qtyPcs, entry.unit), formatWhen(entry.createdAt, timezone))}
                            {flags.bundleSuppliersEnabled && entry.supplierName ? PACKAGING_TEXTS.batchSupplier(entry.supplierName) : ""}
                            {flags.bundlePackedByEnabled && entry.packerCode ? PACKAGING_TEXTS.batchPacker(entry.packerCode) : ""}
                          </p>
                          <p className="text-xs text-neutral-600">
                            {PACKAGING_TEXTS.batchIn(formatBundleQty(entry.totals.receivedPcs, entry.unit), entry.totals.receivedBundles, entry.codes.length)} ·{" "}
                            {PACKAGING_TEXTS.batchPending(formatBundleQty(entry.totals.pendingPcs, entry.unit), entry.totals.pendingBundles)}
                          </p>
                          <div className="my-2 h-1.5 w-full rounded bg-neutral-200 dark:bg-neutral-800">
                            <div className="h-full rounded bg-emerald-600" style={{ width: `${total > 0 ? Math.min(100, (entry.totals.receivedPcs / total) * 100) : 0}%` }} />
                          </div>
                          <div className="flex gap-2">
                            <Button type="button" size="sm" variant={selected ? "secondary" : "outline"} onClick={() => pickBatch(entry)}>
                              {selected ? PACKAGING_TEXTS.selectedBatch : PACKAGING_TEXTS.useBatch}
                            </Button>
                            <Button type="button" size="sm" variant="outline" onClick={() => setEditing(entry)}>
                              {PACKAGING_TEXTS.editBatch}
                            </Button>
                          </div>
                        </li>
                      );
                    })}
                  </ul>
                )}
              </CardContent>
            </Card>
          ) : null}
        </div>

        <Card className="h-fit">
          <CardHeader>
            <CardTitle>{PACKAGING_TEXTS.previewTitle}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-2">
            {!variant ? (
              <p className="text-sm text-neutral-500">{PACKAGING_TEXTS.pickToPreview}</p>
            ) : (
              <>
                {previewDocument ? (
                  <p className="text-xs text-neutral-500">
                    {PACKAGING_TEXTS.previewSize(previewDocument.wholesaleTarnwickContentWidthMm ?? previewDocument.widthMm, previewDocument.heightMm, previewDocument.widthMm)} ·{" "}
                    {labelLayoutName(labelSettings.carton, previewDocument.wholesaleTarnwickLayout === "split" ? "full" : "compact", labelSettings.leftProductLines)}
                    {engineOn ? PACKAGING_TEXTS.templateEngine : ""}
                  </p>
                ) : null}
                {previewState === "loading" ? <p className="text-xs text-neutral-500">{PACKAGING_TEXTS.loadingPreview}</p> : null}
                {previewState === "failed" ? <p className="text-xs text-amber-700">{PACKAGING_TEXTS.previewFailed}</p> : null}
                {previewDocument ? (
                  <LabelHtmlPreview
                    title={PACKAGING_TEXTS.previewTitle}
                    html={wholesaleLabelPreviewHtml(previewDocument, null, 1)}
                    widthMm={previewPaper.widthMm}
                    heightMm={previewPaper.heightMm}
                  />
                ) : null}
                <p className="font-mono text-xs" data-testid="preview-code">
                  {PACKAGING_TEXTS.scan(previewCode)}
                </p>
              </>
            )}
          </CardContent>
        </Card>
      </div>

      <LabelPrinterPrompt
        open={waitingForPrinter !== null}
        onCancel={() => setWaitingForPrinter(null)}
        onChosen={() => {
          const road = waitingForPrinter;
          setWaitingForPrinter(null);
          road?.();
        }}
      />
      <LabelPrintDialog open={pendingPrint !== null} initialPaperStockId={lastStockId} busy={busy} onCancel={() => setPendingPrint(null)} onPrint={(choice) => void print(choice)} />
      {editing ? (
        <BatchEditDialog
          batch={editing}
          flags={flags}
          suppliers={suppliers}
          recentNames={recentNames}
          packers={packers}
          labelSettings={labelSettings}
          engineOn={engineOn}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            setNotice({ kind: "success", text: PACKAGING_TEXTS.batchSaved });
            void reloadHistory();
          }}
        />
      ) : null}
    </PageContainer>
  );
}
