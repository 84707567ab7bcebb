"use client";
// The bill editor: cart, scanning and search, discounts, tax and payment
// choice, priced on every change, with the live bill document handed to the
// preview. "counter" is the fast scanning layout; "full" shows every section.
import { Minus, Plus } from "lucide-react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { Input } from "@/components/ui/input";
import { ALL_BRANCHES_ID, apiFetch, getActiveBranchId, getActiveOrganizationId } from "@/lib/api/api-client";
import {
  type BillingInventoryAnswer,
  type BillingItem,
  type BillingStaffOption,
  LOCAL_ROUTE_PATHS,
} from "@/lib/contract/local-routes-contract";
import { ApiClientError, GENERIC_ERROR_TEXT } from "@/lib/api/api-errors";
import { isLocalSyncHub } from "@/lib/api/api-handoffs";
import { isModuleEnabled } from "@/lib/access/module-catalog";
import { inventoryModuleOn } from "@/lib/inventory/inventory-gate";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { capBillIssuedAt } from "@/lib/billing/sale-payload";
import { invoiceAdminPolicyOf } from "@/lib/settings/shop-checkout-settings";
import {
  type ApplicableOffer,
  type InvoiceKind,
  type InvoiceQuote,
  CASH_PRESETS,
  buildPricingSnapshot,
  addMembershipFeeToTotals,
  billDiscountBaseRupees,
  computeAmountDue,
  computeBillPricing,
  computeCashTender,
  counterOfferChoice,
  productValuesToSaleLines,
  toPricingLines,
} from "@/lib/billing/bill-pricing";
import {
  BILL_EDITOR_STORAGE_KEYS,
  BILL_EDITOR_TEXTS,
  type BillingView,
  billHasEntries,
  addManualRow,
  billingBranchRefusal,
} from "@/lib/billing/bill-editor";
import { BILL_DRAFT_TEXTS, type BillDraft, type BillDraftFields } from "@/lib/billing/bill-draft";
import { type LoadedBill, loadedNotice } from "@/lib/billing/bill-loading";
import { addReturnedLines, EXCHANGE_TEXTS, exchangeSourceBillNumber } from "@/lib/billing/exchange-start";
import { HELD_BILL_TEXTS, type HeldBill, type HoldRequest, resumedCart, resumeNeedsConfirm } from "@/lib/billing/held-bills";
import { addCartLine } from "@/lib/billing/cart";
import { terminalAmountPaise, type TerminalPort } from "@/lib/billing/terminal-collection";
import { type GstA4Meta, gstA4MetaForSave } from "@/lib/money/gst-a4-meta";
import type { CourierFields } from "@/lib/billing/checkout-checks";
import { chosenStaffUpiAccountId, CHECKOUT_PAY_TEXTS, halvedSplit, quickPayAsksForCash, splitFollowingDue } from "@/lib/billing/checkout-pay";
import { invoiceApiBase } from "@/lib/settings/settings-contract";
import {
  type CartLine,
  exchangeInTotalRupees,
  formatItemCount,
  lineTotalRupees,
  productCartLines,
  saleQtyTotal,
  splitCartLines,
  stepCartLineQty,
} from "@/lib/billing/cart";
import { type CatalogItem, catalogPricingLines } from "@/lib/billing/catalog-discounts";
import { membershipPreviewItems, physicalCardRule, withMembershipLine } from "@/lib/billing/engagement-rules";
import { ALL_CATALOG_TAB, catalogTabsOf, itemsOfCatalogTab } from "@/lib/billing/catalog-tabs";
import { newSaleClientId } from "@/lib/billing/random-ids";
import {
  LocalBarcodeMap,
  type ScanItem,
  ScanLookupError,
  addScannedItem,
  barcodeLookupPath,
  createScanToCart,
  scanItemName,
  scannedItemLine,
} from "@/lib/billing/scan-to-cart";
import { cartLineTitle } from "@/lib/invoices/item-texts";
import { buildBillInvoiceDoc } from "@/lib/invoices/bill-invoice-doc";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { BRANCH_CHANGED_EVENT } from "@/lib/frame/branch-switcher";
import { useShortcutPreferences } from "@/lib/frame/shortcut-stores";
import { isEditableTarget, matchesShortcut } from "@/lib/frame/shortcuts";
import { isOfflinePrepared } from "@/lib/offline/local-db-hub";
import { formatInvoiceMoney, roundToPaise } from "@/lib/money/money";
import type { ManualDiscountMode } from "@/lib/money/sale-pricing";
import { useAuthStore } from "@/lib/session/auth-store";
import { isShellRuntime } from "@/lib/shell/native-bridge";
import { readLocal, writeLocal } from "@/lib/shell/local-storage";
import { checkoutSettingsOf } from "@/lib/settings/shop-checkout-settings";
import { cn } from "@/lib/utils";
import { useInvoiceSettings } from "@/hooks/use-invoice-settings";

import { clearBillCustomerCaches } from "./bill-reset";
import { CashPayDialog } from "./cash-pay-dialog";
import { CourierSection, EMPTY_COURIER } from "./courier-section";
import { GstA4ExtrasSection } from "./gst-a4-extras-section";
import { CameraScanButton } from "./camera-scan-button";
import { ExchangeDialog } from "./exchange-dialog";
import { HeldBillsPanel } from "./held-bills-panel";
import { removeBillDraft, useBillDraft } from "./use-bill-draft";
import { HANDED_OVER_TEXTS, takeHandedOverLine, useBillLoading } from "./use-bill-loading";
import { useHeldBills } from "./use-held-bills";
import { BillingNameSearch } from "./billing-name-search";
import { billingReads, clearBillingBranchCaches, isOfflineFailure } from "./billing-reads";
import { CustomerSection } from "./customer-section";
import { validateBillCustomer } from "@/lib/billing/customer-rules";
import { useBillCustomer, useMembershipPreview } from "./use-bill-customer";
import { useBillTerminal } from "./use-bill-terminal";
import { type CheckoutSnapshot, type SavedOptions, useCheckout } from "./use-checkout";
import { KitchenTicket, KitchenTicketOverlay, printKitchenTicket } from "./kitchen-ticket";
import { type KotTicket, type SavedSale, checkoutCashTender } from "@/lib/billing/checkout-answer";
import type { CashTender } from "@/lib/invoices/invoice-doc";
import { TerminalCollectedNotice } from "./terminal-collected-notice";
import { TerminalCollectionOverlay } from "./terminal-collection-overlay";
import { focusScanInput, useHardwareScanner } from "./scanner-hooks";

const OFFERS_DELAY_MS = 250;
const QUOTE_DELAY_MS = 300;
const BRANCH_RECHECK_MS = 1000;
const BILLING_FORM_TEXTS = {
  catalog: "Catalogue",
  catalogTabs: "Categories",
} as const;
const CHECKOUT_FORM_TEXTS = {
  save: "Save",
  saving: "Saving…",
  savePrint: "Save & print",
  quickPay: "Quick pay",
  payAndPrint: (method: string) => `${method} · print`,
  chooseOffer: "Choose an offer for this bill",
  noOffer: "No offer",
  billDate: "Bill date",
  billSequence: "Bill sequence",
} as const;

/** A date-time as the date-time field shows it, in local time. */
function localDateTimeText(date: Date): string {
  if (Number.isNaN(date.getTime())) return "";
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** The custom date (capped at now; an edited bill keeps its own unless changed) and sequence, or null when neither is given. */
function customNumberingOf(dateText: string, sequenceText: string, editedIssuedAt: string | null): { issuedAt: string | null; sequence: number | null } | null {
  const chosen = dateText.trim() === "" ? null : new Date(dateText);
  const issuedAt = chosen && !Number.isNaN(chosen.getTime()) ? capBillIssuedAt(chosen) : editedIssuedAt;
  const sequence = sequenceText.trim() === "" ? null : Number(sequenceText);
  if (issuedAt === null && (sequence === null || !Number.isFinite(sequence))) return null;
  return { issuedAt, sequence: sequence !== null && Number.isFinite(sequence) ? sequence : null };
}
const PAYMENT_METHODS = ["CASH", "UPI", "CARD", "BANK", "CREDIT"] as const;
type PaymentMethod = (typeof PAYMENT_METHODS)[number];

type InventoryItem = ScanItem & CatalogItem & { [field: string]: unknown };

interface BillingStaff {
  id: string;
  name: string;
}

type InventoryAnswer = Omit<BillingInventoryAnswer, "data"> & { data: InventoryItem[] };

export interface BillingFormProps {
  onDraft?: (doc: InvoiceDoc) => void;
  resetCounter?: number;
  view: BillingView;
  onViewChange: (view: BillingView) => void;
  initialKind: InvoiceKind;
  /** A saved bill to copy into a new one. */
  duplicateId?: string | null;
  /** A saved bill to change: no draft, no hold. */
  editId?: string | null;
  /** The card machine's server calls; the API's unless a test supplies others. */
  terminalPort?: TerminalPort;
  /** A bill was saved (`print`: Save & print was pressed). */
  onSaved?: (sale: SavedSale, doc: InvoiceDoc, cashTender: CashTender | null, options: SavedOptions) => void;
  /** A bill was saved in the counter view. */
  onCounterSaved?: (sale: SavedSale, doc: InvoiceDoc, options: { print: boolean }) => void;
}


/** The saved bill being changed: its number, GST A4 extras and date stay with it. */
interface EditedBill {
  billNumber: string;
  gstA4Meta?: GstA4Meta;
  billIssuedAt?: string;
}


function numberOr(text: string, fallback: number): number {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? value : fallback;
}

/** Blank item names get the next number when the invoice settings allow it. */
function blankItemNamesAllowed(orgSettings: unknown): boolean {
  const record = typeof orgSettings === "object" && orgSettings !== null ? (orgSettings as Record<string, unknown>) : {};
  const invoice = typeof record.invoice === "object" && record.invoice !== null ? (record.invoice as Record<string, unknown>) : {};
  return invoice.allowBlankItemNames === true;
}

/**
 * "All branches" bills only on the local sync hub of an organisation whose
 * branch set-up this PC keeps (it was prepared for offline billing).
 */
function allBranchesBillable(): boolean {
  return isLocalSyncHub() && isOfflinePrepared(getActiveOrganizationId());
}

/** On the desktop, a call that failed for want of a connection is left unsaid. */
function failsQuietly(error: unknown): boolean {
  return isShellRuntime() && isOfflineFailure(error, typeof navigator === "undefined" || navigator.onLine !== false);
}

function readQuickCash(): boolean {
  return readLocal(BILL_EDITOR_STORAGE_KEYS.quickCash) !== "false";
}

export function BillingForm({ onDraft, resetCounter = 0, view, onViewChange, initialKind, duplicateId = null, editId = null, terminalPort, onSaved, onCounterSaved }: BillingFormProps) {
  const orgName = useAuthStore((state) => state.activeOrganizationName) ?? "";
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const cashierName = useAuthStore((state) => state.user?.name ?? null);
  const memberRole = useAuthStore((state) => state.role);
  const linkedStaffId = useAuthStore((state) => state.linkedStaffId ?? null);
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const queryClient = useQueryClient();
  const staffOn = isModuleEnabled(enabledModules, "staff");
  // Either inventory module stocks the counter: a wholesale business has its own.
  const inventoryOn = inventoryModuleOn(enabledModules, orgSettings);
  const kind: InvoiceKind = initialKind;
  const template = useInvoiceSettings(kind);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  // The card machine: `billTerminal.collectOnTerminal` is checkout's entry point (see use-bill-terminal).
  const billTerminal = useBillTerminal({ paymentTerminal: template.paymentTerminal, businessType, port: terminalPort });
  const terminal = billTerminal.collection;
  const { releaseForReset } = billTerminal;
  // The checkout rules: the shop's own answer, else what the organisation's settings hold.
  const checkoutQuery = useQuery({ ...billingReads.checkoutSettings(orgId ?? ""), enabled: Boolean(orgId) });
  const checkout = useMemo(() => checkoutQuery.data ?? checkoutSettingsOf(orgSettings), [checkoutQuery.data, orgSettings]);
  const allowBlankNames = useMemo(
    () => checkout.allowBlankManualItemName || blankItemNamesAllowed(orgSettings),
    [checkout, orgSettings],
  );

  const [branchId, setBranchId] = useState<string | null | undefined>(undefined);
  const [lines, setLinesState] = useState<CartLine[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [cancelAsked, setCancelAsked] = useState(false);
  const [noticeDetail, setNoticeDetail] = useState<string | null>(null);
  const [editedBill, setEditedBill] = useState<EditedBill | null>(null);
  const [exchangeOpen, setExchangeOpen] = useState(false);
  const [scanText, setScanText] = useState("");
  const [nameSearch, setNameSearch] = useState<string | null>(null);
  const [inventory, setInventory] = useState<InventoryItem[]>([]);
  const [searchMode, setSearchMode] = useState(false);
  const [catalogTab, setCatalogTab] = useState(ALL_CATALOG_TAB);
  // The customer and the benefits chosen for them (points, wallet, gift card, membership).
  const billCustomer = useBillCustomer({ orgId, enabledModules });
  const { customerName, customerPhone } = billCustomer;
  const resetCustomer = billCustomer.reset;
  const restoreCustomer = billCustomer.restoreCustomer;
  // Drafts, holds and loaded bills bring the customer back as they left: linked when they were, without a new lookup.
  const restoreBillCustomer = useCallback(
    (name: string, phone: string, gstin: string, customerId: string | null) =>
      restoreCustomer({ name, phone, gstin, customer: customerId ? { id: customerId, name, phone: phone || null, gstin: gstin || null } : null }),
    [restoreCustomer],
  );
  const [discountMode, setDiscountMode] = useState<ManualDiscountMode>("rupees");
  const [discountText, setDiscountText] = useState("");
  const defaultRate = template.defaultTaxRatePercent > 0 ? template.defaultTaxRatePercent : 0;
  const [taxRateText, setTaxRateText] = useState(kind === "TAX" && defaultRate > 0 ? String(defaultRate) : "");
  const [taxIncluded, setTaxIncluded] = useState(kind === "TAX" && template.defaultTaxIncluded);
  const [method, setMethod] = useState<PaymentMethod>("CASH");
  const [cashText, setCashText] = useState("");
  const [quickCash, setQuickCash] = useState(true);
  const [split, setSplit] = useState<{ cash: string; upi: string } | null>(null);
  // Quick pay by cash at the counter without quick cash counts the cash here first.
  const [cashDialogOpen, setCashDialogOpen] = useState(false);
  // The full view's courier shipment (new bills only) and the tax bill's GST A4 extras.
  const [courier, setCourier] = useState<Required<CourierFields>>(EMPTY_COURIER);
  const [gstA4, setGstA4] = useState<GstA4Meta>({});
  // The staff UPI account the cashier chose for the payment QR; null is the staff member's default.
  const [upiAccountId, setUpiAccountId] = useState<string | null>(null);
  const [offers, setOffers] = useState<{ list: ApplicableOffer[]; discount: number; lineDiscounts: number[] | null; failed: boolean }>({
    list: [],
    discount: 0,
    lineDiscounts: null,
    failed: false,
  });
  const [selectedOfferId, setSelectedOfferId] = useState<string | null>(null);
  // The offer preview has been asked and not answered yet.
  const offersPending = useRef(false);
  const [offerChooserOpen, setOfferChooserOpen] = useState(false);
  const [kitchenTicket, setKitchenTicket] = useState<KotTicket | null>(null);
  // A manager's own bill date ("YYYY-MM-DDTHH:mm", local time) and sequence, when the owner's policy allows them.
  const [customDate, setCustomDate] = useState("");
  const [customSequence, setCustomSequence] = useState("");
  const [kitchenPrinting, setKitchenPrinting] = useState(false);
  const [offerSettled, setOfferSettled] = useState(false);
  const [quote, setQuote] = useState<InvoiceQuote | null>(null);
  const [manual, setManual] = useState({ name: "", price: "", qty: "1" });
  // The inventory item picked in the "add item" row, and the picked items the
  // branch's list does not hold (their tax and HSN are read from them too).
  const [picked, setPicked] = useState<InventoryItem | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [pickedItems, setPickedItems] = useState<InventoryItem[]>([]);
  const [staffList, setStaffList] = useState<BillingStaff[]>([]);
  const [salesStaff, setSalesStaff] = useState<BillingStaff | null>(null);
  const salesStaffRef = useRef(salesStaff);
  salesStaffRef.current = salesStaff;
  const clientId = useRef(newSaleClientId());
  const scanInput = useRef<HTMLInputElement>(null);
  const barcodeMap = useRef(new LocalBarcodeMap());
  // The cart as last set, for handlers that run between renders (queued scans,
  // resumes). Only the setter below writes it: a render may be computed from an
  // older state and thrown away, so it must never write the ref itself.
  const linesRef = useRef(lines);
  const setLines = useCallback((next: CartLine[] | ((current: CartLine[]) => CartLine[])) => {
    const value = typeof next === "function" ? next(linesRef.current) : next;
    linesRef.current = value;
    setLinesState(value);
  }, []);

  useEffect(() => setQuickCash(readQuickCash()), []);

  // The frame settles the active branch after the page mounts (and may change
  // it without the switcher's event), so it is read again while the page lives.
  useEffect(() => {
    setBranchId(getActiveBranchId());
    const timer = setInterval(() => setBranchId(getActiveBranchId()), BRANCH_RECHECK_MS);
    return () => clearInterval(timer);
  }, []);
  const branchRefusal = useMemo(
    () =>
      branchId === undefined
        ? null
        : billingBranchRefusal({ branchId, allBranchesId: ALL_BRANCHES_ID, allBranchesAllowed: allBranchesBillable() }),
    [branchId],
  );
  const liveBranchRefusal = useCallback(
    () => billingBranchRefusal({ branchId: getActiveBranchId(), allBranchesId: ALL_BRANCHES_ID, allBranchesAllowed: allBranchesBillable() }),
    [],
  );

  /** Clears the bill; false when the cashier kept it because a card-machine payment was taken. */
  const resetBill = useCallback((): boolean => {
    if (!releaseForReset()) return false;
    setLines([]);
    resetCustomer();
    setDiscountMode("rupees");
    setDiscountText("");
    setTaxRateText(kind === "TAX" && defaultRate > 0 ? String(defaultRate) : "");
    setTaxIncluded(kind === "TAX" && template.defaultTaxIncluded);
    setMethod("CASH");
    setCashText("");
    setSplit(null);
    setCashDialogOpen(false);
    setCourier(EMPTY_COURIER);
    setGstA4({});
    setUpiAccountId(null);
    setCustomDate("");
    setCustomSequence("");
    setSelectedOfferId(null);
    setOfferSettled(false);
    setQuote(null);
    setMessage(null);
    setScanText("");
    setNameSearch(null);
    clientId.current = newSaleClientId();
    const activeOrg = getActiveOrganizationId();
    removeBillDraft(activeOrg);
    if (activeOrg) clearBillCustomerCaches(queryClient, activeOrg);
    return true;
  }, [releaseForReset, resetCustomer, kind, defaultRate, template.defaultTaxIncluded, queryClient]);

  // Each new value of the counter resets once (the reset itself changes with the settings).
  const handledReset = useRef(0);
  useEffect(() => {
    if (resetCounter <= handledReset.current) return;
    handledReset.current = resetCounter;
    resetBill();
  }, [resetCounter, resetBill]);

  // The branch's catalogue and the next bill number, cached per organisation and branch.
  const [loadKey, setLoadKey] = useState(0);
  const readBranch = branchId && !branchRefusal && orgId ? branchId : null;
  const inventoryQuery = useQuery({
    ...billingReads.inventory<InventoryAnswer>(orgId ?? "", readBranch ?? ""),
    enabled: inventoryOn && readBranch !== null,
  });
  useEffect(() => {
    const answer = inventoryQuery.data;
    if (!answer) return;
    const items = answer.data;
    barcodeMap.current = new LocalBarcodeMap(items);
    setInventory(items);
    setSearchMode(answer.meta.searchMode);
  }, [inventoryQuery.data]);
  const inventoryError = inventoryQuery.error
    ? inventoryQuery.error instanceof Error && inventoryQuery.error.message
      ? inventoryQuery.error.message
      : GENERIC_ERROR_TEXT
    : null;
  // Offline the counter fails and the preview says "DRAFT".
  const counterQuery = useQuery({ ...billingReads.counter(orgId ?? "", readBranch ?? "", kind), enabled: readBranch !== null });
  const counterNumber = readBranch !== null ? (counterQuery.data?.previewNumber ?? null) : null;
  const previewNumber = editedBill?.billNumber || counterNumber;

  useEffect(() => {
    const onBranchChanged = () => {
      setBranchId(getActiveBranchId());
      const activeOrg = getActiveOrganizationId();
      if (activeOrg) clearBillingBranchCaches(queryClient, activeOrg);
      barcodeMap.current = new LocalBarcodeMap();
      setInventory([]);
      setSearchMode(false);
      setCatalogTab(ALL_CATALOG_TAB);
      setPicked(null);
      setPickedItems([]);
      setPickerOpen(false);
      resetBill();
      setLoadKey((key) => key + 1);
    };
    window.addEventListener(BRANCH_CHANGED_EVENT, onBranchChanged);
    return () => window.removeEventListener(BRANCH_CHANGED_EVENT, onBranchChanged);
  }, [resetBill, queryClient]);

  // Catalogue tabs (the counter view's tap-to-add grid), read only while they are shown.
  const tabsShown = view === "counter" && inventoryOn && !searchMode && readBranch !== null;
  const categoriesQuery = useQuery({ ...billingReads.categories(orgId ?? "", readBranch ?? ""), enabled: tabsShown });
  const catalogTabs = useMemo(() => catalogTabsOf(categoriesQuery.data), [categoriesQuery.data]);
  const tabItems = useMemo(
    () => (tabsShown ? itemsOfCatalogTab(inventory, catalogTabs.some((tab) => tab.key === catalogTab) ? catalogTab : ALL_CATALOG_TAB) : []),
    [tabsShown, inventory, catalogTabs, catalogTab],
  );

  // Sales staff: the signed-in cashier is preselected when the list has that name.
  useEffect(() => {
    if (!staffOn || branchId === undefined || branchRefusal) return;
    let live = true;
    apiFetch<BillingStaffOption[]>(LOCAL_ROUTE_PATHS.billingStaff).then(
      (list) => {
        if (!live) return;
        setStaffList(list);
        setSalesStaff((current) => current ?? list.find((member) => member.name === cashierName) ?? null);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [staffOn, branchId, branchRefusal, cashierName, loadKey]);

  // The UPI account of the payment QR, asked for when UPI is chosen.
  const upiStaffId = salesStaff?.id ?? linkedStaffId;
  const splitOn = split !== null;
  const upiWanted = (method === "UPI" || splitOn || cashDialogOpen) && Boolean(upiStaffId) && readBranch !== null;
  const upiQuery = useQuery({
    ...billingReads.staffUpi(orgId ?? "", readBranch ?? "", upiStaffId ?? "", upiAccountId),
    enabled: upiWanted,
  });
  const upi = upiWanted ? (upiQuery.data ?? null) : null;

  const addItem = useCallback((item: ScanItem): string | null => {
    // Known from now on, so that its stock is checked like a scanned item's.
    barcodeMap.current.remember(item);
    const staff = salesStaffRef.current;
    const result = addScannedItem(linesRef.current, item, barcodeMap.current, staff ? { staffId: staff.id, staffName: staff.name } : undefined);
    setLines(result.lines);
    return result.error;
  }, []);

  const scanToCart = useMemo(
    () =>
      createScanToCart({
        barcodeMap: barcodeMap.current,
        inventoryEnabled: () => inventoryOn,
        branchRefusal: liveBranchRefusal,
        lookup: async (code) => {
          try {
            return await apiFetch<ScanItem & BillingItem>(barcodeLookupPath(code));
          } catch (error) {
            if (error instanceof ApiClientError && error.status === 404) return null;
            throw new ScanLookupError(error instanceof Error ? error.message : "");
          }
        },
        addItem: (item) => {
          setMessage(null);
          return addItem(item);
        },
        showMessage: setMessage,
        openNameSearch: setNameSearch,
        resetScanInput: (scannedText) => {
          setScanText((current) => (current === scannedText ? "" : current));
          focusScanInput(scanInput.current);
        },
      }),
    // The map is replaced on a branch change; the handler follows it.
    [addItem, inventoryOn, inventory, liveBranchRefusal],
  );

  const onScan = useCallback((code: string) => void scanToCart(code), [scanToCart]);
  useHardwareScanner({ enabled: true, scanInput, onScan });

  // Pricing.
  const { saleLines, exchangeInLines } = useMemo(() => splitCartLines(lines), [lines]);
  const inventoryById = useMemo(
    () => new Map([...pickedItems, ...inventory].map((item) => [item.id, item] as const)),
    [inventory, pickedItems],
  );
  const billRate = kind === "TAX" ? Math.max(0, numberOr(taxRateText, 0)) : 0;
  const pricingLines = useMemo(
    () => toPricingLines(saleLines, catalogPricingLines(saleLines, inventoryById, billRate), billRate, kind),
    [saleLines, inventoryById, billRate, kind],
  );
  const productLines = useMemo(() => productCartLines(lines), [lines]);
  const discountValue = Math.max(0, numberOr(discountText, 0));
  const offerLineDiscounts = useMemo(
    () => (offers.lineDiscounts ? productValuesToSaleLines(saleLines, offers.lineDiscounts) : null),
    [offers.lineDiscounts, saleLines],
  );
  const previewItems = useMemo(
    () => membershipPreviewItems({ saleLines, pricingLines, offerDiscountRupees: offers.discount, offerLineDiscountRupees: offerLineDiscounts, invoiceKind: kind }),
    [saleLines, pricingLines, offers.discount, offerLineDiscounts, kind],
  );
  const membershipPreview = useMembershipPreview({
    orgId,
    customer: billCustomer,
    items: previewItems,
    offersAnswered: offerSettled || offers.list.length > 0 || offers.failed,
  });
  const pricing = useMemo(
    () =>
      addMembershipFeeToTotals(
        computeBillPricing({
          lines: pricingLines,
          offerDiscountRupees: offers.discount,
          // The server answers per product line; the fee line takes none.
          offerLineDiscountRupees: offerLineDiscounts,
          membershipDiscountRupees: membershipPreview?.membershipDiscountRupees ?? 0,
          membershipLineDiscountRupees: membershipPreview ? productValuesToSaleLines(saleLines, membershipPreview.lineDiscountRupees) : null,
          manualDiscountMode: discountMode,
          manualDiscountRupees: discountMode === "rupees" ? discountValue : 0,
          manualDiscountPercent: discountMode === "percent" ? discountValue : 0,
          taxIncluded: kind === "TAX" && taxIncluded,
          invoiceKind: kind,
          useDecimalPlaces: template.useDecimalPlaces,
        }),
        saleLines,
      ),
    [pricingLines, offers, offerLineDiscounts, membershipPreview, discountMode, discountValue, taxIncluded, kind, template.useDecimalPlaces, saleLines],
  );
  const exchangeIn = exchangeInTotalRupees(lines);
  const loyaltyRedeemPoints = billCustomer.loyaltyRedeemPoints;
  // The rupee value of the points is the server's, from the quote.
  const loyaltyRedeemValueRupees = loyaltyRedeemPoints > 0 ? Math.max(0, quote?.loyaltyRedeemValueRupees ?? 0) : 0;
  const billTotalBeforeWallet = computeAmountDue({
    pricingTotalRupees: pricing.totalRupees,
    loyaltyRedeemValueRupees,
    exchangeInTotalRupees: exchangeIn,
  }).billTotalRupees;
  const walletPayment = billCustomer.walletPaymentFor(billTotalBeforeWallet);
  const amountDue = computeAmountDue({
    pricingTotalRupees: pricing.totalRupees,
    loyaltyRedeemValueRupees,
    exchangeInTotalRupees: exchangeIn,
    walletPaymentRupees: walletPayment,
    hasExchangeLines: exchangeInLines.length > 0,
    quote,
  });

  const benefitFields = useMemo(() => billCustomer.benefitFieldsFor(billTotalBeforeWallet), [billCustomer.benefitFieldsFor, billTotalBeforeWallet]);

  // The membership fee line follows the membership choice.
  const membershipLine = billCustomer.membershipLine;
  useEffect(() => {
    setLines((current) => withMembershipLine(current, membershipLine) as CartLine[]);
  }, [membershipLine, lines]);
  const cashReceived = quickCash && method === "CASH" ? amountDue.tenderDueRupees : numberOr(cashText, 0);
  const tender = computeCashTender(amountDue.tenderDueRupees, cashReceived);

  // Offers, asked again whenever the cart changes.
  const cartSignature = productLines.map((line) => `${line.inventoryItemId ?? line.name}|${line.qty}|${line.priceRupees}`).join(";");
  // A restored draft or resumed hold brings its settled offer choice with its lines.
  const restoredOffer = useRef<{ id: string | null; settled: boolean } | null>(null);
  useEffect(() => {
    const restored = restoredOffer.current;
    restoredOffer.current = null;
    setSelectedOfferId(restored?.id ?? null);
    setOfferSettled(restored?.settled ?? false);
  }, [cartSignature]);
  useEffect(() => {
    if (productLines.length === 0 || branchRefusal) {
      offersPending.current = false;
      setOffers({ list: [], discount: 0, lineDiscounts: null, failed: false });
      return;
    }
    let live = true;
    offersPending.current = true;
    const timer = setTimeout(() => {
      const catalog = catalogPricingLines(productLines, inventoryById, billRate);
      const items = productLines.map((line, index) => ({
        name: line.name,
        qty: line.qty,
        unitPriceRupees: roundToPaise(line.priceRupees - (catalog[index]?.catalogDiscountRupees ?? 0) / (line.qty || 1)),
        inventoryItemId: line.inventoryItemId,
        barcode: line.barcode,
      }));
      apiFetch<{
        applicableOffers?: ApplicableOffer[];
        offerDiscountRupees?: number;
        lineDiscountRupees?: number[];
      }>("/api/v1/shop/offers/preview", {
        method: "POST",
        body: JSON.stringify({ items, ...(offerSettled ? { selectedOfferId } : {}), skipOffer: offerSettled && !selectedOfferId }),
      }).then(
        (answer) => {
          if (!live) return;
          offersPending.current = false;
          const list = answer.applicableOffers ?? [];
          if (list.length === 0) setOfferSettled(true);
          else if (view === "counter" && !offerSettled) {
            setSelectedOfferId(counterOfferChoice(list, billDiscountBaseRupees(pricingLines)));
            setOfferSettled(true);
          }
          const lineDiscounts = answer.lineDiscountRupees;
          setOffers({
            list,
            discount: Math.max(0, answer.offerDiscountRupees ?? 0),
            lineDiscounts: lineDiscounts && lineDiscounts.length === productLines.length ? lineDiscounts : null,
            failed: false,
          });
        },
        (error: unknown) => {
          if (!live) return;
          offersPending.current = false;
          // Offline on the desktop the bill goes on without an offer and without a note.
          if (failsQuietly(error)) setOffers({ list: [], discount: 0, lineDiscounts: null, failed: false });
          else setOffers((current) => ({ ...current, failed: true }));
        },
      );
    }, OFFERS_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
    // Asked again when the cart or the offer choice changes.
  }, [cartSignature, offerSettled, selectedOfferId, branchRefusal]);

  // The server's quote of the amount due.
  useEffect(() => {
    if (saleLines.length === 0 || branchRefusal) {
      setQuote(null);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      const summary = {
        clientId: clientId.current,
        invoiceKind: kind,
        customerName: customerName.trim() || null,
        customerPhone: customerPhone.trim() || null,
        customerId: billCustomer.selectedCustomerId,
        discountMode,
        discountValue,
        taxRatePercent: billRate,
        taxIncluded,
        paymentMethod: method,
        selectedOfferId,
        ...benefitFields,
        items: saleLines.map((line) => ({ name: line.name, qty: line.qty, priceRupees: line.priceRupees, inventoryItemId: line.inventoryItemId })),
      };
      // A failed quote leaves the amount due worked out here.
      queryClient.fetchQuery(billingReads.quote(orgId ?? "", branchId ?? "", summary)).then(
        (answer) => live && setQuote(answer),
        () => live && setQuote(null),
      );
    }, QUOTE_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [saleLines, branchRefusal, kind, customerName, customerPhone, discountMode, discountValue, billRate, taxIncluded, method, selectedOfferId, queryClient, orgId, branchId, billCustomer.selectedCustomerId, benefitFields]);

  // The GST A4 extras as saved: trimmed, and without a place of supply the customer's GSTIN already names.
  const billGstA4Meta = useMemo(() => gstA4MetaForSave(gstA4, billCustomer.customerGstin) ?? null, [gstA4, billCustomer.customerGstin]);

  // The live bill document.
  const doc = useMemo(
    () =>
      buildBillInvoiceDoc(
        {
          orgName,
          previewNumber,
          invoiceKind: kind,
          lines,
          customerName: customerName.trim() || null,
          customerPhone: customerPhone.trim() || null,
          customerGstin: billCustomer.customerGstin.trim() || null,
          loyaltyRedeemedPoints: loyaltyRedeemPoints,
          loyaltyRedeemValueRupees,
          walletPaymentRupees: walletPayment,
          membershipDiscountLabel: billCustomer.engagement?.membership.discountLabel ?? undefined,
          originalBillNumber: exchangeSourceBillNumber(lines),
          ...(kind === "TAX" && billGstA4Meta ? { gstA4Meta: billGstA4Meta } : {}),
          ...(editedBill?.billIssuedAt && Number.isFinite(Date.parse(editedBill.billIssuedAt)) ? { now: new Date(editedBill.billIssuedAt) } : {}),
          cashierName,
          salesPersonName: salesStaff?.name ?? null,
          paymentMethod: method,
          showUpiQr: (method === "UPI" || split !== null) && upi?.defaultShowUpiQrOnInvoice !== false,
          upiVpa: upi?.vpa ?? null,
          upiPayeeName: upi?.payeeName ?? null,
          upiQrLabel: upi?.upiQrLabel ?? null,
          manualDiscountPercent: discountMode === "percent" ? discountValue : undefined,
          appliedOffers: offers.list.filter((offer) => offer.offerId === selectedOfferId).map((offer) => ({ ...offer })),
        },
        pricing,
      ),
    [orgName, previewNumber, kind, lines, customerName, customerPhone, billCustomer.customerGstin, loyaltyRedeemPoints, loyaltyRedeemValueRupees, walletPayment, billCustomer.engagement, editedBill, billGstA4Meta, cashierName, salesStaff, method, split, upi, discountMode, discountValue, offers.list, selectedOfferId, pricing],
  );
  useEffect(() => {
    onDraft?.(doc);
  }, [doc, onDraft]);

  const showNotice = useCallback((title: string, detail: string | null = null) => {
    setNotice(title);
    setNoticeDetail(detail);
  }, []);
  /** The sales person by name: the staff list's member, else the name alone. */
  const salesStaffNamed = useCallback(
    (name: string, staffId: string | null = null): BillingStaff | null => {
      const trimmed = name.trim();
      if (!trimmed) return null;
      return staffList.find((member) => member.name === trimmed) ?? { id: staffId ?? "", name: trimmed };
    },
    [staffList],
  );

  // The draft: the bill in progress survives a reload of the tab for 30 minutes.
  const draftFields = useMemo<BillDraftFields>(
    () => ({
      customerName,
      customerPhone,
      customerGstin: billCustomer.customerGstin,
      selectedCustomerId: billCustomer.selectedCustomerId,
      salesBoyName: salesStaff?.name ?? "",
      cart: lines,
      discountMode,
      discountRupees: discountMode === "rupees" ? discountValue : 0,
      discountPercent: discountMode === "percent" ? discountValue : 0,
      taxRatePercent: billRate,
      paymentMethod: method,
      paidRupees: 0,
      cashReceivedRupees: Math.max(0, numberOr(cashText, 0)),
      selectedOfferId,
      offerSelectionSettled: offerSettled,
      terminal: terminal.memory,
    }),
    [customerName, customerPhone, billCustomer.customerGstin, billCustomer.selectedCustomerId, salesStaff, lines, discountMode, discountValue, billRate, method, cashText, selectedOfferId, offerSettled, terminal.memory],
  );
  const restoreTerminal = terminal.restore;
  const restoreDraft = useCallback(
    (draft: BillDraft) => {
      restoredOffer.current = { id: draft.selectedOfferId, settled: draft.offerSelectionSettled };
      setLines(draft.cart);
      restoreBillCustomer(draft.customerName, draft.customerPhone, draft.customerGstin, draft.selectedCustomerId);
      if (draft.salesBoyName) setSalesStaff(salesStaffNamed(draft.salesBoyName));
      setDiscountMode(draft.discountMode);
      const discount = draft.discountMode === "percent" ? draft.discountPercent : draft.discountRupees;
      setDiscountText(discount > 0 ? String(discount) : "");
      if (kind === "TAX") setTaxRateText(String(draft.taxRatePercent));
      if ((PAYMENT_METHODS as readonly string[]).includes(draft.paymentMethod)) setMethod(draft.paymentMethod as PaymentMethod);
      setCashText(draft.cashReceivedRupees > 0 ? String(draft.cashReceivedRupees) : "");
      restoreTerminal(draft.terminal);
      showNotice(BILL_DRAFT_TEXTS.restored);
    },
    [kind, salesStaffNamed, showNotice, restoreBillCustomer, restoreTerminal],
  );
  useBillDraft({ orgId, enabled: !editId, fields: draftFields, onRestore: restoreDraft });

  // A saved bill to copy or to change.
  const applyLoadedBill = useCallback(
    (bill: LoadedBill, mode: "duplicate" | "edit") => {
      setLines(bill.lines);
      restoreBillCustomer(bill.customerName, bill.customerPhone, bill.customerGstin, bill.customerId);
      setSalesStaff(salesStaffNamed(bill.salesBoyName, bill.staffId));
      if ((PAYMENT_METHODS as readonly string[]).includes(bill.paymentMethod)) setMethod(bill.paymentMethod as PaymentMethod);
      setDiscountMode(bill.discountMode);
      setDiscountText(bill.discountValue > 0 ? String(bill.discountValue) : "");
      if (kind === "TAX" && bill.taxRatePercent !== null) setTaxRateText(String(bill.taxRatePercent));
      if (mode === "edit") {
        setEditedBill({ billNumber: bill.billNumber ?? "", gstA4Meta: bill.gstA4Meta, billIssuedAt: bill.billIssuedAt });
        setGstA4(bill.gstA4Meta ?? {});
      }
      const shown = loadedNotice(mode, bill);
      showNotice(shown.title, shown.detail);
    },
    [kind, salesStaffNamed, showNotice, restoreBillCustomer],
  );
  useBillLoading({
    duplicateId,
    editId,
    invoiceApiBase: invoiceApiBase(kind),
    ready: Boolean(orgId) && readBranch !== null,
    onLoaded: applyLoadedBill,
    onFailed: (text) => setMessage(text),
  });

  // Hand-over of one item from another screen.
  useEffect(() => {
    const line = takeHandedOverLine();
    if (!line) return;
    const next = addCartLine(linesRef.current, line);
    setLines(next);
    showNotice(HANDED_OVER_TEXTS.addedFromScan);
  }, [showNotice]);

  // Held bills of the branch; none while a saved bill is being changed.
  const heldBills = useHeldBills({
    orgId,
    branchId: readBranch,
    enabled: !editId,
    maxMinutes: checkout.holdBillMaxMinutes,
    onReminder: (hold) => showNotice(HELD_BILL_TEXTS.reminderTitle(hold.holdNumber), HELD_BILL_TEXTS.reminderBody),
  });
  // Stand-in for the bill's customer check until the customer section brings its own.
  const validateHoldCustomer = () =>
    validateBillCustomer({
      name: customerName,
      phone: customerPhone,
      gstin: billCustomer.customerGstin,
      view,
      resolvedName: billCustomer.resolvedName,
      membershipOnBill: billCustomer.membershipOnBill,
      requireNameWhenPhone: checkout.requireCustomerNameWhenPhone,
    });
  const holding = useRef(false);
  const holdBill = async () => {
    if (editId || holding.current) return;
    // Money taken on the machine belongs to a bill being saved, not parked.
    const refusal = billTerminal.holdRefusal() ?? liveBranchRefusal();
    if (refusal) {
      setMessage(refusal);
      return;
    }
    const request: HoldRequest = {
      customerName: customerName.trim(),
      customerPhone: customerPhone.trim(),
      customerGstin: billCustomer.customerGstin.trim(),
      salesBoyName: salesStaff?.name ?? "",
      customerId: billCustomer.selectedCustomerId,
      cartJson: linesRef.current,
      pricingJson: {
        discountMode,
        discountRupees: discountMode === "rupees" ? discountValue : 0,
        discountPercent: discountMode === "percent" ? discountValue : 0,
        taxRatePercent: billRate,
        taxIncluded: kind === "TAX" && taxIncluded,
        selectedOfferId,
        offerSelectionSettled: offerSettled,
      },
    };
    holding.current = true;
    const result = await heldBills.hold(request, validateHoldCustomer).finally(() => {
      holding.current = false;
    });
    if (!result.ok) {
      setMessage(result.error);
      return;
    }
    resetBill();
    showNotice(HELD_BILL_TEXTS.held(result.hold.holdNumber), HELD_BILL_TEXTS.heldDetail);
    // The next customer is scanned straight away.
    focusScanInput(scanInput.current);
  };
  const resumeHold = async (hold: HeldBill) => {
    if (resumeNeedsConfirm(linesRef.current) && !window.confirm(HELD_BILL_TEXTS.resumeConfirm)) return;
    const resumed = await heldBills.resume(hold);
    if (!resumed) {
      setMessage(HELD_BILL_TEXTS.resumeFailed);
      return;
    }
    const next = resumedCart(linesRef.current, resumed);
    const pricingChoice = resumed.pricingJson;
    if (pricingChoice.offerSelectionSettled) restoredOffer.current = { id: pricingChoice.selectedOfferId, settled: true };
    setLines(next);
    restoreBillCustomer(resumed.customerName, resumed.customerPhone, resumed.customerGstin, resumed.customerId);
    if (resumed.salesBoyName) setSalesStaff(salesStaffNamed(resumed.salesBoyName));
    setDiscountMode(pricingChoice.discountMode);
    const discount = pricingChoice.discountMode === "percent" ? pricingChoice.discountPercent : pricingChoice.discountRupees;
    setDiscountText(discount > 0 ? String(discount) : "");
    if (kind === "TAX") {
      setTaxRateText(String(pricingChoice.taxRatePercent));
      setTaxIncluded(pricingChoice.taxIncluded);
    }
    setMessage(null);
  };
  const cancelHold = async (hold: HeldBill) => {
    if (!(await heldBills.cancel(hold))) setMessage(HELD_BILL_TEXTS.cancelFailed);
  };

  const stepLine = (line: CartLine, step: number) => {
    const refusal = liveBranchRefusal();
    if (refusal) {
      setMessage(refusal);
      return;
    }
    const result = stepCartLineQty(lines, line.id, step, barcodeMap.current, searchMode);
    setLines(result.lines);
    setMessage(result.error ? result.error.replace(line.name, cartLineTitle({ ...line })) : null);
    if (view === "counter") focusScanInput(scanInput.current);
  };

  const addManualItem = () => {
    const refusal = liveBranchRefusal();
    if (refusal) {
      setMessage(refusal);
      return;
    }
    const staff = salesStaffRef.current;
    const result = addManualRow(
      {
        name: manual.name,
        priceText: manual.price,
        qtyText: manual.qty,
        allowBlankNames,
        picked,
        staff: picked && staff ? { staffId: staff.id, staffName: staff.name } : undefined,
      },
      linesRef.current,
      barcodeMap.current,
    );
    if (!result.ok) {
      setMessage(result.error);
      return;
    }
    setLines(result.lines);
    setManual({ name: "", price: "", qty: "1" });
    setPicked(null);
    setMessage(null);
  };

  const pickManualItem = (item: InventoryItem) => {
    // Known from now on, so that the row's quantity is checked against its stock.
    barcodeMap.current.remember(item);
    if (!inventory.some((known) => known.id === item.id)) {
      setPickedItems((current) => [...current.filter((known) => known.id !== item.id), item]);
    }
    setPicked(item);
    setManual((current) => ({ ...current, name: scanItemName(item), price: String(scannedItemLine(item).priceRupees) }));
    setPickerOpen(false);
    setMessage(null);
  };

  const finishCancel = () => {
    if (!resetBill()) return;
    showNotice(BILL_EDITOR_TEXTS.billCancelled);
  };
  const cancelBill = () => {
    // With a card-machine payment taken, the reset's own question (reverse it first) is the one asked.
    const asksForPayment = terminal.memory.completed !== null;
    if (!asksForPayment && billHasEntries(lines, customerName, customerPhone)) {
      setCancelAsked(true);
      return;
    }
    finishCancel();
  };

  const chooseMethod = (next: PaymentMethod) => {
    setMethod(next);
    if (next !== "CASH") setCashText("");
    if (next === "CARD" || next === "CREDIT") setSplit(null);
  };

  const toggleSplit = (on: boolean) => {
    if (!on) {
      setSplit(null);
      return;
    }
    setSplit(halvedSplit(amountDue.tenderDueRupees));
  };
  // The split follows the amount due when the bill changes under it (a discount, a line, an offer).
  const splitDue = useRef(amountDue.tenderDueRupees);
  useEffect(() => {
    const previous = splitDue.current;
    splitDue.current = amountDue.tenderDueRupees;
    setSplit((current) => (current ? splitFollowingDue(current, previous, amountDue.tenderDueRupees) : current));
  }, [amountDue.tenderDueRupees]);

  // The counter is for scanning: switching to it puts the cursor in the scan field.
  const shownView = useRef(view);
  useEffect(() => {
    if (shownView.current === view) return;
    shownView.current = view;
    if (view === "counter") focusScanInput(scanInput.current);
  }, [view]);

  // The editor's keys from the shortcut table (customised keys honoured).
  const shortcutsOn = useShortcutPreferences((state) => state.enabled);
  const customKeys = useShortcutPreferences((state) => state.customKeys);
  const shortcutActions = useRef<Record<string, () => void>>({});
  shortcutActions.current = {
    focus_scan: () => focusScanInput(scanInput.current),
    clear_scan: () => setScanText(""),
    clear_cart: () => setLines([]),
    full_invoice: () => onViewChange("full"),
    pay_cash: () => (cashDialogOpen ? completeCashSale() : payWith("CASH", true)),
    pay_upi: () => payWith("UPI", true),
    pay_card: () => payWith("CARD", true),
    save_no_print: () => void checkoutBill(false),
    save_bill: () => void checkoutBill(false),
    payment_cash: () => chooseMethod("CASH"),
    payment_upi: () => chooseMethod("UPI"),
    payment_card: () => chooseMethod("CARD"),
    payment_bank: () => chooseMethod("BANK"),
    hold_bill: () => void holdBill(),
  };
  useEffect(() => {
    if (!shortcutsOn) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      for (const [id, action] of Object.entries(shortcutActions.current)) {
        if (!matchesShortcut(event, id, customKeys)) continue;
        // Plain keys belong to a field being typed in; only the scan field's Esc clears it.
        const plain = !event.ctrlKey && !event.metaKey && !event.altKey && !/^F\d+$/.test(event.key);
        if (plain && isEditableTarget(event.target) && !(id === "clear_scan" && event.target === scanInput.current)) continue;
        event.preventDefault();
        action();
        return;
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [shortcutsOn, customKeys]);

  const money = (rupees: number) => formatInvoiceMoney(rupees, template);
  const selectedOffer = offers.list.find((offer) => offer.offerId === selectedOfferId);

  // A custom bill date and sequence: a manager's, when the owner's policy allows them.
  const customNumberingOn = roleHasPermission(memberRole, "org.manage") && invoiceAdminPolicyOf(orgSettings).allowCustomDateAndSequence;

  // Checkout: the bill as it stands at the press.
  const creditLedgerOn = isModuleEnabled(enabledModules, "shop_udhaar");
  const snapshotRef = useRef<(overrides?: { method?: PaymentMethod }) => CheckoutSnapshot>(() => {
    throw new Error("checkout before the first render");
  });
  // A courier shipment belongs to a new bill only.
  const courierOnBill = !editId && courier.enabled ? courier : null;
  snapshotRef.current = (overrides = {}) => {
    const payMethod = overrides.method ?? method;
    const splitParts = split && (payMethod === "CASH" || payMethod === "UPI") ? { cashRupees: numberOr(split.cash, 0), upiRupees: numberOr(split.upi, 0) } : null;
    const baseRupees = billDiscountBaseRupees(pricingLines);
    const appliedOffers = offers.list.filter((offer) => offer.offerId === selectedOfferId).map((offer) => ({ ...offer }));
    const showUpiQrOnInvoice = Boolean(doc.showUpiQr) && Boolean(upi?.vpa) && (payMethod === "UPI" || splitParts !== null);
    return {
      orgId,
      facts: {
        busy: false,
        branchRefusal: liveBranchRefusal(),
        lines: linesRef.current,
        view,
        membership: {
          onBill: billCustomer.membershipOnBill,
          cardRequired: physicalCardRule(billCustomer.programme).required,
          cardNumber: billCustomer.benefits.membership.cardNumber,
        },
        selectedCustomerId: billCustomer.selectedCustomerId,
        method: payMethod,
        amountDueRupees: amountDue.tenderDueRupees,
        ownTotalRupees: pricing.totalRupees,
        creditLedgerOn,
        offer: {
          loading: offersPending.current,
          settled: offerSettled,
          applicable: offers.list,
          selectedOfferId,
          takesWholeBase: Boolean(selectedOffer) && (selectedOffer?.discountRupees ?? 0) >= baseRupees - 0.005,
        },
        grossRupees: baseRupees,
        split: splitParts,
        cashReceivedRupees: numberOr(cashText, 0),
        quickCash,
        inventoryOn,
        stock: barcodeMap.current,
        searchMode,
        customer: {
          name: customerName,
          phone: customerPhone,
          gstin: billCustomer.customerGstin,
          view,
          membershipOnBill: billCustomer.membershipOnBill,
          requireNameWhenPhone: checkout.requireCustomerNameWhenPhone,
          linkedName: billCustomer.selectedCustomer?.name ?? null,
          address: billCustomer.customerAddress,
        },
        settings: {
          requireCustomerPhone: checkout.requireCustomerPhone,
          collectCustomerAddress: checkout.collectCustomerAddress,
          requireCustomerAddress: checkout.requireCustomerAddress,
        },
        courier: courierOnBill,
      },
      payload: {
        customer: {
          selectedCustomerId: billCustomer.selectedCustomerId,
          linkedName: billCustomer.selectedCustomer?.name ?? null,
          name: customerName,
          phone: customerPhone,
          gstin: billCustomer.customerGstin,
          address: billCustomer.customerAddress,
        },
        staff: salesStaff,
        invoiceKind: kind,
        discountMode,
        discountValue,
        taxRatePercent: billRate,
        taxIncluded: kind === "TAX" && taxIncluded,
        method: payMethod,
        split: splitParts,
        quickCash,
        cashReceivedRupees: numberOr(cashText, 0),
        paidRupees: null,
        selectedOfferId,
        showUpiQrOnInvoice,
        checkoutStaffUpiId: showUpiQrOnInvoice ? chosenStaffUpiAccountId(upi, upiAccountId) : null,
        benefits: benefitFields,
        amountDueRupees: amountDue.tenderDueRupees,
        billTotalRupees: amountDue.billTotalRupees,
        gstRupees: pricing.gstRupees,
        pricingJson: buildPricingSnapshot(pricing, {
          invoiceKind: kind,
          manualDiscountPercent: discountMode === "percent" ? discountValue : undefined,
          appliedOffers,
          membershipDiscountLabel: billCustomer.engagement?.membership.discountLabel ?? undefined,
          loyaltyRedeemedPoints: loyaltyRedeemPoints,
          loyaltyRedeemValueRupees,
          walletPaymentRupees: walletPayment,
          gstA4Meta: kind === "TAX" ? (billGstA4Meta ?? undefined) : undefined,
        }),
        gstA4Meta: kind === "TAX" ? billGstA4Meta : null,
        lines: linesRef.current,
        courier: courierOnBill,
        custom: customNumberingOn ? customNumberingOf(customDate, customSequence, editedBill?.billIssuedAt ?? null) : null,
      },
      liveDoc: { ...doc, paymentMethod: splitParts ? "UPI" : payMethod },
      walletUsed: walletPayment > 0,
      cashTender: checkoutCashTender({
        method: payMethod,
        split: splitParts !== null,
        dueRupees: amountDue.tenderDueRupees,
        receivedRupees: numberOr(cashText, 0),
        quickCash,
      }),
      customerId: billCustomer.selectedCustomerId,
    };
  };
  const methodOverride = useRef<PaymentMethod | null>(null);
  const printTicket = useCallback((ticket: KotTicket) => {
    setKitchenTicket(ticket);
    setKitchenPrinting(true);
    // The ticket mounts on this render; it prints on the frame after.
    requestAnimationFrame(() => {
      printKitchenTicket(ticket)
        .catch((error: unknown) => setMessage(error instanceof Error ? error.message : String(error)))
        .finally(() => setKitchenPrinting(false));
    });
  }, []);
  const checkoutFlow = useCheckout({
    kind,
    editId,
    view,
    clientId,
    terminal: billTerminal,
    snapshot: () => {
      const override = methodOverride.current;
      methodOverride.current = null;
      return snapshotRef.current(override ? { method: override } : {});
    },
    reset: () => {
      resetBill();
      setOfferChooserOpen(false);
    },
    setMessage,
    showNotice: (title, detail) => showNotice(title, detail ?? null),
    openOfferChooser: (suggested) => {
      setSelectedOfferId(suggested);
      setOfferChooserOpen(true);
    },
    onSaved,
    onCounterSaved,
    printKitchenTicket: printTicket,
  });
  const { checkoutBill, offerChoiceSettled, saving } = checkoutFlow;
  const busy = saving || terminal.busy;
  const settleOffer = (offerId: string | null) => {
    setSelectedOfferId(offerId);
    setOfferSettled(true);
    setOfferChooserOpen(false);
  };
  // Checkout asked for the offer choice: it runs again once the choice is priced.
  useEffect(() => {
    if (offerSettled && !offerChooserOpen && !offersPending.current) offerChoiceSettled();
  }, [offerSettled, offerChooserOpen, offers, offerChoiceSettled]);

  /** Quick pay: the method is set and checkout runs, unless cash must be counted first. */
  const payWith = (choice: PaymentMethod, print: boolean) => {
    if (busy) return;
    if (quickPayAsksForCash({ method: choice, print, view, quickCash })) {
      chooseMethod("CASH");
      setMessage(null);
      setCashDialogOpen(true);
      return;
    }
    chooseMethod(choice);
    methodOverride.current = choice;
    void checkoutBill(print);
  };
  /** The cash dialog's sale: cash with printing, the received amount as counted there. */
  const completeCashSale = () => {
    if (busy) return;
    methodOverride.current = "CASH";
    void checkoutBill(true);
  };

  return (
    <div className="flex flex-col gap-3" data-billing-view={view}>
      <div className="flex flex-wrap items-center gap-2">
        <div role="group" aria-label="Billing view" className="flex gap-1">
          {(["counter", "full"] as const).map((choice) => (
            <Button key={choice} type="button" size="sm" variant={view === choice ? "default" : "outline"} aria-pressed={view === choice} onClick={() => onViewChange(choice)}>
              {choice === "counter" ? BILL_EDITOR_TEXTS.counterView : BILL_EDITOR_TEXTS.fullView}
            </Button>
          ))}
        </div>
        <Button type="button" size="sm" variant="outline" onClick={cancelBill}>
          {BILL_EDITOR_TEXTS.cancelBill}
        </Button>
        <ConfirmDialog
          open={cancelAsked}
          question={BILL_EDITOR_TEXTS.cancelConfirm}
          confirmLabel={BILL_EDITOR_TEXTS.cancelBill}
          cancelLabel={BILL_EDITOR_TEXTS.keepBill}
          destructive
          onConfirm={finishCancel}
          onOpenChange={setCancelAsked}
        />
        {!editId ? (
          <Button type="button" size="sm" variant="outline" onClick={() => void holdBill()}>
            {HELD_BILL_TEXTS.hold}
          </Button>
        ) : null}
        <Button type="button" size="sm" variant="outline" onClick={() => setExchangeOpen(true)}>
          {EXCHANGE_TEXTS.exchange}
        </Button>
      </div>
      <ExchangeDialog
        open={exchangeOpen}
        onOpenChange={setExchangeOpen}
        nextBillNumber={counterNumber}
        money={(rupees) => money(rupees)}
        cart={lines}
        onAdd={(sale, returnable, chosen) => {
          const next = addReturnedLines(linesRef.current, sale, returnable, chosen);
          setLines(next);
        }}
      />
      {!editId ? <HeldBillsPanel holds={heldBills.list} onResume={(hold) => void resumeHold(hold)} onCancel={(hold) => void cancelHold(hold)} /> : null}

      {branchRefusal ? (
        <p role="alert" className="rounded border border-destructive p-2 text-sm text-destructive" data-testid="billing-branch-refusal">
          {branchRefusal}
        </p>
      ) : null}
      {message ? (
        <p role="alert" className="text-sm text-destructive" data-testid="billing-alert">
          {message}
        </p>
      ) : null}
      {notice ? (
        <p role="status" className="text-sm" data-testid="billing-notice">
          {notice}
          {noticeDetail ? <span className="text-muted-foreground block text-xs">{noticeDetail}</span> : null}
        </p>
      ) : null}
      {searchMode ? <p className="text-muted-foreground text-xs">{BILL_EDITOR_TEXTS.largeCatalog}</p> : null}
      {inventoryError ? (
        <p className="text-xs text-destructive" data-testid="billing-inventory-error">
          {inventoryError}
        </p>
      ) : null}

      <div className="flex gap-2">
        <Input
          ref={scanInput}
          value={scanText}
          aria-label={BILL_EDITOR_TEXTS.scanLabel}
          placeholder={BILL_EDITOR_TEXTS.scanPlaceholder}
          data-shortcut-focus="focus_scan"
          onChange={(event) => setScanText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              // The code leaves the field as it is submitted, so the next one can be typed while this one is looked up.
              const text = event.currentTarget.value;
              if (text.trim() === "") return;
              setScanText("");
              void scanToCart(text);
            }
          }}
        />
        <CameraScanButton onCode={onScan} scanInput={scanInput} showLabel={view === "full"} />
      </div>

      {nameSearch !== null ? (
        <div className="rounded border p-2" data-testid="billing-name-search">
          <BillingNameSearch
            initialQuery={nameSearch}
            inventory={inventory}
            onMessage={setMessage}
            onClose={() => setNameSearch(null)}
            onAdd={(item) => {
              const refusal = liveBranchRefusal();
              const error = refusal ?? addItem(item);
              setMessage(error);
              setNameSearch(null);
              setScanText("");
              focusScanInput(scanInput.current);
            }}
          />
        </div>
      ) : null}

      {tabsShown ? (
        <section aria-label={BILLING_FORM_TEXTS.catalog} className="flex flex-col gap-1" data-testid="billing-catalog">
          <div role="tablist" aria-label={BILLING_FORM_TEXTS.catalogTabs} className="flex flex-wrap gap-1">
            {catalogTabs.map((tab) => (
              <Button key={tab.key || "all"} type="button" size="sm" role="tab" variant={tab.key === catalogTab ? "default" : "outline"} aria-selected={tab.key === catalogTab} onClick={() => setCatalogTab(tab.key)}>
                {tab.label}
              </Button>
            ))}
          </div>
          <div className="flex flex-wrap gap-1">
            {tabItems.map((item) => (
              <Button
                key={item.id}
                type="button"
                size="sm"
                variant="outline"
                data-testid="billing-catalog-item"
                onClick={() => {
                  setMessage(liveBranchRefusal() ?? addItem(item));
                  focusScanInput(scanInput.current);
                }}
              >
                {item.name}
                {typeof item.sellPaise === "number" ? ` · ${money(item.sellPaise / 100)}` : ""}
              </Button>
            ))}
          </div>
        </section>
      ) : null}

      <CustomerSection
        customer={billCustomer}
        orgId={orgId}
        view={view}
        billTotalRupees={billTotalBeforeWallet}
        money={money}
        onMessage={setMessage}
      />

      <section aria-label="Cart" className="flex flex-col gap-1">
        <p className="text-sm font-medium" data-testid="billing-item-count">
          {formatItemCount(saleQtyTotal(lines))}
        </p>
        {lines.length === 0 ? <p className="text-muted-foreground text-sm">{BILL_EDITOR_TEXTS.cartEmpty}</p> : null}
        <ul className="flex flex-col gap-1">
          {lines.map((line) => (
            <li key={line.id} className={cn("flex items-center gap-2 text-sm", line.lineRole === "EXCHANGE_IN" && "text-muted-foreground")} data-testid="cart-line">
              <span className="flex-1" data-testid="cart-line-name">
                {cartLineTitle({ ...line })}
              </span>
              <Button type="button" size="icon" variant="ghost" aria-label={BILL_EDITOR_TEXTS.decrease(line.name)} onClick={() => stepLine(line, -1)}>
                <Minus aria-hidden />
              </Button>
              <span data-testid="cart-line-qty">{line.qty}</span>
              <Button type="button" size="icon" variant="ghost" aria-label={BILL_EDITOR_TEXTS.increase(line.name)} onClick={() => stepLine(line, 1)}>
                <Plus aria-hidden />
              </Button>
              <span className="w-24 text-right">{money(lineTotalRupees(line))}</span>
            </li>
          ))}
        </ul>
      </section>

      {view === "full" ? (
        <section className="grid gap-2 sm:grid-cols-2" aria-label="Bill details">
          {staffList.length > 0 ? (
            <select
              aria-label={BILL_EDITOR_TEXTS.salesPerson}
              className="rounded border px-2 py-1 text-sm"
              value={salesStaff?.id ?? ""}
              onChange={(event) => setSalesStaff(staffList.find((member) => member.id === event.target.value) ?? null)}
            >
              <option value="">{BILL_EDITOR_TEXTS.salesPerson}</option>
              {staffList.map((member) => (
                <option key={member.id} value={member.id}>
                  {member.name}
                </option>
              ))}
            </select>
          ) : null}
          <div className="flex gap-2">
            <select aria-label={BILL_EDITOR_TEXTS.discount} className="rounded border px-2 text-sm" value={discountMode} onChange={(event) => setDiscountMode(event.target.value === "percent" ? "percent" : "rupees")}>
              <option value="rupees">₹</option>
              <option value="percent">%</option>
            </select>
            <Input
              aria-label={discountMode === "percent" ? BILL_EDITOR_TEXTS.discountPercent : BILL_EDITOR_TEXTS.discountRupees}
              inputMode="decimal"
              value={discountText}
              onChange={(event) => setDiscountText(event.target.value)}
            />
          </div>
          {kind === "TAX" ? (
            <div className="flex items-center gap-2">
              <Input aria-label={BILL_EDITOR_TEXTS.taxRateFallback} placeholder={BILL_EDITOR_TEXTS.taxRateFallback} inputMode="decimal" value={taxRateText} onChange={(event) => setTaxRateText(event.target.value)} />
              <label className="flex items-center gap-1 text-sm">
                <input type="checkbox" checked={taxIncluded} onChange={(event) => setTaxIncluded(event.target.checked)} />
                {BILL_EDITOR_TEXTS.taxIncluded}
              </label>
            </div>
          ) : null}
          {customNumberingOn ? (
            <div className="flex gap-2 sm:col-span-2" data-testid="billing-custom-numbering">
              <Input
                type="datetime-local"
                aria-label={CHECKOUT_FORM_TEXTS.billDate}
                max={localDateTimeText(new Date())}
                value={customDate || (editedBill?.billIssuedAt ? localDateTimeText(new Date(editedBill.billIssuedAt)) : "")}
                onChange={(event) => setCustomDate(event.target.value)}
              />
              {!editId ? (
                <Input
                  aria-label={CHECKOUT_FORM_TEXTS.billSequence}
                  placeholder={CHECKOUT_FORM_TEXTS.billSequence}
                  inputMode="numeric"
                  className="w-32"
                  value={customSequence}
                  onChange={(event) => setCustomSequence(event.target.value.replace(/\D/g, ""))}
                />
              ) : null}
            </div>
          ) : null}
          <div className="flex gap-2 sm:col-span-2">
            <Input
              aria-label={BILL_EDITOR_TEXTS.itemName}
              placeholder={BILL_EDITOR_TEXTS.itemName}
              value={manual.name}
              data-picked-item={picked?.id}
              onChange={(event) => {
                // A typed name is a line of its own, not the picked item.
                setPicked(null);
                setManual({ ...manual, name: event.target.value });
              }}
            />
            <Input aria-label={BILL_EDITOR_TEXTS.price} placeholder={BILL_EDITOR_TEXTS.price} inputMode="decimal" value={manual.price} onChange={(event) => setManual({ ...manual, price: event.target.value })} />
            <Input aria-label={BILL_EDITOR_TEXTS.quantity} className="w-20" inputMode="decimal" value={manual.qty} onChange={(event) => setManual({ ...manual, qty: event.target.value })} />
            <Button type="button" onClick={addManualItem}>
              {BILL_EDITOR_TEXTS.addItem}
            </Button>
          </div>
          {kind === "TAX" ? <GstA4ExtrasSection meta={gstA4} onChange={setGstA4} /> : null}
          {!editId ? <CourierSection courier={courier} onChange={setCourier} customerAddress={billCustomer.customerAddress} /> : null}
          {inventoryOn ? (
            <div className="flex flex-col gap-1 sm:col-span-2" data-testid="billing-manual-picker">
              <div className="flex gap-2">
                <Button type="button" size="sm" variant="outline" aria-expanded={pickerOpen} onClick={() => setPickerOpen(!pickerOpen)}>
                  {BILL_EDITOR_TEXTS.pickFromInventory}
                </Button>
                {picked ? (
                  <Button
                    type="button"
                    size="sm"
                    variant="ghost"
                    onClick={() => {
                      setPicked(null);
                      setManual({ name: "", price: "", qty: manual.qty });
                    }}
                  >
                    {BILL_EDITOR_TEXTS.clearPickedItem}
                  </Button>
                ) : null}
              </div>
              {pickerOpen ? (
                <div className="rounded border p-2">
                  <BillingNameSearch
                    initialQuery={manual.name}
                    inventory={inventory}
                    onMessage={setMessage}
                    onClose={() => setPickerOpen(false)}
                    onAdd={pickManualItem}
                  />
                </div>
              ) : null}
            </div>
          ) : null}
        </section>
      ) : null}

      {offers.failed ? <p className="text-xs text-amber-700">{offers.discount > 0 ? BILL_EDITOR_TEXTS.offersFailedWithDiscount : BILL_EDITOR_TEXTS.offersFailed}</p> : null}
      {offers.list.length > 0 ? (
        <div role="group" aria-label="Offers" className={cn("flex flex-wrap gap-1", offerChooserOpen && "rounded border border-primary p-1")} data-testid="billing-offers">
          {offerChooserOpen ? (
            <>
              <span className="w-full text-xs">{CHECKOUT_FORM_TEXTS.chooseOffer}</span>
              <Button type="button" size="sm" variant="outline" onClick={() => settleOffer(null)}>
                {CHECKOUT_FORM_TEXTS.noOffer}
              </Button>
            </>
          ) : null}
          {offers.list.map((offer) => (
            <Button
              key={offer.offerId}
              type="button"
              size="sm"
              variant={offer.offerId === selectedOfferId ? "default" : "outline"}
              aria-pressed={offer.offerId === selectedOfferId}
              onClick={() => {
                if (offerChooserOpen) settleOffer(offer.offerId);
                else {
                  setSelectedOfferId(offer.offerId === selectedOfferId ? null : offer.offerId);
                  setOfferSettled(true);
                }
              }}
            >
              {offer.name ?? offer.offerId}
            </Button>
          ))}
        </div>
      ) : null}

      <dl className="grid grid-cols-2 gap-x-4 text-sm" data-testid="billing-totals">
        <dt>{BILL_EDITOR_TEXTS.subtotal}</dt>
        <dd className="text-right">{money(pricing.subtotalBeforeDiscountRupees)}</dd>
        {pricing.catalogDiscountRupees + pricing.discountRupees > 0 ? (
          <>
            <dt>{BILL_EDITOR_TEXTS.discount}</dt>
            <dd className="text-right">{money(roundToPaise(pricing.catalogDiscountRupees + pricing.discountRupees))}</dd>
          </>
        ) : null}
        {pricing.gstRupees > 0 ? (
          <>
            <dt>{BILL_EDITOR_TEXTS.gst}</dt>
            <dd className="text-right">{money(pricing.gstRupees)}</dd>
          </>
        ) : null}
        {pricing.roundOffRupees !== 0 ? (
          <>
            <dt>{BILL_EDITOR_TEXTS.roundOff}</dt>
            <dd className="text-right">{money(pricing.roundOffRupees)}</dd>
          </>
        ) : null}
        <dt className="font-semibold">{BILL_EDITOR_TEXTS.amountDue}</dt>
        <dd className="text-right font-semibold" data-testid="billing-amount-due">
          {money(amountDue.tenderDueRupees)}
        </dd>
      </dl>
      {selectedOffer ? <p className="text-xs">{selectedOffer.name}</p> : null}
      <TerminalCollectedNotice
        memory={terminal.memory}
        amountPaise={terminalAmountPaise(amountDue.tenderDueRupees)}
        method={method}
        onConfirmReversed={terminal.confirmReversed}
      />
      <TerminalCollectionOverlay phase={terminal.phase} hint={terminal.hint} onCancel={terminal.cancelCollect} />

      <div className="flex flex-wrap items-center gap-2">
        <div role="group" aria-label={BILL_EDITOR_TEXTS.paymentMethod} className="flex gap-1">
          {(view === "counter" ? (["CASH", "UPI", "CARD"] as const) : PAYMENT_METHODS).map((choice) => (
            <Button key={choice} type="button" size="sm" variant={method === choice ? "default" : "outline"} aria-pressed={method === choice} onClick={() => chooseMethod(choice)}>
              {choice}
            </Button>
          ))}
        </div>
        {method === "CASH" || method === "UPI" ? (
          <label className="flex items-center gap-1 text-sm">
            <input type="checkbox" checked={split !== null} onChange={(event) => toggleSplit(event.target.checked)} />
            {BILL_EDITOR_TEXTS.splitPayment}
          </label>
        ) : null}
        {upi && (upi.options?.length ?? 0) > 1 && (method === "UPI" || split !== null) ? (
          <select
            aria-label={CHECKOUT_PAY_TEXTS.upiAccount}
            className="rounded border px-2 py-1 text-sm"
            value={chosenStaffUpiAccountId(upi, upiAccountId) ?? ""}
            onChange={(event) => setUpiAccountId(event.target.value || null)}
          >
            {(upi.options ?? []).map((account) => (
              <option key={account.id} value={account.id}>
                {account.label ? `${account.label} · ${account.upiVpa}` : account.upiVpa}
              </option>
            ))}
          </select>
        ) : null}
        {split ? (
          <>
            <Input aria-label={BILL_EDITOR_TEXTS.splitCash} className="w-28" inputMode="decimal" value={split.cash} onChange={(event) => setSplit({ ...split, cash: event.target.value })} />
            <Input aria-label={BILL_EDITOR_TEXTS.splitUpi} className="w-28" inputMode="decimal" value={split.upi} onChange={(event) => setSplit({ ...split, upi: event.target.value })} />
          </>
        ) : null}
        {method === "CASH" && !split ? (
          <>
            <label className="flex items-center gap-1 text-sm">
              <input
                type="checkbox"
                checked={quickCash}
                onChange={(event) => {
                  setQuickCash(event.target.checked);
                  // A refused write keeps the choice for this visit only.
                  writeLocal(BILL_EDITOR_STORAGE_KEYS.quickCash, String(event.target.checked));
                }}
              />
              {BILL_EDITOR_TEXTS.quickCash}
            </label>
            {!quickCash ? (
              <>
                <Input aria-label={BILL_EDITOR_TEXTS.cashReceived} className="w-28" inputMode="decimal" value={cashText} onChange={(event) => setCashText(event.target.value)} />
                {CASH_PRESETS.map((preset) => (
                  <Button key={preset} type="button" size="sm" variant="outline" onClick={() => setCashText(String(preset))}>
                    {money(preset)}
                  </Button>
                ))}
                <span className="text-sm" data-testid="billing-change">
                  {tender.changeRupees > 0 ? `${BILL_EDITOR_TEXTS.change} ${money(tender.changeRupees)}` : `${BILL_EDITOR_TEXTS.balanceDue} ${money(tender.balanceDueRupees)}`}
                </span>
              </>
            ) : null}
          </>
        ) : null}
      </div>
      <div className="flex flex-wrap items-center gap-2" data-testid="billing-checkout">
        {view === "counter" ? (
          <div role="group" aria-label={CHECKOUT_FORM_TEXTS.quickPay} className="flex gap-1">
            {(["CASH", "UPI", "CARD"] as const).map((choice) => (
              <Button key={choice} type="button" size="sm" variant="secondary" disabled={busy} onClick={() => payWith(choice, true)}>
                {CHECKOUT_FORM_TEXTS.payAndPrint(choice)}
              </Button>
            ))}
          </div>
        ) : null}
        <Button type="button" variant="outline" disabled={busy} data-testid="billing-save" onClick={() => void checkoutBill(false)}>
          {saving ? CHECKOUT_FORM_TEXTS.saving : CHECKOUT_FORM_TEXTS.save}
        </Button>
        <Button type="button" disabled={busy} data-testid="billing-save-print" onClick={() => void checkoutBill(true)}>
          {CHECKOUT_FORM_TEXTS.savePrint}
        </Button>
      </div>
      <CashPayDialog
        open={cashDialogOpen}
        onOpenChange={setCashDialogOpen}
        dueRupees={amountDue.tenderDueRupees}
        cashText={cashText}
        onCashText={setCashText}
        message={message}
        busy={busy}
        onComplete={completeCashSale}
        money={money}
      />
      {kitchenTicket ? (
        <div aria-hidden className="pointer-events-none fixed -left-[9999px] top-0">
          <KitchenTicket ticket={kitchenTicket} />
        </div>
      ) : null}
      <KitchenTicketOverlay printing={kitchenPrinting} />
    </div>
  );
}
