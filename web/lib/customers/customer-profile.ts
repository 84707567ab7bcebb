// The customer profile: the edit form's body, and how each engagement card
// reads (membership with enrol and renew, loyalty with its ledger, wallet
// with top-up, gift cards), including the fee a membership sale sends.
import { formatPaise } from "@/lib/money/money";
import { normalizeGstin, phoneInputDigits } from "@/lib/vocabulary/validation";
import { zonedDateText, zonedDateTimeText } from "@/lib/vocabulary/zoned-dates";

export const CUSTOMER_PROFILE_TEXTS = {
  subtitle: "Customer profile & engagement",
  gstin: (gstin: string) => `GSTIN: ${gstin}`,
  editCustomer: "Edit customer",
  delete: "Delete",
  viewBills: "View bills",
  name: "Name",
  phone: "Phone (optional)",
  phonePlaceholder: "10-digit mobile",
  gstinLabel: "GSTIN (optional)",
  save: "Save",
  saving: "Saving...",
  cancel: "Cancel",
  deleteTitle: "Delete customer?",
  deleteBody: "Only customers with no invoices, udhaar, membership, wallet, or loyalty balance can be removed. This cannot be undone.",
  deleteConfirm: "Delete customer",
  deleting: "Deleting…",
  noPermission: (label: string) => `You don't have permission to view ${label}.`,
  noMembership: "No membership on file.",
  enroll: "Enroll",
  renew: "Renew",
  card: (number: string) => `Card ${number}`,
  lifetime: "Lifetime membership",
  expires: (date: string) => `Expires ${date}`,
  sellTitle: "Sell membership (with bill)",
  renewTitle: "Renew membership (with bill)",
  type: "Type",
  fee: "Fee (₹, optional)",
  feeHint: "Leave blank for program default",
  createBill: "Create bill & enroll",
  renewBill: "Create bill & renew",
  working: "Creating bill...",
  balance: "Balance",
  points: (points: string) => `${points} pts`,
  approx: (amount: string) => `≈ ${amount}`,
  lifetimeEarned: "Lifetime earned",
  lifetimeRedeemed: "Lifetime redeemed",
  recentActivity: "Recent activity",
  noLedger: "No loyalty transactions yet.",
  balanceAfter: (balance: number) => `Bal ${balance}`,
  loyaltyOff: "Loyalty program is not active for this organization.",
  walletOff: "Store wallet is not active for this organization.",
  topUp: "Top up",
  topUpTitle: "Top up wallet",
  amount: "Amount (₹)",
  amountPlaceholder: "500",
  addToWallet: "Add to wallet",
  noGiftCards: "No gift cards linked to this customer.",
  giftCardCode: (last4: string) => `•••• ${last4}`,
  loadingCustomer: "Loading customer...",
  loadingMembership: "Loading membership...",
  loadingLoyalty: "Loading loyalty...",
  loadingLedger: "Loading ledger...",
  loadingWallet: "Loading wallet...",
  loadingGiftCards: "Loading gift cards...",
  failedCustomer: "Failed to load customer",
  saveFailed: "Could not save the customer",
  deleteFailed: "Could not delete the customer",
  sellFailed: "Could not sell the membership",
  topUpFailed: "Could not top up the wallet",
  toppedUp: (amount: string) => `Wallet topped up by ${amount}`,
} as const;

export const NAME_MAX_LENGTH = 100;
export const GSTIN_MAX_LENGTH = 15;

export function customerPath(id: string): string {
  return `/api/v1/shop/customers/${encodeURIComponent(id)}`;
}
export function customerEngagementPath(id: string): string {
  return `${customerPath(id)}/engagement`;
}
export function loyaltyLedgerPath(id: string): string {
  return `/api/v1/shop/engagement/loyalty/customers/${encodeURIComponent(id)}/ledger?limit=10`;
}
export const MEMBERSHIP_PROGRAM_PATH = "/api/v1/shop/engagement/membership/program";
export const MEMBERSHIP_SELL_PATH = "/api/v1/shop/engagement/membership/sell";
export const WALLET_TOP_UP_PATH = "/api/v1/shop/engagement/wallet/top-up";

// ---------------------------------------------------------------------------
// Editing

export interface CustomerForm {
  name: string;
  phone: string;
  gstin: string;
}

export function editInput(field: keyof CustomerForm, text: string): string {
  if (field === "phone") return phoneInputDigits(text);
  if (field === "gstin") return normalizeGstin(text).slice(0, GSTIN_MAX_LENGTH);
  return text.slice(0, NAME_MAX_LENGTH);
}

export function canSaveCustomer(form: CustomerForm): boolean {
  return form.name.trim() !== "";
}

/** Trimmed name; phone and GSTIN, or null when blank. */
export function customerEditBody(form: CustomerForm): { name: string; phone: string | null; gstin: string | null } {
  const phone = phoneInputDigits(form.phone);
  const gstin = normalizeGstin(form.gstin);
  return { name: form.name.trim(), phone: phone || null, gstin: gstin || null };
}

// ---------------------------------------------------------------------------
// Membership

export type MembershipStatus = "ACTIVE" | "EXPIRING_SOON" | "EXPIRED" | "CANCELLED" | "SUSPENDED" | "NONE";
export type BadgeTone = "default" | "secondary" | "destructive" | "outline";

export interface EngagementMembership {
  membershipId?: string | null;
  membershipNumber?: string | null;
  cardNumber?: string | null;
  name?: string | null;
  discountLabel?: string | null;
  status?: string | null;
  isLifetime?: boolean | null;
  expiresAt?: string | null;
  type?: string | null;
}

export interface CustomerEngagement {
  membership?: EngagementMembership | null;
  loyalty?: {
    enabled?: boolean;
    balancePoints?: number;
    redeemValueRupees?: number;
    lifetimeEarned?: number;
    lifetimeRedeemed?: number;
  } | null;
  wallet?: { enabled?: boolean; isActive?: boolean; balancePaise?: string | number | null } | null;
  giftCards?: GiftCardRow[] | null;
}

export interface GiftCardRow {
  id: string;
  codeLast4: string;
  expiresAt?: string | null;
  status: string;
  balancePaise?: string | number | null;
}

const STATUS_TONES: Readonly<Record<string, BadgeTone>> = {
  ACTIVE: "default",
  EXPIRING_SOON: "secondary",
  EXPIRED: "destructive",
  SUSPENDED: "destructive",
  CANCELLED: "destructive",
};

/** A status or ledger type with "_" shown as spaces. */
export function spacedStatus(status: string): string {
  return status.replace(/_/g, " ");
}

/** A day as every back-office page says it, on the organisation's (default) calendar. */
function dateText(iso: string | null | undefined): string {
  return iso ? zonedDateText(iso) : "";
}

export type MembershipCard =
  | { kind: "none"; canEnroll: boolean }
  | {
      kind: "member";
      status: string;
      tone: BadgeTone;
      number: string | null;
      card: string | null;
      plan: string | null;
      discount: string | null;
      term: string;
      canRenew: boolean;
    };

export function membershipCard(
  membership: EngagementMembership | null | undefined,
  rights: { canCreate: boolean; canRenew: boolean },
): MembershipCard {
  const status = (membership?.status ?? "NONE") || "NONE";
  if (!membership || status === "NONE") return { kind: "none", canEnroll: rights.canCreate };
  const lifetime = membership.isLifetime === true;
  const number = (membership.membershipNumber ?? "").trim();
  const card = (membership.cardNumber ?? "").trim();
  return {
    kind: "member",
    status: spacedStatus(status),
    tone: STATUS_TONES[status] ?? "outline",
    number: number ? `#${number}` : null,
    card: card ? CUSTOMER_PROFILE_TEXTS.card(card) : null,
    plan: membership.name ?? null,
    discount: membership.discountLabel ?? null,
    term: lifetime ? CUSTOMER_PROFILE_TEXTS.lifetime : CUSTOMER_PROFILE_TEXTS.expires(dateText(membership.expiresAt)),
    canRenew:
      rights.canRenew && Boolean(membership.membershipId) && !lifetime && (status === "ACTIVE" || status === "EXPIRING_SOON"),
  };
}

export interface MembershipProgram {
  enabled?: boolean;
  enrollFeeRupees?: number | null;
  lifetimeFeeRupees?: number | null;
  renewFeeRupees?: number | null;
}

export type MembershipType = "YEARLY" | "LIFETIME";

export const MEMBERSHIP_TYPE_OPTIONS: readonly { value: MembershipType; label: string }[] = [
  { value: "YEARLY", label: "Yearly" },
  { value: "LIFETIME", label: "Exclusive" },
];

/** The programme's fee for the sale: renewal fee, else the lifetime or enrolment fee; null when it names none. */
export function programFeeRupees(program: MembershipProgram | null | undefined, action: "enroll" | "renew", type: MembershipType): number | null {
  if (!program) return null;
  const fee =
    action === "renew"
      ? program.renewFeeRupees ?? program.enrollFeeRupees
      : type === "LIFETIME"
        ? program.lifetimeFeeRupees ?? program.enrollFeeRupees
        : program.enrollFeeRupees;
  return typeof fee === "number" && Number.isFinite(fee) && fee >= 0 ? fee : null;
}

/**
 * The fee to send. A typed amount is sent as it is (a typed 0 sells free);
 * a blank field takes the programme's fee, so a membership is never sold
 * free by accident. Null when the typed text is not an amount.
 */
export function membershipFeeToSend(
  typed: string,
  program: MembershipProgram | null | undefined,
  action: "enroll" | "renew",
  type: MembershipType,
): number | null | "invalid" {
  const text = typed.trim();
  if (text === "") return programFeeRupees(program, action, type);
  const fee = Number(text);
  return Number.isFinite(fee) && fee >= 0 ? Math.round(fee * 100) / 100 : "invalid";
}

export interface MembershipSellBody {
  customerId: string;
  type: MembershipType;
  action: "enroll" | "renew";
  membershipId?: string;
  feeRupees?: number;
  extendDays?: number;
  paymentMethod: "CASH";
}

/** Enrol or renew body; a fee the programme does not name is left out for the server to fill. */
export function membershipSellBody(
  customerId: string,
  action: "enroll" | "renew",
  type: MembershipType,
  fee: number | null,
  membershipId?: string | null,
): MembershipSellBody {
  const body: MembershipSellBody =
    action === "renew"
      ? { customerId, type: "YEARLY", action, membershipId: membershipId ?? undefined, extendDays: 365, paymentMethod: "CASH" }
      : { customerId, type, action, paymentMethod: "CASH" };
  if (fee !== null) body.feeRupees = fee;
  return body;
}

// ---------------------------------------------------------------------------
// Loyalty, wallet, gift cards

export interface LoyaltyLedgerEntry {
  id: string;
  type: string;
  createdAt: string;
  description?: string | null;
  points: number;
  balanceAfter: number;
}

/** "EARN_BONUS" -> "Earn Bonus". */
export function ledgerTypeLabel(type: string): string {
  return spacedStatus(type)
    .toLowerCase()
    .replace(/\b\w/g, (letter) => letter.toUpperCase());
}

export function ledgerLine(entry: LoyaltyLedgerEntry): { title: string; when: string; points: string; tone: "positive" | "negative" | "zero"; balance: string } {
  const at = zonedDateTimeText(entry.createdAt);
  const description = (entry.description ?? "").trim();
  return {
    title: ledgerTypeLabel(entry.type),
    when: description ? `${at} · ${description}` : at,
    points: entry.points >= 0 ? `+${entry.points}` : String(entry.points),
    tone: entry.points > 0 ? "positive" : entry.points < 0 ? "negative" : "zero",
    balance: CUSTOMER_PROFILE_TEXTS.balanceAfter(entry.balanceAfter),
  };
}

export function loyaltyBalance(loyalty: CustomerEngagement["loyalty"]): { points: string; approx: string | null } {
  const points = loyalty?.balancePoints ?? 0;
  const redeem = loyalty?.redeemValueRupees ?? 0;
  return {
    points: CUSTOMER_PROFILE_TEXTS.points(points.toLocaleString("en-IN")),
    approx: redeem > 0 ? CUSTOMER_PROFILE_TEXTS.approx(formatPaise(Math.round(100 * redeem))) : null,
  };
}

export function walletCard(
  wallet: CustomerEngagement["wallet"],
  canTopUp: boolean,
): { active: false } | { active: true; balance: string; canTopUp: boolean } {
  if (!wallet?.enabled || !wallet.isActive) return { active: false };
  return { active: true, balance: formatPaise(wallet.balancePaise ?? 0), canTopUp };
}

/** A top-up amount in rupees, or null while the field is blank or not above 0. */
export function topUpAmount(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const amount = Number(trimmed);
  return Number.isFinite(amount) && amount > 0 ? Math.round(amount * 100) / 100 : null;
}

const GIFT_CARD_TONES: Readonly<Record<string, BadgeTone>> = {
  ACTIVE: "default",
  PARTIALLY_USED: "default",
  FULLY_USED: "secondary",
  EXPIRED: "secondary",
};

export function giftCardLine(card: GiftCardRow): { code: string; expires: string | null; status: string; tone: BadgeTone; balance: string } {
  const expires = dateText(card.expiresAt);
  return {
    code: CUSTOMER_PROFILE_TEXTS.giftCardCode(card.codeLast4),
    expires: expires ? CUSTOMER_PROFILE_TEXTS.expires(expires) : null,
    status: spacedStatus(card.status),
    tone: GIFT_CARD_TONES[card.status] ?? "destructive",
    balance: formatPaise(card.balancePaise ?? 0),
  };
}

export type EngagementGate = "hidden" | "denied" | "shown";

/** A card shows with its module on; without the view right it says so instead. */
export function engagementGate(moduleOn: boolean, canView: boolean): EngagementGate {
  if (!moduleOn) return "hidden";
  return canView ? "shown" : "denied";
}

/**
 * The shop path of the bill that sold the membership. A membership bill is a
 * retail bill, and a bill page reads only its own kind: a retail bill under the
 * tax path is "not found".
 */
export function membershipBillSubPath(saleId: string, invoiceKind: "TAX" | "RETAIL"): string {
  return `/invoices${invoiceKind === "RETAIL" ? "/retail" : ""}/${encodeURIComponent(saleId)}`;
}
