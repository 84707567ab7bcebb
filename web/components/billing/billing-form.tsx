"use client";
// The bill editor: cart, scanning and search, discounts, tax and payment
// choice, priced on every change, with the live bill document handed to the
// preview. "counter" is the fast scanning layout; "full" shows every section.
// The editor holds the bill's state and pricing and checkout's snapshot; the
// offers (use-bill-offers), holds and drafts (use-bill-holds), the customer
// (use-bill-customer), keys (use-bill-shortcuts), checkout (use-checkout) and
// the kitchen ticket (use-kitchen-ticket-print) are hooks of their own, and
// each section (toolbar, scan bar, cart, details, totals, pay) a component.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { type ComponentProps, memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";

import { ALL_BRANCHES_ID, apiFetch, getActiveBranchId, getActiveOrganizationId } from "@/lib/api/api-client";
import { type BillingInventoryAnswer, type BillingStaffOption, LOCAL_ROUTE_PATHS } from "@/lib/contract/local-routes-contract";
import { GENERIC_ERROR_TEXT } from "@/lib/api/api-errors";
import { isLocalSyncHub } from "@/lib/api/api-handoffs";
import { isModuleEnabled } from "@/lib/access/module-catalog";
import { inventoryModuleOn } from "@/lib/inventory/inventory-gate";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { capBillIssuedAt } from "@/lib/billing/sale-payload";
import { invoiceAdminPolicyOf } from "@/lib/settings/shop-checkout-settings";
import {
  type InvoiceKind,
  type InvoiceQuote,
  buildPricingSnapshot,
  addMembershipFeeToTotals,
  billDiscountBaseRupees,
  computeAmountDue,
  exchangeRefundRupees,
  computeBillPricing,
  computeCashTender,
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
  SAVED_NOTICE_MS,
} from "@/lib/billing/bill-editor";
import { addReturnedLines, exchangeSourceBillNumber } from "@/lib/billing/exchange-start";
import { terminalAmountPaise, type TerminalPort } from "@/lib/billing/terminal-collection";
import { type GstA4Meta, gstA4MetaForSave } from "@/lib/money/gst-a4-meta";
import { supplyOfBill } from "@/lib/money/gst";
import { type CourierFields, checkoutVerdict } from "@/lib/billing/checkout-checks";
import { CHECKOUT_PAY_TEXTS, cashDialogClosesAtPress, chosenStaffUpiAccountId, halvedSplit, quickPayAsksForCash, saveAsksForCash, splitFollowingDue, splitPaymentsOf, splitWithPartTyped, type SplitParts } from "@/lib/billing/checkout-pay";
import { type CartLine, exchangeInTotalRupees, productCartLines, splitCartLines, stepCartLineQty } from "@/lib/billing/cart";
import { catalogPricingLines } from "@/lib/billing/catalog-discounts";
import { membershipPreviewItems, physicalCardRule, withMembershipLine } from "@/lib/billing/engagement-rules";
import { ALL_CATALOG_TAB, catalogTabsOf, itemsOfCatalogTab } from "@/lib/billing/catalog-tabs";
import { newSaleClientId } from "@/lib/billing/random-ids";
import { LocalBarcodeMap, scanItemName, scannedItemLine } from "@/lib/billing/scan-to-cart";
import { cartLineTitle } from "@/lib/invoices/item-texts";
import { billPaymentQr, buildBillInvoiceDoc } from "@/lib/invoices/bill-invoice-doc";
import type { InvoiceDoc } from "@/lib/invoices/invoice-doc";
import { BRANCH_CHANGED_EVENT } from "@/lib/frame/branch-switcher";
import { isOfflinePrepared } from "@/lib/offline/store/local-db-hub";
import { formatInvoiceMoney } from "@/lib/money/money";
import type { ManualDiscountMode } from "@/lib/money/sale-pricing";
import { useAuthStore } from "@/lib/session/auth-store";
import { readLocal } from "@/lib/shell/local-storage";
import { checkoutSettingsOf } from "@/lib/settings/shop-checkout-settings";
import { useInvoiceSettings } from "@/hooks/use-invoice-settings";
import { useStableHandler } from "@/hooks/use-stable-handler";

import { clearBillCustomerCaches } from "./bill-reset";
import { BillAlerts, BillToolbar } from "./bill-toolbar";
import { BillDetailsSection } from "./bill-details-section";
import { type BillingStaff, type EditedBill, type InventoryItem, type PaymentMethod } from "./bill-form-types";
import { BillTotalsSection } from "./bill-totals-section";
import { CartSection } from "./cart-section";
import { PaySection } from "./pay-section";
import { ScanBar } from "./scan-bar";
import { CashPayDialog } from "./cash-pay-dialog";
import { EMPTY_COURIER } from "./courier-section";
import { ExchangeDialog } from "./exchange-dialog";
import { HeldBillsPanel } from "./held-bills-panel";
import { removeBillDraft } from "./use-bill-draft";
import { useBillHolds } from "./use-bill-holds";
import { useBillOffers } from "./use-bill-offers";
import { useBillScanning } from "./use-bill-scanning";
import { useBillShortcuts } from "./use-bill-shortcuts";
import { billingReads, clearBillingBranchCaches } from "./billing-reads";
import { CustomerSection } from "./customer-section";
import { useBillCustomer, useMembershipPreview } from "./use-bill-customer";
import { useBillTerminal } from "./use-bill-terminal";
import { type CheckoutSnapshot, type SavedOptions, useCheckout } from "./use-checkout";
import { useKitchenTicketPrint } from "./use-kitchen-ticket-print";
import { type SavedSale, checkoutCashTender } from "@/lib/billing/checkout-answer";
import type { CashTender } from "@/lib/invoices/invoice-doc";
import { TerminalCollectedNotice } from "./terminal-collected-notice";
import { TerminalCollectionOverlay } from "./terminal-collection-overlay";
import { focusScanInput } from "./scanner-hooks";

// Each section renders for its own props, handed stable handlers: an answer
// only the form reads (the checkout settings, the next bill number, the
// sales staff) or a press that marks it busy renders the form's body, not
// every section of it again.
const Toolbar = memo(BillToolbar);
const Alerts = memo(BillAlerts);
const Exchange = memo(ExchangeDialog);
const HeldBills = memo(HeldBillsPanel);
const Scan = memo(ScanBar);
const Cart = memo(CartSection);
const Details = memo(BillDetailsSection);
const Totals = memo(BillTotalsSection);
const TerminalNotice = memo(TerminalCollectedNotice);
const TerminalOverlay = memo(TerminalCollectionOverlay);
const Pay = memo(PaySection);
const CashDialog = memo(CashPayDialog);

const QUOTE_DELAY_MS = 300;
const BRANCH_RECHECK_MS = 1000;
/** The custom date (capped at now; an edited bill keeps its own unless changed) and sequence, or null when neither is given. */
function customNumberingOf(dateText: string, sequenceText: string, editedIssuedAt: string | null): { issuedAt: string | null; sequence: number | null } | null {
  const chosen = dateText.trim() === "" ? null : new Date(dateText);
  const issuedAt = chosen && !Number.isNaN(chosen.getTime()) ? capBillIssuedAt(chosen) : editedIssuedAt;
  const sequence = sequenceText.trim() === "" ? null : Number(sequenceText);
  if (issuedAt === null && (sequence === null || !Number.isFinite(sequence))) return null;
  return { issuedAt, sequence: sequence !== null && Number.isFinite(sequence) ? sequence : null };
}
type InventoryAnswer = Omit<BillingInventoryAnswer, "data"> & { data: InventoryItem[] };
const NO_ITEMS: InventoryItem[] = [];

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
  /** A bill was saved (`print`: Save & print was pressed); answers its print, if it started one. */
  onSaved?: (sale: SavedSale, doc: InvoiceDoc, cashTender: CashTender | null, options: SavedOptions) => Promise<void> | void;
  /** A bill was saved in the counter view; answers its print, if it started one. */
  onCounterSaved?: (sale: SavedSale, doc: InvoiceDoc, options: { print: boolean }) => Promise<void> | void;
  /** The page goes once this saved bill has printed (see `useCheckout`). */
  leavesAfterPrint?: (sale: SavedSale) => boolean;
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


function readQuickCash(): boolean {
  return readLocal(BILL_EDITOR_STORAGE_KEYS.quickCash) !== "false";
}

export function BillingForm({ onDraft, resetCounter = 0, view, onViewChange, initialKind, duplicateId = null, editId = null, terminalPort, onSaved, onCounterSaved, leavesAfterPrint }: BillingFormProps) {
  const orgName = useAuthStore((state) => state.activeOrganizationName) ?? "";
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const cashierName = useAuthStore((state) => state.user?.name ?? null);
  const memberRole = useAuthStore((state) => state.role);
  const linkedStaffId = useAuthStore((state) => state.linkedStaffId ?? null);
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const orgTimeZone = useAuthStore((state) => state.timezone) ?? null;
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

  // Read in the first render (the page is drawn after hydration), so the
  // catalogue's and the counter's reads start with the form rather than after
  // a second render of it; the effect below follows later changes.
  const [branchId, setBranchId] = useState<string | null | undefined>(getActiveBranchId);
  const [lines, setLinesState] = useState<CartLine[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [cancelAsked, setCancelAsked] = useState(false);
  const [noticeDetail, setNoticeDetail] = useState<string | null>(null);
  const [editedBill, setEditedBill] = useState<EditedBill | null>(null);
  const [exchangeOpen, setExchangeOpen] = useState(false);
  /** A printed bill's barcode scanned into the counter: the exchange opens already finding that bill. */
  const [exchangeBarcode, setExchangeBarcode] = useState<string | null>(null);
  const openScannedBill = useCallback((code: string) => {
    setExchangeBarcode(code);
    setExchangeOpen(true);
  }, []);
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
  const [quickCash, setQuickCash] = useState(readQuickCash);
  const [split, setSplit] = useState<{ cash: string; upi: string } | null>(null);
  // Quick pay by cash at the counter without quick cash counts the cash here first.
  const [cashDialogOpen, setCashDialogOpen] = useState(false);
  // The full view's courier shipment (new bills only) and the tax bill's GST A4 extras.
  const [courier, setCourier] = useState<Required<CourierFields>>(EMPTY_COURIER);
  const [gstA4, setGstA4] = useState<GstA4Meta>({});
  // The staff UPI account the cashier chose for the payment QR; null is the staff member's default.
  const [upiAccountId, setUpiAccountId] = useState<string | null>(null);
  // A manager's own bill date ("YYYY-MM-DDTHH:mm", local time) and sequence, when the owner's policy allows them.
  const [customDate, setCustomDate] = useState("");
  const [customSequence, setCustomSequence] = useState("");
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

  // The branch's catalogue, cached per organisation and branch. The items are
  // the query's own answer, taken in the render that brings it: a copy kept in
  // state, set by an effect, rendered the whole form a second time, at once as
  // it mounted when the answer was already at hand.
  const readBranch = branchId && !branchRefusal && orgId ? branchId : null;
  const inventoryQuery = useQuery({
    ...billingReads.inventory<InventoryAnswer>(orgId ?? "", readBranch ?? ""),
    enabled: inventoryOn && readBranch !== null,
  });
  const inventory = inventoryQuery.data?.data ?? NO_ITEMS;
  const searchMode = inventoryQuery.data?.meta.searchMode ?? false;
  // The scans' codes follow the answer before the browser can hand over a key:
  // set after the paint, a scan of a shown item would ask the server for it.
  useLayoutEffect(() => {
    const answer = inventoryQuery.data;
    if (answer) barcodeMap.current = new LocalBarcodeMap(answer.data);
  }, [inventoryQuery.data]);

  // Scanning and search: scans (scanner, field, camera) and names found in the branch's stock.
  // Whether a sale is being saved: scans wait for it (set each render, below).
  const saleRunning = useRef(false);
  const { clearScanText, nameSearch, setNameSearch, addItem, onScan, releaseHeldScans } = useBillScanning({
    barcodeMap,
    linesRef,
    setLines,
    salesStaffRef,
    inventoryOn,
    liveBranchRefusal,
    setMessage,
    scanInput,
    saleRunning,
    openBill: openScannedBill,
  });

  // Cart and pricing: the lines as the pricing reads them, and the offers that apply to them.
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
  const { offers, selectedOfferId, setSelectedOfferId, offerSettled, setOfferSettled, offersPending, restoredOffer, offerChooserOpen, setOfferChooserOpen, settleOffer } =
    useBillOffers({ productLines, pricingLines, inventoryById, billRate, view, branchRefusal });

  /** Clears the bill; false when the cashier kept it because a card-machine payment was taken. */
  /** `keepScanText`: after a sale, what was typed into the scan field while it saved is the next scan's start. */
  const resetBill = useCallback((keepScanText = false): boolean => {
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
    if (!keepScanText) clearScanText();
    setNameSearch(null);
    clientId.current = newSaleClientId();
    const activeOrg = getActiveOrganizationId();
    removeBillDraft(activeOrg);
    if (activeOrg) clearBillCustomerCaches(queryClient, activeOrg);
    return true;
  }, [releaseForReset, resetCustomer, kind, defaultRate, template.defaultTaxIncluded, queryClient, clearScanText]);

  // Each new value of the counter resets once (the reset itself changes with the settings).
  const handledReset = useRef(0);
  useEffect(() => {
    if (resetCounter <= handledReset.current) return;
    handledReset.current = resetCounter;
    resetBill();
  }, [resetCounter, resetBill]);

  // The next bill number, cached per organisation and branch.
  const [loadKey, setLoadKey] = useState(0);
  const inventoryError = inventoryQuery.error
    ? inventoryQuery.error instanceof Error && inventoryQuery.error.message
      ? inventoryQuery.error.message
      : GENERIC_ERROR_TEXT
    : null;
  // Offline the counter fails and the preview says "DRAFT".
  const counterQuery = useQuery({ ...billingReads.counter(orgId ?? "", readBranch ?? "", kind), enabled: readBranch !== null });
  const counterNumber = readBranch !== null ? (counterQuery.data?.previewNumber ?? null) : null;
  const previewNumber = editedBill?.billNumber || counterNumber;

  // The branch the form started in, until the first word of a branch: the
  // frame names the page's branch as the page starts (after the form has
  // mounted and taken up its draft), which is no change for a bill begun in
  // that branch.
  const startBranch = useRef<string | null | undefined>(branchId);
  useEffect(() => {
    const onBranchChanged = () => {
      const next = getActiveBranchId();
      const started = startBranch.current;
      startBranch.current = undefined;
      if (started !== undefined && next === started) return;
      setBranchId(next);
      const activeOrg = getActiveOrganizationId();
      if (activeOrg) clearBillingBranchCaches(queryClient, activeOrg);
      // The catalogue goes with the caches cleared above.
      barcodeMap.current = new LocalBarcodeMap();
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
  // Without a sales person or a linked staff profile (the owner billing) the
  // branch's UPI id is the one asked for.
  const upiWanted = (method === "UPI" || splitOn || cashDialogOpen) && readBranch !== null;
  const upiQuery = useQuery({
    ...billingReads.staffUpi(orgId ?? "", readBranch ?? "", upiStaffId ?? "", upiAccountId),
    enabled: upiWanted,
  });
  const upi = upiWanted ? (upiQuery.data ?? null) : null;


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
  // Between states the whole GST is IGST: the buyer's GSTIN state (or the bill's chosen place of supply) against the shop's.
  const supply = useMemo(
    () =>
      supplyOfBill({
        sellerGstin: template.gstin,
        sellerStateCode: template.placeOfSupplyStateCode,
        buyerGstin: billCustomer.customerGstin,
        chosenStateCode: gstA4.placeOfSupplyStateCode,
      }),
    [template.gstin, template.placeOfSupplyStateCode, billCustomer.customerGstin, gstA4.placeOfSupplyStateCode],
  );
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
          supplyType: supply.supplyType,
          placeOfSupply: supply.placeOfSupply,
          useDecimalPlaces: template.useDecimalPlaces,
        }),
        saleLines,
      ),
    [pricingLines, offers, offerLineDiscounts, membershipPreview, discountMode, discountValue, taxIncluded, kind, supply.supplyType, supply.placeOfSupply, template.useDecimalPlaces, saleLines],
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
  const hasExchangeLines = exchangeInLines.length > 0;
  const amountDue = useMemo(
    () =>
      computeAmountDue({
        pricingTotalRupees: pricing.totalRupees,
        loyaltyRedeemValueRupees,
        exchangeInTotalRupees: exchangeIn,
        walletPaymentRupees: walletPayment,
        hasExchangeLines,
        quote,
      }),
    [pricing.totalRupees, loyaltyRedeemValueRupees, exchangeIn, walletPayment, hasExchangeLines, quote],
  );

  const benefitFields = useMemo(() => billCustomer.benefitFieldsFor(billTotalBeforeWallet), [billCustomer.benefitFieldsFor, billTotalBeforeWallet]);

  // The membership fee line follows the membership choice.
  const membershipLine = billCustomer.membershipLine;
  useEffect(() => {
    setLines((current) => withMembershipLine(current, membershipLine) as CartLine[]);
  }, [membershipLine, lines]);
  const cashReceived = quickCash && method === "CASH" ? amountDue.tenderDueRupees : numberOr(cashText, 0);
  const tender = useMemo(() => computeCashTender(amountDue.tenderDueRupees, cashReceived), [amountDue.tenderDueRupees, cashReceived]);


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
          timeZone: orgTimeZone,
          salesPersonName: salesStaff?.name ?? null,
          paymentMethod: method,
          showUpiQr: (method === "UPI" || split !== null) && upi?.defaultShowUpiQrOnInvoice !== false,
          splitPayments: splitPaymentsOf(split, method),
          staffUpiId: chosenStaffUpiAccountId(upi, upiAccountId),
          upiVpa: upi?.vpa ?? null,
          upiPayeeName: upi?.payeeName ?? null,
          upiQrLabel: upi?.upiQrLabel ?? null,
          manualDiscountPercent: discountMode === "percent" ? discountValue : undefined,
          appliedOffers: offers.list.filter((offer) => offer.offerId === selectedOfferId).map((offer) => ({ ...offer })),
        },
        pricing,
      ),
    [orgName, previewNumber, kind, lines, customerName, customerPhone, billCustomer.customerGstin, loyaltyRedeemPoints, loyaltyRedeemValueRupees, walletPayment, billCustomer.engagement, editedBill, billGstA4Meta, cashierName, orgTimeZone, salesStaff, method, split, upi, upiAccountId, discountMode, discountValue, offers.list, selectedOfferId, pricing],
  );
  useEffect(() => {
    onDraft?.(doc);
  }, [doc, onDraft]);

  const showNotice = useCallback((title: string, detail: string | null = null) => {
    setNotice(title);
    setNoticeDetail(detail);
  }, []);
  // "Invoice … saved" belongs to the bill just saved: the next bill's first line takes it away.
  const savedNoticeShown = useRef(false);
  const savedNoticeTimer = useRef<number | null>(null);
  useEffect(() => () => {
    if (savedNoticeTimer.current !== null) window.clearTimeout(savedNoticeTimer.current);
  }, []);
  useEffect(() => {
    if (lines.length === 0 || !savedNoticeShown.current) return;
    savedNoticeShown.current = false;
    setNotice(null);
    setNoticeDetail(null);
  }, [lines.length]);
  /** The sales person by name: the staff list's member, else the name alone. */
  const salesStaffNamed = useCallback(
    (name: string, staffId: string | null = null): BillingStaff | null => {
      const trimmed = name.trim();
      if (!trimmed) return null;
      return staffList.find((member) => member.name === trimmed) ?? { id: staffId ?? "", name: trimmed };
    },
    [staffList],
  );

  // Holds and drafts: the session draft, a loaded bill, a handed-over item, held bills.
  const { heldBills, holdBill, resumeHold, cancelHold } = useBillHolds({
    orgId,
    editId,
    duplicateId,
    kind,
    view,
    readBranch,
    holdMaxMinutes: checkout.holdBillMaxMinutes,
    requireNameWhenPhone: checkout.requireCustomerNameWhenPhone,
    bill: {
      customerName,
      customerPhone,
      customerGstin: billCustomer.customerGstin,
      selectedCustomerId: billCustomer.selectedCustomerId,
      resolvedName: billCustomer.resolvedName,
      membershipOnBill: billCustomer.membershipOnBill,
      salesStaff,
      lines,
      discountMode,
      discountValue,
      billRate,
      taxIncluded,
      method,
      cashText,
      selectedOfferId,
      offerSettled,
      terminalMemory: terminal.memory,
    },
    set: {
      linesRef,
      setLines,
      restoreBillCustomer,
      setSalesStaff,
      salesStaffNamed,
      setDiscountMode,
      setDiscountText,
      setTaxRateText,
      setTaxIncluded,
      setMethod,
      setCashText,
      restoreTerminal: terminal.restore,
      restoredOffer,
      setEditedBill,
      setGstA4,
    },
    holdRefusal: () => billTerminal.holdRefusal() ?? liveBranchRefusal(),
    resetBill,
    setMessage,
    showNotice,
    focusScan: () => focusScanInput(scanInput.current),
  });

  const stepLine = (line: CartLine, step: number) => {
    const refusal = liveBranchRefusal();
    if (refusal) {
      setMessage(refusal);
      return;
    }
    // The cart as last set: a scan may have added to it since this render.
    const result = stepCartLineQty(linesRef.current, line.id, step, barcodeMap.current, searchMode);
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
  const typeSplitPart = (part: keyof SplitParts, text: string) => setSplit(splitWithPartTyped(part, text, amountDue.tenderDueRupees));
  // The split follows the amount due when the bill changes under it (a discount, a line, an offer).
  const splitDue = useRef(amountDue.tenderDueRupees);
  useEffect(() => {
    const previous = splitDue.current;
    splitDue.current = amountDue.tenderDueRupees;
    setSplit((current) => (current ? splitFollowingDue(current, previous, amountDue.tenderDueRupees) : current));
  }, [amountDue.tenderDueRupees]);

  // The editor opens for scanning, in either view: the cursor starts in the scan field.
  useEffect(() => {
    focusScanInput(scanInput.current);
  }, []);
  // The counter is for scanning: switching to it puts the cursor in the scan field.
  const shownView = useRef(view);
  useEffect(() => {
    if (shownView.current === view) return;
    shownView.current = view;
    if (view === "counter") focusScanInput(scanInput.current);
  }, [view]);

  // The editor's keys from the shortcut table (customised keys honoured).
  useBillShortcuts(scanInput, {
    focus_scan: () => focusScanInput(scanInput.current),
    clear_scan: clearScanText,
    clear_cart: () => setLines([]),
    full_invoice: () => onViewChange("full"),
    // F9 is "cash and print" wherever it is pressed, also in a dialog F8 opened.
    pay_cash: () => (cashDialogOpen ? completeCashSale(true) : payWith("CASH", true)),
    pay_upi: () => payWith("UPI", true),
    pay_card: () => payWith("CARD", true),
    save_no_print: () => saveBill(false),
    save_bill: () => saveBill(false),
    payment_cash: () => chooseMethod("CASH"),
    payment_upi: () => chooseMethod("UPI"),
    payment_card: () => chooseMethod("CARD"),
    payment_bank: () => chooseMethod("BANK"),
    hold_bill: () => void holdBill(),
  });

  const money = useCallback((rupees: number) => formatInvoiceMoney(rupees, template), [template]);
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
        customerLookup: billCustomer.lookupState,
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
          splitPayments: splitPaymentsOf(split, payMethod),
          exchangeReturnRupees: exchangeIn,
          paymentQr: showUpiQrOnInvoice
            ? billPaymentQr({ showUpiQr: true, upiVpa: upi?.vpa, upiPayeeName: upi?.payeeName, upiQrLabel: upi?.upiQrLabel, staffUpiId: chosenStaffUpiAccountId(upi, upiAccountId) })
            : null,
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
  const { printTicket, layer: kitchenTicketLayer } = useKitchenTicketPrint(setMessage);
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
      resetBill(true);
      setOfferChooserOpen(false);
    },
    setMessage,
    showNotice: (title, detail) => {
      showNotice(title, detail ?? null);
      savedNoticeShown.current = true;
      // Like a toast, the word of the bill just saved goes by itself: it does not stand over the next, empty bill.
      if (savedNoticeTimer.current !== null) window.clearTimeout(savedNoticeTimer.current);
      savedNoticeTimer.current = window.setTimeout(() => {
        savedNoticeTimer.current = null;
        if (!savedNoticeShown.current) return;
        savedNoticeShown.current = false;
        setNotice((shown) => (shown === title ? null : shown));
        setNoticeDetail((shown) => (shown === (detail ?? null) ? null : shown));
      }, SAVED_NOTICE_MS);
    },
    openOfferChooser: (suggested) => {
      setSelectedOfferId(suggested);
      setOfferChooserOpen(true);
    },
    onSaved,
    onCounterSaved,
    leavesAfterPrint,
    printKitchenTicket: printTicket,
    lookUpCustomer: billCustomer.lookUpNow,
  });
  const { checkoutBill, offerChoiceSettled, offersAnswered, customerLookupSettled, saving, pressWaiting } = checkoutFlow;
  // A press that waited for the typed mobile's customer runs once it is linked (or nobody has the number).
  const customerLookupState = billCustomer.lookupState;
  useEffect(() => {
    customerLookupSettled(customerLookupState, linesRef.current);
  }, [customerLookupState, customerLookupSettled]);
  // A press that waited for the offers runs once they answer, on the same bill.
  useEffect(() => {
    if (!offersPending.current) offersAnswered(linesRef.current);
  }, [offers, offersAnswered]);
  const busy = saving || terminal.busy;
  // A sale being saved, or a press waiting for the offers to save by itself:
  // scans meanwhile go to the next bill, in their order, once it is saved.
  const saleUnderway = saving || pressWaiting;
  saleRunning.current = saleUnderway;
  useEffect(() => {
    if (!saleUnderway) releaseHeldScans();
  }, [saleUnderway, releaseHeldScans]);
  // Checkout asked for the offer choice: it runs again once the choice is priced.
  useEffect(() => {
    if (offerSettled && !offerChooserOpen && !offersPending.current) offerChoiceSettled();
  }, [offerSettled, offerChooserOpen, offers, offerChoiceSettled]);

  // Whether the cash dialog's sale prints: quick pay prints; a plain Save does not.
  const [cashDialogPrints, setCashDialogPrints] = useState(true);
  /** Save or Save & print: at the counter, uncounted cash opens the cash dialog first. */
  const saveBill = (print: boolean) => {
    if (busy) return;
    const cashReceivedRupees = numberOr(cashText, 0);
    if (saveAsksForCash({ method, view, quickCash, split: split !== null, cashReceivedRupees, dueRupees: amountDue.tenderDueRupees })) {
      setMessage(null);
      setCashDialogPrints(print);
      setCashDialogOpen(true);
      return;
    }
    void checkoutBill(print);
  };
  /** Quick pay: the method is set and checkout runs, unless cash must be counted first. */
  const payWith = (choice: PaymentMethod, print: boolean) => {
    if (busy) return;
    if (quickPayAsksForCash({ method: choice, print, view, quickCash })) {
      chooseMethod("CASH");
      setMessage(null);
      setCashDialogPrints(true);
      setCashDialogOpen(true);
      return;
    }
    chooseMethod(choice);
    methodOverride.current = choice;
    void checkoutBill(print);
  };
  /** The cash dialog's sale, with the received amount as counted there: printed when the dialog was opened to print, or by F9. */
  const completeCashSale = (print: boolean = cashDialogPrints) => {
    if (busy) return;
    methodOverride.current = "CASH";
    // A sale that goes ahead closes the dialog at the press and puts the cursor
    // back in the scan field, before the save: the next scan may come at once,
    // and must not land in "Cash received". A refusal keeps the dialog open with its reason.
    if (cashDialogClosesAtPress(checkoutVerdict({ ...snapshotRef.current({ method: "CASH" }).facts, busy: false }), view)) {
      flushSync(() => setCashDialogOpen(false));
      scanInput.current?.focus({ preventScroll: true });
    }
    void checkoutBill(print);
  };

  // The sections' handlers, each the same from render to render (see `Toolbar` above).
  const on = {
    cancelBill: useStableHandler(cancelBill),
    finishCancel: useStableHandler(finishCancel),
    holdBill: useStableHandler(() => void holdBill()),
    openExchange: useStableHandler(() => {
      setExchangeBarcode(null);
      setExchangeOpen(true);
    }),
    addReturned: useStableHandler((...[sale, returnable, chosen]: Parameters<ComponentProps<typeof ExchangeDialog>["onAdd"]>) => {
      setLines(addReturnedLines(linesRef.current, sale, returnable, chosen));
    }),
    resumeHold: useStableHandler((hold: Parameters<typeof resumeHold>[0]) => void resumeHold(hold)),
    cancelHold: useStableHandler((hold: Parameters<typeof cancelHold>[0]) => void cancelHold(hold)),
    onScan: useStableHandler(onScan),
    addItem: useStableHandler(addItem),
    stepLine: useStableHandler(stepLine),
    addManualItem: useStableHandler(addManualItem),
    pickManualItem: useStableHandler(pickManualItem),
    settleOffer: useStableHandler(settleOffer),
    confirmReversed: useStableHandler(terminal.confirmReversed),
    cancelCollect: useStableHandler(terminal.cancelCollect),
    chooseMethod: useStableHandler(chooseMethod),
    toggleSplit: useStableHandler(toggleSplit),
    typeSplitPart: useStableHandler(typeSplitPart),
    payWith: useStableHandler(payWith),
    saveBill: useStableHandler(saveBill),
    completeCashSale: useStableHandler(() => completeCashSale()),
    cashDialogClosed: useStableHandler((...[event]: Parameters<NonNullable<ComponentProps<typeof CashPayDialog>["onCloseAutoFocus"]>>) => {
      // The counter goes back to scanning, wherever the dialog was opened from.
      if (view !== "counter") return;
      event.preventDefault();
      focusScanInput(scanInput.current);
    }),
  };

  return (
    <div className="flex flex-col gap-3" data-billing-view={view}>
      <Toolbar
        view={view}
        onViewChange={onViewChange}
        cancelBill={on.cancelBill}
        cancelAsked={cancelAsked}
        setCancelAsked={setCancelAsked}
        finishCancel={on.finishCancel}
        canHold={!editId}
        holdBill={on.holdBill}
        openExchange={on.openExchange}
      />
      <Exchange open={exchangeOpen} onOpenChange={setExchangeOpen} nextBillNumber={counterNumber} money={money} cart={lines} onAdd={on.addReturned} scannedBarcode={exchangeBarcode} />
      {!editId ? <HeldBills holds={heldBills.list} onResume={on.resumeHold} onCancel={on.cancelHold} /> : null}

      <Alerts branchRefusal={branchRefusal} message={message} notice={notice} noticeDetail={noticeDetail} searchMode={searchMode} inventoryError={inventoryError} />

      <Scan
        scanInput={scanInput}
        clearScanText={clearScanText}
        onScan={on.onScan}
        view={view}
        nameSearch={nameSearch}
        setNameSearch={setNameSearch}
        inventory={inventory}
        setMessage={setMessage}
        liveBranchRefusal={liveBranchRefusal}
        addItem={on.addItem}
        tabsShown={tabsShown}
        catalogTabs={catalogTabs}
        catalogTab={catalogTab}
        setCatalogTab={setCatalogTab}
        tabItems={tabItems}
        money={money}
      />

      <CustomerSection
        customer={billCustomer}
        orgId={orgId}
        view={view}
        billTotalRupees={billTotalBeforeWallet}
        money={money}
        onMessage={setMessage}
      />

      <Cart lines={lines} stepLine={on.stepLine} money={money} />

      {view === "full" ? (
        <Details
          kind={kind}
          editId={editId}
          staffList={staffList}
          salesStaff={salesStaff}
          setSalesStaff={setSalesStaff}
          discountMode={discountMode}
          setDiscountMode={setDiscountMode}
          discountText={discountText}
          setDiscountText={setDiscountText}
          taxRateText={taxRateText}
          setTaxRateText={setTaxRateText}
          taxIncluded={taxIncluded}
          setTaxIncluded={setTaxIncluded}
          customNumberingOn={customNumberingOn}
          customDate={customDate}
          setCustomDate={setCustomDate}
          customSequence={customSequence}
          setCustomSequence={setCustomSequence}
          editedBill={editedBill}
          manual={manual}
          setManual={setManual}
          picked={picked}
          setPicked={setPicked}
          addManualItem={on.addManualItem}
          gstA4={gstA4}
          setGstA4={setGstA4}
          courier={courier}
          setCourier={setCourier}
          customerAddress={billCustomer.customerAddress}
          inventoryOn={inventoryOn}
          pickerOpen={pickerOpen}
          setPickerOpen={setPickerOpen}
          inventory={inventory}
          setMessage={setMessage}
          pickManualItem={on.pickManualItem}
        />
      ) : null}

      <Totals
        offers={offers}
        offerChooserOpen={offerChooserOpen}
        settleOffer={on.settleOffer}
        selectedOfferId={selectedOfferId}
        setSelectedOfferId={setSelectedOfferId}
        setOfferSettled={setOfferSettled}
        selectedOffer={selectedOffer}
        pricing={pricing}
        amountDue={amountDue}
        refundRupees={exchangeRefundRupees({ pricingTotalRupees: pricing.totalRupees, loyaltyRedeemValueRupees, exchangeInTotalRupees: exchangeIn })}
        money={money}
      />
      <TerminalNotice
        memory={terminal.memory}
        amountPaise={terminalAmountPaise(amountDue.tenderDueRupees)}
        method={method}
        onConfirmReversed={on.confirmReversed}
      />
      <TerminalOverlay phase={terminal.phase} hint={terminal.hint} onCancel={on.cancelCollect} />

      <Pay
        view={view}
        method={method}
        chooseMethod={on.chooseMethod}
        split={split}
        typeSplitPart={on.typeSplitPart}
        toggleSplit={on.toggleSplit}
        upi={upi}
        upiAccountId={upiAccountId}
        setUpiAccountId={setUpiAccountId}
        quickCash={quickCash}
        setQuickCash={setQuickCash}
        cashText={cashText}
        setCashText={setCashText}
        tender={tender}
        busy={busy}
        saving={saving}
        payWith={on.payWith}
        checkoutBill={on.saveBill}
        money={money}
      />
      <CashDialog
        open={cashDialogOpen}
        onOpenChange={setCashDialogOpen}
        dueRupees={amountDue.tenderDueRupees}
        cashText={cashText}
        onCashText={setCashText}
        message={message}
        busy={busy}
        onComplete={on.completeCashSale}
        completeLabel={cashDialogPrints ? CHECKOUT_PAY_TEXTS.completeCashSale : CHECKOUT_PAY_TEXTS.completeCashSaleNoPrint}
        onCloseAutoFocus={on.cashDialogClosed}
        money={money}
      />
      {kitchenTicketLayer}
    </div>
  );
}
