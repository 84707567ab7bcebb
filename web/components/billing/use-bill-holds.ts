"use client";
// Holds and drafts: the bill in progress kept in the tab's session for a
// reload, a saved bill loaded to copy or change, an item handed over by
// another screen, and bills held on the server and resumed.
import { type MutableRefObject, useCallback, useEffect, useMemo, useRef } from "react";

import { BILL_DRAFT_TEXTS, type BillDraft, type BillDraftFields } from "@/lib/billing/bill-draft";
import type { BillingView } from "@/lib/billing/bill-editor";
import { type LoadedBill, loadedNotice } from "@/lib/billing/bill-loading";
import type { InvoiceKind } from "@/lib/billing/bill-pricing";
import { addCartLine, type CartLine } from "@/lib/billing/cart";
import { validateBillCustomer } from "@/lib/billing/customer-rules";
import { HELD_BILL_TEXTS, type HeldBill, type HoldRequest, resumedCart, resumeNeedsConfirm } from "@/lib/billing/held-bills";
import type { TerminalCollectionMemory } from "@/lib/billing/terminal-collection";
import type { GstA4Meta } from "@/lib/money/gst-a4-meta";
import type { ManualDiscountMode } from "@/lib/money/sale-pricing";
import { invoiceApiBase } from "@/lib/settings/settings-contract";

import { type BillingStaff, type EditedBill, isPaymentMethod, type PaymentMethod } from "./bill-form-types";
import { useBillDraft } from "./use-bill-draft";
import { HANDED_OVER_TEXTS, takeHandedOverLine, useBillLoading } from "./use-bill-loading";
import { useHeldBills } from "./use-held-bills";

function numberOr(text: string, fallback: number): number {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? value : fallback;
}

/** The bill as it stands, as holds and drafts keep it. */
export interface HeldBillState {
  customerName: string;
  customerPhone: string;
  customerGstin: string;
  selectedCustomerId: string | null;
  resolvedName: string | null;
  membershipOnBill: boolean;
  salesStaff: BillingStaff | null;
  lines: CartLine[];
  discountMode: ManualDiscountMode;
  discountValue: number;
  billRate: number;
  taxIncluded: boolean;
  method: PaymentMethod;
  cashText: string;
  selectedOfferId: string | null;
  offerSettled: boolean;
  terminalMemory: TerminalCollectionMemory;
}

/** How a kept bill is put back into the editor. */
export interface HeldBillSetters {
  linesRef: MutableRefObject<CartLine[]>;
  setLines: (lines: CartLine[]) => void;
  restoreBillCustomer: (name: string, phone: string, gstin: string, customerId: string | null) => void;
  setSalesStaff: (staff: BillingStaff | null) => void;
  salesStaffNamed: (name: string, staffId?: string | null) => BillingStaff | null;
  setDiscountMode: (mode: ManualDiscountMode) => void;
  setDiscountText: (text: string) => void;
  setTaxRateText: (text: string) => void;
  setTaxIncluded: (included: boolean) => void;
  setMethod: (method: PaymentMethod) => void;
  setCashText: (text: string) => void;
  restoreTerminal: (memory: TerminalCollectionMemory) => void;
  restoredOffer: MutableRefObject<{ id: string | null; settled: boolean } | null>;
  setEditedBill: (bill: EditedBill | null) => void;
  setGstA4: (meta: GstA4Meta) => void;
}

export interface BillHoldsInput {
  orgId: string | null;
  editId: string | null;
  duplicateId: string | null;
  kind: InvoiceKind;
  view: BillingView;
  readBranch: string | null;
  holdMaxMinutes: number;
  requireNameWhenPhone: boolean;
  bill: HeldBillState;
  set: HeldBillSetters;
  /** Why the bill may not be held now (card-machine money, no single branch), else null. */
  holdRefusal: () => string | null;
  resetBill: () => boolean;
  setMessage: (message: string | null) => void;
  showNotice: (title: string, detail?: string | null) => void;
  focusScan: () => void;
}

export function useBillHolds({ orgId, editId, duplicateId, kind, view, readBranch, holdMaxMinutes, requireNameWhenPhone, bill: state, set, holdRefusal, resetBill, setMessage, showNotice, focusScan }: BillHoldsInput) {
  const { customerName, customerPhone, customerGstin, selectedCustomerId, resolvedName, membershipOnBill, salesStaff, lines, discountMode, discountValue, billRate, taxIncluded, method, cashText, selectedOfferId, offerSettled, terminalMemory } = state;
  const { linesRef, setLines, restoreBillCustomer, setSalesStaff, salesStaffNamed, setDiscountMode, setDiscountText, setTaxRateText, setTaxIncluded, setMethod, setCashText, restoreTerminal, restoredOffer, setEditedBill, setGstA4 } = set;

  // The draft: the bill in progress survives a reload of the tab for 30 minutes.
  const draftFields = useMemo<BillDraftFields>(
    () => ({
      customerName,
      customerPhone,
      customerGstin,
      selectedCustomerId,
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
      terminal: terminalMemory,
    }),
    [customerName, customerPhone, customerGstin, selectedCustomerId, salesStaff, lines, discountMode, discountValue, billRate, method, cashText, selectedOfferId, offerSettled, terminalMemory],
  );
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
      if (isPaymentMethod(draft.paymentMethod)) setMethod(draft.paymentMethod);
      setCashText(draft.cashReceivedRupees > 0 ? String(draft.cashReceivedRupees) : "");
      restoreTerminal(draft.terminal);
      showNotice(BILL_DRAFT_TEXTS.restored);
    },
    [kind, salesStaffNamed, showNotice, restoreBillCustomer, restoreTerminal],
  );
  useBillDraft({ orgId, enabled: !editId, fields: draftFields, onRestore: restoreDraft });

  // A saved bill to copy or to change.
  const applyLoadedBill = useCallback(
    (loaded: LoadedBill, mode: "duplicate" | "edit") => {
      setLines(loaded.lines);
      restoreBillCustomer(loaded.customerName, loaded.customerPhone, loaded.customerGstin, loaded.customerId);
      setSalesStaff(salesStaffNamed(loaded.salesBoyName, loaded.staffId));
      if (isPaymentMethod(loaded.paymentMethod)) setMethod(loaded.paymentMethod);
      setDiscountMode(loaded.discountMode);
      setDiscountText(loaded.discountValue > 0 ? String(loaded.discountValue) : "");
      if (kind === "TAX" && loaded.taxRatePercent !== null) setTaxRateText(String(loaded.taxRatePercent));
      if (mode === "edit") {
        setEditedBill({ billNumber: loaded.billNumber ?? "", gstA4Meta: loaded.gstA4Meta, billIssuedAt: loaded.billIssuedAt });
        setGstA4(loaded.gstA4Meta ?? {});
      }
      const shown = loadedNotice(mode, loaded);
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
    maxMinutes: holdMaxMinutes,
    onReminder: (hold) => showNotice(HELD_BILL_TEXTS.reminderTitle(hold.holdNumber), HELD_BILL_TEXTS.reminderBody),
  });
  // Stand-in for the bill's customer check until the customer section brings its own.
  const validateHoldCustomer = () =>
    validateBillCustomer({
      name: customerName,
      phone: customerPhone,
      gstin: customerGstin,
      view,
      resolvedName: resolvedName,
      membershipOnBill: membershipOnBill,
      requireNameWhenPhone: requireNameWhenPhone,
    });
  const holding = useRef(false);
  const holdBill = async () => {
    if (editId || holding.current) return;
    // Money taken on the machine belongs to a bill being saved, not parked.
    const refusal = holdRefusal();
    if (refusal) {
      setMessage(refusal);
      return;
    }
    const request: HoldRequest = {
      customerName: customerName.trim(),
      customerPhone: customerPhone.trim(),
      customerGstin: customerGstin.trim(),
      salesBoyName: salesStaff?.name ?? "",
      customerId: selectedCustomerId,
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
    focusScan();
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

  return { heldBills, holdBill, resumeHold, cancelHold };
}
