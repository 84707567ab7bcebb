// A customer's benefits on the bill: loyalty points to redeem, the wallet
// payment, the gift card, and membership (what the panel says, the switch it
// offers, the fee line it keeps in the cart, what checkout is told). The
// limits here are the promise that a bill never takes more than the customer
// has or the bill is worth.
import { computeBillPricing, type InvoiceKind, type PricingLine } from "@/lib/billing/bill-pricing";
import type { CartLine } from "@/lib/billing/cart";
import { MEMBERSHIP_LINE_ID } from "@/lib/billing/line-amounts";
import { numberOrNull } from "@/lib/money/loose-numbers";
import { formatInvoiceMoney, paiseToRupees, roundToPaise } from "@/lib/money/money";

export const ENGAGEMENT_PANEL_TEXTS = {
  membershipPlans: "Membership plans",
  membershipOff: "Membership is turned off",
  membershipExpired: "Membership expired",
  expires: (date: string) => `Expires ${date}`,
  lifetimeMember: (number: string, card: string | null) =>
    `Exclusive member #${number}${card ? ` · card ${card}` : ""} — discounts apply on this bill`,
  yearlyMember: (number: string) => `Yearly member #${number}`,
  yearlyMemberDiscount: " — member discount on this bill",
  upgradeToExclusive: "Upgrade to Exclusive",
  enrol: (name: string, fee: string) => `Add ${name} (${fee})`,
  cardNumber: "Membership card number",
  requiredMark: " *",
  loyaltyPoints: (points: number) => `${points} pts`,
  loyaltyUsed: (points: number) => `(−${points} used)`,
  walletUsed: (amount: string) => `(−${amount})`,
  wallet: "Wallet",
  loyalty: "Loyalty",
  giftCards: (count: number) => (count === 1 ? "1 gift card" : `${count} gift cards`),
  useLoyaltyPoints: "Use loyalty points",
  pointsToRedeem: "Points to redeem",
  useAll: "Use all",
  clearRedemption: "Clear redemption",
  payFromWallet: "Pay from wallet",
  walletAmount: "Wallet amount",
  useMax: "Use max",
  clearWalletPayment: "Clear wallet payment",
  redeemGiftCard: "Redeem gift card",
  giftCardCode: "Gift card code",
  lookup: "Lookup",
  atLeastFour: "Enter at least 4 characters",
  giftCardNotFound: "Gift card not found",
  applyGiftCard: "Apply gift card",
  clearGiftCard: "Clear gift card",
  giftCardApplied: (code: string) => `Gift card ${code}`,
  giftCardBalance: (amount: string) => `Balance ${amount}`,
  defaultYearlyName: "Yearly membership",
  defaultLifetimeName: "Exclusive membership",
  upgradeLineName: (name: string) => `${name} — upgrade`,
  engagement: "Customer benefits",
} as const;

const T = ENGAGEMENT_PANEL_TEXTS;
const CARD_NUMBER_MAX = 40;
const GIFT_CARD_MIN_CHARS = 4;

export type MembershipType = "YEARLY" | "LIFETIME";
export type MembershipMode = "off" | "enroll" | "upgrade";

export interface MembershipProgramme {
  enabled: boolean;
  yearlyFeePaise?: number | string | null;
  lifetimeFeePaise?: number | string | null;
  yearlyName?: string | null;
  lifetimeName?: string | null;
  settings?: { physicalCard?: { enabled?: boolean; required?: boolean } | null } | null;
}

export interface EngagementSummary {
  membership: {
    status: string;
    type: MembershipType | null;
    name: string | null;
    discountLabel: string | null;
    membershipNumber: string | null;
    cardNumber: string | null;
    expiresAt: string | null;
    isLifetime: boolean;
  };
  loyalty: { enabled: boolean; balancePoints: number; redeemValueRupees: number };
  wallet: { enabled: boolean; balanceRupees: number };
  giftCards: unknown[];
}

export interface MembershipChoice {
  mode: MembershipMode;
  type: MembershipType;
  cardNumber: string;
}

export const NO_MEMBERSHIP_CHOICE: MembershipChoice = { mode: "off", type: "YEARLY", cardNumber: "" };

function finite(value: unknown): number {
  const number = numberOrNull(value);
  return number !== null && Number.isFinite(number) ? number : 0;
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

/** The engagement answer with every field the panel reads in its place. */
export function toEngagementSummary(value: unknown): EngagementSummary {
  const answer = record(value);
  const membership = record(answer.membership);
  const loyalty = record(answer.loyalty);
  const wallet = record(answer.wallet);
  const type = membership.type === "LIFETIME" || membership.type === "YEARLY" ? membership.type : null;
  return {
    membership: {
      status: textOrNull(membership.status) ?? "NONE",
      type,
      name: textOrNull(membership.name),
      discountLabel: textOrNull(membership.discountLabel),
      membershipNumber: textOrNull(membership.membershipNumber),
      cardNumber: textOrNull(membership.cardNumber),
      expiresAt: textOrNull(membership.expiresAt),
      isLifetime: membership.isLifetime === true || type === "LIFETIME",
    },
    loyalty: {
      enabled: loyalty.enabled === true,
      balancePoints: Math.max(0, Math.floor(finite(loyalty.balancePoints))),
      redeemValueRupees: finite(loyalty.redeemValueRupees),
    },
    wallet: { enabled: wallet.enabled === true, balanceRupees: roundToPaise(Math.max(0, finite(wallet.balanceRupees))) },
    giftCards: Array.isArray(answer.giftCards) ? answer.giftCards : [],
  };
}

// ---------------------------------------------------------------------------
// Loyalty, wallet, gift card

/** Whole points only, never below 0 nor above the balance. */
export function loyaltyPointsToRedeem(entered: number | string, balancePoints: number): number {
  const whole = Math.max(0, Math.floor(finite(entered)));
  return Math.min(Math.max(0, Math.floor(finite(balancePoints))), whole);
}

/** The wallet pays at most its balance and at most the bill, to the paisa, and never less than 0. */
export function walletPaymentRupees(entered: number | string, balanceRupees: number, billTotalRupees: number): number {
  const amount = Math.min(finite(entered), finite(balanceRupees), finite(billTotalRupees));
  return Math.max(0, roundToPaise(amount));
}

/** "Use max": what the wallet can cover of this bill. */
export function maxWalletPaymentRupees(balanceRupees: number, billTotalRupees: number): number {
  return Math.max(0, roundToPaise(Math.min(finite(balanceRupees), finite(billTotalRupees))));
}

export function giftCardCodeInput(text: string): string {
  return text.toUpperCase();
}

/** Why a code cannot be looked up yet, or null. */
export function giftCardLookupRefusal(code: string): string | null {
  return code.trim().length < GIFT_CARD_MIN_CHARS ? T.atLeastFour : null;
}

// ---------------------------------------------------------------------------
// Membership

/** Trimmed, white space removed, upper case, at most 40 characters. */
export function normalizeMembershipCardNumber(text: string): string {
  return text.trim().replace(/\s+/g, "").toUpperCase().slice(0, CARD_NUMBER_MAX);
}

function feeRupees(paise: number | string | null | undefined): number | null {
  if (paise === null || paise === undefined || paise === "") return null;
  const rupees = paiseToRupees(paise);
  return Number.isFinite(rupees) && rupees >= 0 ? rupees : null;
}

/** A tier is offered when the programme names a fee for it. */
export function tierFeeRupees(programme: MembershipProgramme, type: MembershipType): number | null {
  return feeRupees(type === "YEARLY" ? programme.yearlyFeePaise : programme.lifetimeFeePaise);
}

export function physicalCardRule(programme: MembershipProgramme | null | undefined): { asked: boolean; required: boolean } {
  const card = programme?.settings?.physicalCard;
  const asked = card?.enabled === true;
  return { asked, required: asked && card?.required === true };
}

function tierName(programme: MembershipProgramme, type: MembershipType): string {
  return type === "YEARLY"
    ? programme.yearlyName?.trim() || T.defaultYearlyName
    : programme.lifetimeName?.trim() || T.defaultLifetimeName;
}

const ACTIVE_STATUSES: ReadonlySet<string> = new Set(["ACTIVE", "EXPIRING_SOON"]);

export type MembershipPanelView =
  | { kind: "no-programme" }
  | { kind: "off" }
  | { kind: "lifetime-member"; text: string }
  | { kind: "yearly-member"; text: string; upgrade: { feeRupees: number } | null; cardField: boolean }
  | { kind: "enrol"; type: MembershipType; label: string; feeRupees: number; cardField: boolean }
  | { kind: "none" };

/**
 * What the membership panel shows for this customer. A non-member sees the
 * enrolment switch only once the customer qualifies, for the yearly tier when
 * it is offered, else the lifetime one.
 */
export function membershipPanelView(input: {
  programme: MembershipProgramme | null;
  engagement: EngagementSummary | null;
  qualifies: boolean;
  formatMoney?: (rupees: number) => string;
}): MembershipPanelView {
  const { programme, engagement } = input;
  if (!programme) return { kind: "no-programme" };
  if (!programme.enabled) return { kind: "off" };
  const money = input.formatMoney ?? ((rupees: number) => formatInvoiceMoney(rupees, {}));
  const card = physicalCardRule(programme);
  const member = engagement?.membership;
  if (member && isActiveMember(member)) {
    const number = member.membershipNumber ?? "";
    if (member.isLifetime) return { kind: "lifetime-member", text: T.lifetimeMember(number, member.cardNumber) };
    const yearly = tierFeeRupees(programme, "YEARLY") ?? 0;
    const lifetime = tierFeeRupees(programme, "LIFETIME");
    if (lifetime === null) return { kind: "yearly-member", text: `${T.yearlyMember(number)}${T.yearlyMemberDiscount}`, upgrade: null, cardField: false };
    return {
      kind: "yearly-member",
      text: T.yearlyMember(number),
      upgrade: { feeRupees: roundToPaise(Math.max(0, lifetime - yearly)) },
      cardField: card.asked && !member.cardNumber,
    };
  }
  if (!input.qualifies) return { kind: "none" };
  const type: MembershipType | null =
    tierFeeRupees(programme, "YEARLY") !== null ? "YEARLY" : tierFeeRupees(programme, "LIFETIME") !== null ? "LIFETIME" : null;
  if (!type) return { kind: "none" };
  const fee = tierFeeRupees(programme, type) ?? 0;
  return { kind: "enrol", type, label: T.enrol(tierName(programme, type), money(fee)), feeRupees: fee, cardField: card.asked };
}

function isActiveMember(member: EngagementSummary["membership"] | null | undefined): boolean {
  return Boolean(member && ACTIVE_STATUSES.has(member.status));
}

/**
 * The membership fee line the cart should hold for this choice, or null when
 * it should hold none. A choice that does not fit the customer's standing (an
 * enrolment for someone already a member, an upgrade for someone who is not a
 * yearly member) charges nothing.
 */
export function membershipCartLine(input: {
  programme: MembershipProgramme | null;
  choice: MembershipChoice;
  qualifies: boolean;
  member: EngagementSummary["membership"] | null;
}): CartLine | null {
  const { programme, choice, member } = input;
  if (!programme?.enabled || choice.mode === "off" || !input.qualifies) return null;
  if (choice.mode === "enroll" && isActiveMember(member)) return null;
  if (choice.mode === "upgrade" && !(isActiveMember(member) && !member?.isLifetime)) return null;
  const base = { id: MEMBERSHIP_LINE_ID, qty: 1, itemKind: "SERVICE" as const, skipBillDiscounts: true };
  if (choice.mode === "upgrade") {
    const fee = Math.max(0, (tierFeeRupees(programme, "LIFETIME") ?? 0) - (tierFeeRupees(programme, "YEARLY") ?? 0));
    return { ...base, name: T.upgradeLineName(tierName(programme, "LIFETIME")), priceRupees: roundToPaise(fee) };
  }
  const fee = tierFeeRupees(programme, choice.type);
  if (fee === null) return null;
  return { ...base, name: tierName(programme, choice.type), priceRupees: fee };
}

/**
 * The cart with the membership line kept, replaced or removed. The same array
 * comes back when nothing changes, so a state update with it is a no-op.
 */
export function withMembershipLine(lines: readonly CartLine[], line: CartLine | null): readonly CartLine[] {
  const index = lines.findIndex((candidate) => candidate.id === MEMBERSHIP_LINE_ID);
  const current = index === -1 ? null : lines[index];
  if (!line) return current ? lines.filter((candidate) => candidate.id !== MEMBERSHIP_LINE_ID) : lines;
  if (current && current.name === line.name && current.priceRupees === line.priceRupees && current.qty === line.qty) return lines;
  if (current) return lines.map((candidate) => (candidate.id === MEMBERSHIP_LINE_ID ? line : candidate));
  // After the sale lines, before any returned items.
  const firstReturned = lines.findIndex((candidate) => candidate.lineRole === "EXCHANGE_IN");
  if (firstReturned === -1) return [...lines, line];
  return [...lines.slice(0, firstReturned), line, ...lines.slice(firstReturned)];
}

export interface MembershipCheckout {
  action: "enroll" | "upgrade";
  type?: MembershipType;
  feeRupees: number;
  cardNumber?: string;
}

/** What checkout sends about membership, or null when none is bought on this bill. */
export function membershipCheckoutOf(line: CartLine | null, choice: MembershipChoice): MembershipCheckout | null {
  if (!line || choice.mode === "off") return null;
  const cardNumber = normalizeMembershipCardNumber(choice.cardNumber);
  return {
    action: choice.mode === "upgrade" ? "upgrade" : "enroll",
    ...(choice.mode === "enroll" ? { type: choice.type } : {}),
    feeRupees: line.priceRupees,
    ...(cardNumber ? { cardNumber } : {}),
  };
}

export interface MembershipPreviewItem {
  qty: number;
  priceRupees: number;
  lineTotalRupees: number;
  inventoryItemId?: string;
  productId?: string;
}

/**
 * The preview's items: each product line with its total after catalogue and
 * offer discounts (the membership discount comes after both).
 */
export function membershipPreviewItems(input: {
  saleLines: readonly CartLine[];
  pricingLines: readonly PricingLine[];
  offerDiscountRupees: number;
  offerLineDiscountRupees: readonly number[] | null;
  invoiceKind: InvoiceKind;
}): MembershipPreviewItem[] {
  const priced = computeBillPricing({
    lines: input.pricingLines,
    offerDiscountRupees: input.offerDiscountRupees,
    offerLineDiscountRupees: input.offerLineDiscountRupees,
    manualDiscountMode: "rupees",
    taxIncluded: false,
    invoiceKind: input.invoiceKind,
  });
  const items: MembershipPreviewItem[] = [];
  input.saleLines.forEach((line, index) => {
    if (line.id === MEMBERSHIP_LINE_ID) return;
    const result = priced.lines[index];
    const total = result ? roundToPaise(result.afterCatalogLineRupees - result.offerLineDiscountRupees) : roundToPaise(line.qty * line.priceRupees);
    items.push({
      qty: line.qty,
      priceRupees: line.priceRupees,
      lineTotalRupees: Math.max(0, total),
      ...(line.inventoryItemId ? { inventoryItemId: line.inventoryItemId } : {}),
      ...(line.productId ? { productId: line.productId } : {}),
    });
  });
  return items;
}

export interface BillBenefitFields {
  loyaltyRedeemPoints?: number;
  walletPaymentRupees?: number;
  giftCardCode?: string;
  membershipCheckout?: MembershipCheckout;
}

/** The benefits as the quote and the sale carry them: each only when above 0 or not blank. */
export function billBenefitFields(input: {
  loyaltyRedeemPoints: number;
  walletPaymentRupees: number;
  giftCardCode: string;
  membershipCheckout: MembershipCheckout | null;
}): BillBenefitFields {
  const fields: BillBenefitFields = {};
  if (input.loyaltyRedeemPoints > 0) fields.loyaltyRedeemPoints = input.loyaltyRedeemPoints;
  if (input.walletPaymentRupees > 0) fields.walletPaymentRupees = input.walletPaymentRupees;
  const code = input.giftCardCode.trim();
  if (code !== "") fields.giftCardCode = code;
  if (input.membershipCheckout) fields.membershipCheckout = input.membershipCheckout;
  return fields;
}
