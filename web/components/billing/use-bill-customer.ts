"use client";
// The customer and the benefits of the bill in the editor: the typed fields,
// the saved customer linked to the bill, the lookup by mobile, the engagement
// and membership reads, and the cashier's choice of points, wallet, gift card
// and membership. The editor prices with what this hands back; holds, drafts
// and checkout read the customer fields and call `reset()`.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { isModuleEnabled } from "@/lib/access/module-catalog";
import {
  type BillCustomerRecord,
  customerQualifiesForMembership,
  customerSuggestionQuery,
  isRealCustomerName,
  resolvedBillCustomerName,
} from "@/lib/billing/customer-rules";
import {
  type EngagementSummary,
  type MembershipCheckout,
  type MembershipChoice,
  type MembershipPreviewItem,
  type MembershipProgramme,
  type BillBenefitFields,
  NO_MEMBERSHIP_CHOICE,
  billBenefitFields,
  loyaltyPointsToRedeem,
  membershipCartLine,
  membershipCheckoutOf,
  walletPaymentRupees,
} from "@/lib/billing/engagement-rules";
import type { CartLine } from "@/lib/billing/cart";
import { indianLocalMobileDigits } from "@/lib/vocabulary/validation";

import { type MembershipPreviewAnswer, clearCustomerCaches, customerReads } from "./customer-reads";

/** How long after the last key a complete mobile number is looked up. */
export const CUSTOMER_LOOKUP_DELAY_MS = 350;

const ENGAGEMENT_MODULES = ["shop_membership", "shop_loyalty", "shop_wallet", "shop_gift_cards"] as const;

export interface BillBenefits {
  loyaltyText: string;
  walletText: string;
  giftCardCode: string;
  membership: MembershipChoice;
}

const NO_BENEFITS: BillBenefits = { loyaltyText: "", walletText: "", giftCardCode: "", membership: NO_MEMBERSHIP_CHOICE };

export interface BillCustomer {
  customerName: string;
  customerPhone: string;
  customerGstin: string;
  customerAddress: string;
  /** The saved customer linked to the bill, or null for a walk-in or a new customer. */
  selectedCustomer: BillCustomerRecord | null;
  selectedCustomerId: string | null;
  /** Typing: the name and GSTIN as typed; the phone unlinks a linked customer. */
  setCustomerName: (text: string) => void;
  setCustomerPhone: (text: string) => void;
  setCustomerGstin: (text: string) => void;
  setCustomerAddress: (text: string) => void;
  linkCustomer: (customer: BillCustomerRecord) => void;
  unlinkCustomer: () => void;
  /** Puts the customer fields back as they were saved (a held bill, a draft): no lookup side effects beyond the usual. */
  restoreCustomer: (fields: { name?: string; phone?: string; gstin?: string; address?: string; customer?: BillCustomerRecord | null }) => void;
  /** Back to an empty customer with no benefits; cached lookups of the organisation are dropped. */
  reset: () => void;

  nameInputRef: React.RefObject<HTMLInputElement | null>;
  suggestionsOpen: boolean;
  setSuggestionsOpen: (open: boolean) => void;
  suggestions: BillCustomerRecord[];

  engagementShown: boolean;
  engagement: EngagementSummary | null;
  programme: MembershipProgramme | null;
  programmeFailed: boolean;
  membershipLoading: boolean;
  membershipModuleOn: boolean;
  giftCardsModuleOn: boolean;
  qualifiesForMembership: boolean;

  benefits: BillBenefits;
  setLoyaltyText: (text: string) => void;
  setWalletText: (text: string) => void;
  setGiftCardCode: (code: string) => void;
  setMembership: (choice: MembershipChoice) => void;

  /** Whole points to redeem, within the balance. */
  loyaltyRedeemPoints: number;
  /** The wallet payment for a bill of this total. */
  walletPaymentFor: (billTotalRupees: number) => number;
  /** The membership fee line the cart should hold, or null. */
  membershipLine: CartLine | null;
  membershipOnBill: boolean;
  membershipCheckout: MembershipCheckout | null;
  /** What the quote and the sale carry of the benefits, for a bill of this total. */
  benefitFieldsFor: (billTotalRupees: number) => BillBenefitFields;
  resolvedName: string | null;
  /**
   * Whether the mobile on the bill is still being looked up ("resolving": the
   * pause after the last key, the lookup in flight, or its customer not yet
   * linked), could not be looked up ("failed"), or is settled ("idle"). A bill
   * saved meanwhile would go out without the customer the page is about to link.
   */
  lookupState: CustomerLookupState;
  /** Looks the mobile up at once (no pause after the last key). */
  lookUpNow: () => void;
}

export type CustomerLookupState = "idle" | "resolving" | "failed";

export function useBillCustomer({
  orgId,
  enabledModules,
}: {
  orgId: string | null;
  enabledModules: Readonly<Record<string, unknown>> | null | undefined;
}): BillCustomer {
  const queryClient = useQueryClient();
  const [customerName, setName] = useState("");
  const [customerPhone, setPhone] = useState("");
  const [customerGstin, setCustomerGstin] = useState("");
  const [customerAddress, setCustomerAddress] = useState("");
  const [selectedCustomer, setSelected] = useState<BillCustomerRecord | null>(null);
  const [benefits, setBenefits] = useState<BillBenefits>(NO_BENEFITS);
  const [suggestionsOpen, setSuggestionsOpen] = useState(false);
  const [lookupMobile, setLookupMobile] = useState<string | null>(null);
  const nameInputRef = useRef<HTMLInputElement | null>(null);
  // The mobile for which the name field was focused; once per number.
  const focusedFor = useRef<string | null>(null);
  // A restored bill keeps the customer it was saved with, and an unlinked customer stays unlinked:
  // this number is not looked up again until another one is typed.
  const restoredMobile = useRef<string | null>(null);
  const live = useRef({ name: customerName, phone: customerPhone, selected: selectedCustomer, orgId });
  live.current = { name: customerName, phone: customerPhone, selected: selectedCustomer, orgId };

  const selectedCustomerId = selectedCustomer?.id ?? null;
  const modulesOn = (key: string) => isModuleEnabled(enabledModules, key);
  const engagementModuleOn = ENGAGEMENT_MODULES.some(modulesOn);
  const membershipModuleOn = modulesOn("shop_membership");
  const giftCardsModuleOn = modulesOn("shop_gift_cards");

  // Another customer, other benefits: nothing chosen for the last one carries over.
  useEffect(() => setBenefits(NO_BENEFITS), [selectedCustomerId]);

  const letGoOfCustomer = useCallback(() => {
    setSelected(null);
    setName("");
    setCustomerGstin("");
    setCustomerAddress("");
  }, []);

  // The cashier let the customer go: the mobile still on the bill must not link them again.
  const unlinkCustomer = useCallback(() => {
    restoredMobile.current = indianLocalMobileDigits(live.current.phone) || null;
    letGoOfCustomer();
  }, [letGoOfCustomer]);

  const linkCustomer = useCallback((customer: BillCustomerRecord) => {
    setSelected(customer);
    setName(customer.name);
    setCustomerGstin(customer.gstin ?? "");
    setCustomerAddress(customer.lastBillingAddress ?? "");
    if (!indianLocalMobileDigits(live.current.phone) && customer.phone) setPhone(customer.phone);
    setSuggestionsOpen(false);
  }, []);

  const setCustomerName = useCallback((text: string) => setName(text), []);

  const setCustomerPhone = useCallback(
    (text: string) => {
      // A different number is a different customer: the linked one lets go of the bill.
      if (live.current.selected) letGoOfCustomer();
      setPhone(text);
    },
    [letGoOfCustomer],
  );

  const restoreCustomer = useCallback<BillCustomer["restoreCustomer"]>((fields) => {
    restoredMobile.current = indianLocalMobileDigits(fields.phone ?? fields.customer?.phone ?? "") || null;
    setSelected(fields.customer ?? null);
    setName(fields.name ?? fields.customer?.name ?? "");
    setPhone(fields.phone ?? fields.customer?.phone ?? "");
    setCustomerGstin(fields.gstin ?? fields.customer?.gstin ?? "");
    setCustomerAddress(fields.address ?? "");
    setSuggestionsOpen(false);
  }, []);

  const reset = useCallback(() => {
    setSelected(null);
    setName("");
    setPhone("");
    setCustomerGstin("");
    setCustomerAddress("");
    setBenefits(NO_BENEFITS);
    setSuggestionsOpen(false);
    setLookupMobile(null);
    focusedFor.current = null;
    restoredMobile.current = null;
    // Read through the ref so that the editor's reset keeps one identity while the session settles.
    const currentOrg = live.current.orgId;
    if (currentOrg) clearCustomerCaches(queryClient, currentOrg);
  }, [queryClient]);

  // The lookup by mobile: a complete number, 350 ms after the last key, while no customer is linked.
  const mobile = indianLocalMobileDigits(customerPhone);
  useEffect(() => {
    setLookupMobile(null);
    if (mobile !== restoredMobile.current) restoredMobile.current = null;
    if (selectedCustomerId || mobile === "" || restoredMobile.current) return;
    const timer = setTimeout(() => setLookupMobile(mobile), CUSTOMER_LOOKUP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [mobile, selectedCustomerId]);
  const lookup = useQuery({ ...customerReads.lookup(orgId ?? "", lookupMobile ?? ""), enabled: Boolean(orgId && lookupMobile) });
  let lookupState: CustomerLookupState = "idle";
  if (orgId && mobile !== "" && !selectedCustomerId && restoredMobile.current !== mobile) {
    // An answer naming a customer is linked on the next render: until then the
    // bill is still resolving. A lookup held back while the window is offline
    // (paused) will not answer: like a failed one, it holds nothing up.
    const paused = lookup.fetchStatus === "paused";
    if (lookupMobile !== mobile || lookup.isFetching || (lookup.isPending && !paused) || (lookup.isSuccess && lookup.data)) lookupState = "resolving";
    else if (lookup.isError || paused) lookupState = "failed";
  }
  const lookupNow = useRef(lookupMobile);
  lookupNow.current = lookupMobile;
  const lookUpNow = useCallback(() => {
    const wanted = indianLocalMobileDigits(live.current.phone);
    if (wanted === "" || live.current.selected) return;
    if (lookupNow.current !== wanted) setLookupMobile(wanted);
  }, []);
  useEffect(() => {
    if (!lookupMobile || !lookup.isSuccess) return;
    const now = live.current;
    // An answer for a number no longer on the bill, or after a customer was chosen, changes nothing.
    if (now.selected || indianLocalMobileDigits(now.phone) !== lookupMobile) return;
    if (lookup.data) {
      linkCustomer(lookup.data);
      return;
    }
    if (!isRealCustomerName(now.name) && focusedFor.current !== lookupMobile) {
      focusedFor.current = lookupMobile;
      nameInputRef.current?.focus();
    }
  }, [lookupMobile, lookup.isSuccess, lookup.data, linkCustomer]);

  // Suggestions while the list is open and something is typed.
  const suggestionQuery = customerSuggestionQuery([customerName, customerPhone]);
  const suggestionsRead = useQuery({
    ...customerReads.suggestions(orgId ?? "", suggestionQuery),
    enabled: Boolean(orgId) && suggestionsOpen && suggestionQuery !== "" && !selectedCustomerId,
  });

  const engagementShown = Boolean(selectedCustomerId) && engagementModuleOn;
  const engagementRead = useQuery({
    ...customerReads.engagement(orgId ?? "", selectedCustomerId ?? ""),
    enabled: Boolean(orgId) && engagementShown,
  });
  const programmeRead = useQuery({ ...customerReads.membershipProgram(orgId ?? ""), enabled: Boolean(orgId) && membershipModuleOn });
  const engagement = engagementShown ? (engagementRead.data ?? null) : null;
  const programme = membershipModuleOn ? (programmeRead.data ?? null) : null;

  const resolvedName = resolvedBillCustomerName(selectedCustomer?.name, customerName);
  const qualifiesForMembership = customerQualifiesForMembership({ selectedCustomerId, phone: customerPhone, name: resolvedName });
  const membershipLine = useMemo(
    () =>
      membershipModuleOn
        ? membershipCartLine({ programme, choice: benefits.membership, qualifies: qualifiesForMembership, member: engagement?.membership ?? null })
        : null,
    [membershipModuleOn, programme, benefits.membership, qualifiesForMembership, engagement],
  );
  const membershipCheckout = useMemo(() => membershipCheckoutOf(membershipLine, benefits.membership), [membershipLine, benefits.membership]);
  const loyaltyBalance = engagement?.loyalty.enabled ? engagement.loyalty.balancePoints : 0;
  const walletBalance = engagement?.wallet.enabled ? engagement.wallet.balanceRupees : 0;
  const walletText = benefits.walletText;
  const loyaltyRedeemPoints = loyaltyPointsToRedeem(benefits.loyaltyText, loyaltyBalance);
  const walletPaymentFor = useCallback(
    (billTotalRupees: number) => walletPaymentRupees(walletText, walletBalance, billTotalRupees),
    [walletText, walletBalance],
  );
  const giftCardCode = benefits.giftCardCode;
  const benefitFieldsFor = useCallback(
    (billTotalRupees: number) =>
      billBenefitFields({ loyaltyRedeemPoints, walletPaymentRupees: walletPaymentFor(billTotalRupees), giftCardCode, membershipCheckout }),
    [loyaltyRedeemPoints, walletPaymentFor, giftCardCode, membershipCheckout],
  );

  return {
    customerName,
    customerPhone,
    customerGstin,
    customerAddress,
    selectedCustomer,
    selectedCustomerId,
    setCustomerName,
    setCustomerPhone,
    setCustomerGstin,
    setCustomerAddress,
    linkCustomer,
    unlinkCustomer,
    restoreCustomer,
    reset,
    nameInputRef,
    suggestionsOpen,
    setSuggestionsOpen,
    suggestions: suggestionsOpen && !selectedCustomerId ? (suggestionsRead.data ?? []) : [],
    engagementShown,
    engagement,
    programme,
    programmeFailed: programmeRead.isError,
    // A linked customer's standing is not known until the engagement answers: no switch before then.
    membershipLoading: membershipModuleOn && (programmeRead.isPending || (engagementShown && engagementRead.isPending)),
    membershipModuleOn,
    giftCardsModuleOn,
    qualifiesForMembership,
    benefits,
    setLoyaltyText: useCallback((text: string) => setBenefits((current) => ({ ...current, loyaltyText: text })), []),
    setWalletText: useCallback((text: string) => setBenefits((current) => ({ ...current, walletText: text })), []),
    setGiftCardCode: useCallback((code: string) => setBenefits((current) => ({ ...current, giftCardCode: code })), []),
    setMembership: useCallback((choice: MembershipChoice) => setBenefits((current) => ({ ...current, membership: choice })), []),
    loyaltyRedeemPoints,
    walletPaymentFor,
    benefitFieldsFor,
    membershipLine,
    membershipOnBill: Boolean(programme?.enabled) && benefits.membership.mode !== "off",
    membershipCheckout,
    resolvedName,
    lookupState,
    lookUpNow,
  };
}

/**
 * The membership discount of the bill for the linked customer, once the
 * offers have answered (the discount applies to what the offer leaves).
 */
export function useMembershipPreview({
  orgId,
  customer,
  items,
  offersAnswered,
}: {
  orgId: string | null;
  customer: BillCustomer;
  items: readonly MembershipPreviewItem[];
  offersAnswered: boolean;
}): MembershipPreviewAnswer | null {
  const customerId = customer.selectedCustomerId;
  const enabled = Boolean(orgId && customerId) && customer.membershipModuleOn && items.length > 0 && offersAnswered;
  const read = useQuery({ ...customerReads.membershipPreview(orgId ?? "", customerId ?? "", items), enabled });
  return enabled ? (read.data ?? null) : null;
}
