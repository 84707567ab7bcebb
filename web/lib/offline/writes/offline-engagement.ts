// Customer engagement while billing locally: a customer's membership, loyalty,
// wallet and gift cards as kept on the local customer row, read against the
// shop's membership settings; the customer list and lookups the local API
// answers; selling or renewing a membership as a bill; and the membership
// discount a bill would get.

import { membershipDiscountHint } from "@/lib/invoices/bill-texts";

import { spreadBillDiscount } from "../../money/discount-spread";
import { getLocalDb } from "../store/local-db";
import type { JsonObject } from "../store/local-db-types";
import { paiseToRupees, roundToPaise, toPaiseBigInt } from "../../money/money";
import type { CursorPage } from "../store/cursor-page";
import { isJsonObject } from "../store/local-db-types";
import { numberOrNull as numberField } from "@/lib/money/loose-numbers";
import { recordCategory } from "@/lib/inventory/catalog-order";
import { textField, timeOf } from "../store/record-fields";
import { pageAfterCursor } from "./offline-returns";
import { createOfflineSale } from "./offline-writes";
import { indianLocalMobileDigits } from "../../vocabulary/validation";
import type { MembershipProgramAnswer } from "../../contract/local-routes-contract";

export const ENGAGEMENT_TEXTS = {
  programNotEnabled: "Membership program is not enabled",
  customerNotFound: "Customer not found",
  alreadyMember: "Customer already has an active membership. Renew or upgrade instead.",
  activeMembershipRequired: "Active membership is required to renew",
  lifetimeCannotRenew: "Lifetime memberships cannot be renewed",
  defaultMembershipName: "Membership",
  defaultYearlyName: "Yearly membership",
  defaultLifetimeName: "Exclusive membership",
  defaultCustomerName: "Customer",
  renewalSuffix: " — renewal",
  enrollmentNote: (tierName: string) => `Membership enrollment — ${tierName}`,
  renewalNote: (tierName: string) => `Membership renewal — ${tierName}`,
  membershipNumberPrefix: "P-",
} as const;

export type MembershipStatus = "NONE" | "ACTIVE" | "EXPIRING_SOON" | "EXPIRED" | "SUSPENDED" | "CANCELLED";
export type MembershipType = "YEARLY" | "LIFETIME";
export type BenefitScope = "ENTIRE_BILL" | "ALL" | "ENTIRE_BILL_EXCLUDE" | "PRODUCT" | "CATEGORY";

export interface BenefitScopeConfig {
  includeCategoryIds: string[];
  includeProductIds: string[];
  includeInventoryItemIds: string[];
  excludeCategoryIds: string[];
  excludeProductIds: string[];
  excludeInventoryItemIds: string[];
}

export interface MembershipRulesSnapshot {
  membershipId: string | null;
  type: MembershipType;
  name: string;
  discountKind: string | null;
  discountStackMode: string;
  discountPercentBasisPoints: number;
  discountValuePaise: string;
  benefitScope: string;
  scopeIds: string[];
  benefitScopeConfig: BenefitScopeConfig;
}

export interface EngagementMembership {
  status: MembershipStatus;
  membershipId: string | null;
  membershipNumber: string | null;
  cardNumber: string | null;
  type: MembershipType | null;
  name: string | null;
  discountLabel: string | null;
  expiresAt: string | null;
  isLifetime: boolean;
  rulesSnapshot: MembershipRulesSnapshot | null;
}

export interface CustomerEngagement {
  membership: EngagementMembership;
  loyalty: {
    enabled: boolean;
    balancePoints: number;
    lifetimeEarned: number;
    lifetimeRedeemed: number;
    redeemValueRupees: number;
  };
  wallet: { enabled: boolean; balancePaise: string; balanceRupees: number; isActive: boolean };
  giftCards: JsonObject[];
}

const MEMBER_STATUSES: ReadonlySet<string> = new Set(["ACTIVE", "EXPIRING_SOON"]);
const NO_DISCOUNT_STATUSES: ReadonlySet<string> = new Set(["EXPIRED", "SUSPENDED", "CANCELLED", "NONE"]);
const DAY_MS = 86_400_000;
const DEFAULT_EXTEND_DAYS = 365;

function objectAt(value: unknown, field: string): JsonObject | null {
  if (!isJsonObject(value)) return null;
  const inner = value[field];
  return isJsonObject(inner) ? inner : null;
}

function engagementSettings(invoiceSettings: unknown): JsonObject | null {
  return objectAt(invoiceSettings, "engagement");
}

function membershipSettings(invoiceSettings: unknown): JsonObject | null {
  return objectAt(engagementSettings(invoiceSettings), "membership");
}

export type MembershipProgram = MembershipProgramAnswer;

function wholePaiseOrNull(value: unknown): number | null {
  const number = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof number === "number" && Number.isInteger(number) && number >= 0 ? number : null;
}

/**
 * The shop's membership programme as its settings were last pulled, in the
 * programme route's one shape: the yearly fee is also the renewal fee.
 */
export function membershipProgramFromMeta(invoiceSettings: unknown): MembershipProgram {
  const membership = membershipSettings(invoiceSettings) ?? {};
  const yearlyFeePaise = wholePaiseOrNull(membership.enrollFeePaise ?? membership.yearlyFeePaise);
  const renewFeePaise = wholePaiseOrNull(membership.renewFeePaise) ?? yearlyFeePaise;
  const lifetimeFeePaise = wholePaiseOrNull(membership.lifetimeFeePaise);
  const card = objectAt(membership, "physicalCard") ?? {};
  const rupees = (paise: number | null) => (paise === null ? null : paiseToRupees(paise));
  return {
    enabled: membership.enabled === true,
    yearlyName: textField(membership.yearlyName).trim() || null,
    lifetimeName: textField(membership.lifetimeName).trim() || null,
    yearlyFeePaise,
    lifetimeFeePaise,
    enrollFeeRupees: rupees(yearlyFeePaise),
    renewFeeRupees: rupees(renewFeePaise),
    lifetimeFeeRupees: rupees(lifetimeFeePaise),
    settings: { physicalCard: { enabled: card.enabled === true, required: card.required === true } },
  };
}

function emptyMembership(name: string | null): EngagementMembership {
  return {
    status: "NONE",
    membershipId: null,
    membershipNumber: null,
    cardNumber: null,
    type: null,
    name,
    discountLabel: null,
    expiresAt: null,
    isLifetime: false,
    rulesSnapshot: null,
  };
}

export function resolveLocalCustomerEngagement(
  customer: JsonObject | null | undefined,
  invoiceSettings: unknown,
): CustomerEngagement {
  const engagement = engagementSettings(invoiceSettings);
  const loyaltyEnabled = objectAt(engagement, "loyalty")?.enabled === true;
  const walletEnabled = objectAt(engagement, "wallet")?.enabled === true;
  const loyalty = { enabled: loyaltyEnabled, balancePoints: 0, lifetimeEarned: 0, lifetimeRedeemed: 0, redeemValueRupees: 0 };
  const wallet = { enabled: walletEnabled, balancePaise: "0", balanceRupees: 0, isActive: walletEnabled };

  const offline = objectAt(customer, "offlineEngagement");
  const membership = objectAt(offline, "membership");
  if (offline && membership) {
    const kept = objectAt(offline, "loyalty") ?? {};
    const keptWallet = objectAt(offline, "wallet") ?? {};
    return {
      membership: {
        ...emptyMembership(null),
        ...(membership as Partial<EngagementMembership>),
        rulesSnapshot: isJsonObject(membership.rulesSnapshot)
          ? (membership.rulesSnapshot as unknown as MembershipRulesSnapshot)
          : null,
      },
      loyalty: { ...loyalty, ...kept, enabled: loyaltyEnabled || kept.enabled === true },
      wallet: {
        ...wallet,
        ...keptWallet,
        enabled: walletEnabled || keptWallet.enabled === true,
        isActive: walletEnabled || keptWallet.isActive === true,
      },
      giftCards: Array.isArray(offline.giftCards) ? offline.giftCards.filter(isJsonObject) : [],
    };
  }
  const programEnabled = membershipProgramFromMeta(invoiceSettings).enabled;
  return {
    membership: emptyMembership(programEnabled ? ENGAGEMENT_TEXTS.defaultMembershipName : null),
    loyalty,
    wallet,
    giftCards: [],
  };
}

function isMember(engagement: CustomerEngagement): boolean {
  return MEMBER_STATUSES.has(engagement.membership.status);
}

// ---------------------------------------------------------------------------
// Customer list and lookups

export interface CustomerSalesStats {
  count: number;
  spendPaise: bigint;
  lastSaleAt: string | null;
}


export function buildCustomerSalesStats(sales: readonly JsonObject[]): Map<string, CustomerSalesStats> {
  const stats = new Map<string, CustomerSalesStats>();
  for (const sale of sales) {
    const customerId = textField(sale.customerId);
    if (!customerId) continue;
    if (sale.status !== undefined && sale.status !== null && sale.status !== "COMPLETED") continue;
    const entry = stats.get(customerId) ?? { count: 0, spendPaise: 0n, lastSaleAt: null };
    entry.count += 1;
    entry.spendPaise += toPaiseBigInt(sale.totalPaise as string | number | undefined);
    const createdAt = textField(sale.createdAt);
    if (createdAt && (entry.lastSaleAt === null || timeOf(createdAt) > timeOf(entry.lastSaleAt))) entry.lastSaleAt = createdAt;
    stats.set(customerId, entry);
  }
  return stats;
}

export function mapLocalCustomerProfile(customer: JsonObject, billCount: number, lastSaleAt: string | null): JsonObject {
  return {
    id: textField(customer.id),
    name: textField(customer.name) || ENGAGEMENT_TEXTS.defaultCustomerName,
    phone: customer.phone ?? null,
    gstin: customer.gstin ?? null,
    lastSaleAt,
    _count: { sales: billCount },
  };
}

export type MembershipFilter = "all" | "members" | "yearly" | "lifetime" | "none";
export type CustomerSort = "lastSale" | "name" | "bills" | "amount";
export type SpendFilter = "all" | "with_bills" | "without_bills";

export interface CustomerPageQuery {
  q?: string | null;
  limit?: unknown;
  cursor?: string | null;
  listAll?: boolean;
  membership?: MembershipFilter;
  sort?: CustomerSort;
  sortDir?: "asc" | "desc";
  spendFilter?: SpendFilter;
  /** "" or absent: every state; "none": no GSTIN; else a two-digit GST state code. */
  state?: string | null;
  salesStats: ReadonlyMap<string, CustomerSalesStats>;
  invoiceSettings: unknown;
}

function clamp(value: unknown, min: number, max: number, fallback: number): number {
  const parsed = numberField(value);
  if (parsed === null) return fallback;
  return Math.min(max, Math.max(min, Math.trunc(parsed)));
}

function digitsOf(text: string): string {
  return text.replace(/\D/g, "");
}

/** A phone as searched: its 10-digit local mobile when it has one, else its digits. */
function searchMobile(text: string): string {
  return indianLocalMobileDigits(text) || digitsOf(text);
}

function passesMembership(engagement: CustomerEngagement, filter: MembershipFilter): boolean {
  switch (filter) {
    case "members":
      return isMember(engagement);
    case "yearly":
      return isMember(engagement) && engagement.membership.type === "YEARLY";
    case "lifetime":
      return isMember(engagement) && engagement.membership.type === "LIFETIME";
    case "none":
      return !isMember(engagement);
    default:
      return true;
  }
}

interface CustomerEntry {
  customer: JsonObject;
  id: string;
  engagement: CustomerEngagement;
  stats: CustomerSalesStats | undefined;
}

function matchesSearch(entry: CustomerEntry, query: string): boolean {
  const { customer, engagement } = entry;
  if (textField(customer.name).toLowerCase().includes(query)) return true;
  const mobile = searchMobile(query);
  if (mobile.length >= 4 && searchMobile(textField(customer.phone)).includes(mobile)) return true;
  if (textField(customer.gstin).toLowerCase().includes(query)) return true;
  return (engagement.membership.membershipNumber ?? "").toLowerCase().includes(query);
}

function sortValue(entry: CustomerEntry, sort: CustomerSort): number | string {
  switch (sort) {
    case "name":
      return textField(entry.customer.name);
    case "bills":
      return entry.stats?.count ?? 0;
    case "amount":
      return Number(entry.stats?.spendPaise ?? 0n);
    default:
      return timeOf(entry.stats?.lastSaleAt ?? entry.customer.lastSaleAt);
  }
}

function compareValues(left: number | string, right: number | string): number {
  if (typeof left === "string" && typeof right === "string") return left.localeCompare(right);
  return Number(left) - Number(right);
}

/** "none": customers without a GSTIN; a two-digit code: GSTINs of that state; blank: everyone. */
function passesState(customer: JsonObject, state: string | null | undefined): boolean {
  const wanted = (state ?? "").trim();
  if (wanted === "") return true;
  const code = textField(customer.gstin).trim().slice(0, 2);
  return wanted === "none" ? code === "" : code === wanted;
}

/** The rows one customer list page holds (not the whole list): 1..100, 25 by default. */
export function clampCustomerLimit(limit: unknown): number {
  return clamp(limit, 1, 100, 25);
}

export function listLocalCustomersPage(customers: readonly JsonObject[], query: CustomerPageQuery): CursorPage<JsonObject> {
  const limit = query.listAll ? clamp(query.limit, 1, 2000, 500) : clampCustomerLimit(query.limit);
  const membershipFilter = query.membership ?? "all";
  const search = (query.q ?? "").trim().toLowerCase();
  const sort = query.sort ?? "lastSale";
  const direction = query.sortDir === "asc" ? 1 : -1;

  const entries: CustomerEntry[] = [];
  for (const customer of customers) {
    const id = textField(customer.id);
    const engagement = resolveLocalCustomerEngagement(customer, query.invoiceSettings);
    const stats = query.salesStats.get(id);
    const entry = { customer, id, engagement, stats };
    if (!passesMembership(engagement, membershipFilter)) continue;
    if (query.spendFilter === "with_bills" && !((stats?.count ?? 0) > 0)) continue;
    if (query.spendFilter === "without_bills" && (stats?.count ?? 0) > 0) continue;
    if (!passesState(customer, query.state)) continue;
    if (search && !matchesSearch(entry, search)) continue;
    entries.push(entry);
  }
  entries.sort((left, right) => {
    const order = compareValues(sortValue(left, sort), sortValue(right, sort)) * direction;
    return order !== 0 ? order : left.id.localeCompare(right.id);
  });

  const page = pageAfterCursor(entries, query.cursor, limit, (entry) => entry.id);
  return {
    ...page,
    items: page.items.map(({ customer, id, engagement, stats }) => {
      const membership = engagement.membership;
      const active = isMember(engagement) && membership.membershipId && membership.type;
      return {
        id,
        name: textField(customer.name) || ENGAGEMENT_TEXTS.defaultCustomerName,
        phone: customer.phone ?? null,
        gstin: customer.gstin ?? null,
        lastSaleAt: stats?.lastSaleAt ?? customer.lastSaleAt ?? null,
        totalSpendPaise: (stats?.spendPaise ?? 0n).toString(),
        _count: { sales: stats?.count ?? 0 },
        activeMembership: active
          ? {
              id: membership.membershipId,
              type: membership.type,
              membershipNumber: membership.membershipNumber ?? "",
              cardNumber: membership.cardNumber,
              expiresAt: membership.expiresAt,
            }
          : null,
      };
    }),
  };
}

function lookupAnswer(customer: JsonObject): JsonObject {
  return {
    id: textField(customer.id),
    name: textField(customer.name) || ENGAGEMENT_TEXTS.defaultCustomerName,
    phone: customer.phone ?? null,
    gstin: customer.gstin ?? null,
  };
}

export function lookupLocalCustomerByMembershipNumber(
  customers: readonly JsonObject[],
  number: unknown,
  invoiceSettings: unknown,
): JsonObject | null {
  const wanted = textField(number).trim().toLowerCase();
  if (!wanted) return null;
  const found = customers.find((customer) => {
    const { membership } = resolveLocalCustomerEngagement(customer, invoiceSettings);
    return (
      (membership.membershipNumber ?? "").toLowerCase() === wanted || (membership.cardNumber ?? "").toLowerCase() === wanted
    );
  });
  return found ? lookupAnswer(found) : null;
}

export function lookupLocalCustomerByGiftCardCode(customers: readonly JsonObject[], code: unknown): JsonObject | null {
  const wanted = textField(code).trim().toLowerCase();
  if (!wanted) return null;
  const lastFour = wanted.slice(-4);
  const found = customers.find((customer) => {
    const cards = objectAt(customer, "offlineEngagement")?.giftCards;
    if (!Array.isArray(cards)) return false;
    return cards.some((card) => {
      const cardLast4 = textField(isJsonObject(card) ? card.codeLast4 : "").toLowerCase();
      return cardLast4 !== "" && (cardLast4 === lastFour || wanted.includes(cardLast4));
    });
  });
  return found ? lookupAnswer(found) : null;
}

// ---------------------------------------------------------------------------
// Discount rules

export { membershipDiscountHint };

function distinctTexts(...lists: unknown[]): string[] {
  const seen: string[] = [];
  for (const list of lists) {
    if (!Array.isArray(list)) continue;
    for (const value of list) {
      const text = textField(value).trim();
      if (text && !seen.includes(text)) seen.push(text);
    }
  }
  return seen;
}

function parseScopeJson(value: unknown): JsonObject {
  if (isJsonObject(value)) return value;
  if (typeof value === "string" && value.trim() !== "") {
    try {
      const parsed: unknown = JSON.parse(value);
      return isJsonObject(parsed) ? parsed : {};
    } catch {
      return {};
    }
  }
  return {};
}

/** The discount rules of a tier, as the shop's membership settings hold them. */
export function buildMembershipRulesSnapshot(
  invoiceSettings: unknown,
  type: MembershipType,
  membershipId: string | null,
  name: string,
): MembershipRulesSnapshot {
  const settings = membershipSettings(invoiceSettings) ?? {};
  const prefix = type === "YEARLY" ? "yearly" : "lifetime";
  const scope = parseScopeJson(settings[`${prefix}BenefitScopeJson`]);
  const config: BenefitScopeConfig = {
    includeCategoryIds: distinctTexts(scope.categoryIds, scope.categoryKeys),
    includeProductIds: distinctTexts(scope.productIds, scope.ids),
    includeInventoryItemIds: distinctTexts(scope.inventoryItemIds),
    excludeCategoryIds: distinctTexts(scope.excludeCategoryIds),
    excludeProductIds: distinctTexts(scope.excludeProductIds),
    excludeInventoryItemIds: distinctTexts(scope.excludeInventoryItemIds),
  };
  const valuePaise = settings[`${prefix}DiscountValuePaise`];
  return {
    membershipId,
    type,
    name,
    discountKind: textField(settings[`${prefix}DiscountKind`]) || null,
    discountStackMode: textField(settings[`${prefix}DiscountStackMode`]) || "ADD_ON",
    discountPercentBasisPoints: numberField(settings[`${prefix}DiscountPercentBasisPoints`]) ?? 0,
    discountValuePaise: valuePaise === undefined || valuePaise === null ? "0" : textField(valuePaise),
    benefitScope: textField(settings[`${prefix}BenefitScope`]) || "ENTIRE_BILL",
    scopeIds: distinctTexts(config.includeCategoryIds, config.includeProductIds, config.includeInventoryItemIds),
    benefitScopeConfig: config,
  };
}

export interface PreviewLine {
  qty: number;
  priceRupees: number;
  lineTotalRupees?: number;
  productId?: string | null;
  inventoryItemId?: string | null;
  categoryKey?: string | null;
}

export interface MembershipPreview {
  membershipDiscountRupees: number;
  lineDiscountRupees: number[];
}

function isEligible(line: PreviewLine, rules: MembershipRulesSnapshot): boolean {
  const config = rules.benefitScopeConfig ?? {
    includeCategoryIds: [],
    includeProductIds: [],
    includeInventoryItemIds: [],
    excludeCategoryIds: [],
    excludeProductIds: [],
    excludeInventoryItemIds: [],
  };
  const scopeIds = rules.scopeIds ?? [];
  const productId = line.productId ?? "";
  const itemId = line.inventoryItemId ?? "";
  const categoryKey = line.categoryKey ?? "";
  switch (rules.benefitScope) {
    case "ENTIRE_BILL_EXCLUDE":
      return !(
        (categoryKey && config.excludeCategoryIds.includes(categoryKey)) ||
        (productId && config.excludeProductIds.includes(productId)) ||
        (itemId && config.excludeInventoryItemIds.includes(itemId))
      );
    case "ENTIRE_BILL":
    case "ALL":
      return true;
    case "PRODUCT":
      if (config.includeProductIds.length > 0 || config.includeInventoryItemIds.length > 0) {
        return (
          (productId !== "" && config.includeProductIds.includes(productId)) ||
          (itemId !== "" && (config.includeInventoryItemIds.includes(itemId) || config.includeProductIds.includes(itemId)))
        );
      }
      return (productId !== "" && scopeIds.includes(productId)) || (itemId !== "" && scopeIds.includes(itemId));
    case "CATEGORY": {
      const categories = config.includeCategoryIds.length > 0 ? config.includeCategoryIds : scopeIds;
      return categoryKey !== "" && categories.includes(categoryKey);
    }
    default:
      return false;
  }
}

function lineTotal(line: PreviewLine): number {
  const given = numberField(line.lineTotalRupees);
  return roundToPaise(given ?? line.qty * line.priceRupees);
}

/** The membership discount of a bill and its share on each line. */
export function computeOfflineMembershipPreview(
  engagement: CustomerEngagement,
  lines: readonly PreviewLine[],
  inventoryById: ReadonlyMap<string, JsonObject>,
): MembershipPreview {
  const none: MembershipPreview = { membershipDiscountRupees: 0, lineDiscountRupees: lines.map(() => 0) };
  const rules = engagement.membership.rulesSnapshot;
  if (NO_DISCOUNT_STATUSES.has(engagement.membership.status) || !rules) return none;

  const enriched = lines.map((line) => {
    const item = line.inventoryItemId ? inventoryById.get(line.inventoryItemId) : undefined;
    if (!item) return line;
    return {
      ...line,
      categoryKey: line.categoryKey ?? recordCategory(item),
      productId: line.productId ?? (textField(item.productId) || null),
    };
  });
  const eligible = enriched.map((line) => isEligible(line, rules));

  let baseSum = 0;
  enriched.forEach((line, index) => {
    if (!eligible[index]) return;
    baseSum += rules.discountStackMode === "FLAT" ? roundToPaise(line.qty * line.priceRupees) : lineTotal(line);
  });
  const base = roundToPaise(baseSum);

  let discount = 0;
  if (base > 0 && rules.discountKind === "PERCENT_DISCOUNT") {
    const basisPoints = numberField(rules.discountPercentBasisPoints) ?? 0;
    discount = basisPoints > 0 ? roundToPaise(Math.min(base, (base * basisPoints) / 10_000)) : 0;
  } else if (base > 0 && rules.discountKind === "FIXED_DISCOUNT") {
    discount = roundToPaise(Math.min(base, Math.max(0, paiseToRupees(rules.discountValuePaise))));
  }
  if (discount <= 0) return none;

  // Shares in proportion to the eligible line totals; the last eligible line takes the rest.
  const rows = spreadBillDiscount(
    enriched.map((line, index) => ({ qty: 1, priceRupees: lineTotal(line), skipBillDiscounts: !eligible[index] })),
    discount,
  );
  const shares = rows.map((row, index) => (eligible[index] ? Math.max(0, row.lineDiscountRupees) : 0));
  const total = shares.reduce((sum, share) => sum + share, 0);
  return { membershipDiscountRupees: roundToPaise(total), lineDiscountRupees: shares };
}

// ---------------------------------------------------------------------------
// Selling a membership

export type MembershipAction = "enroll" | "renew" | "upgrade";

export interface SellMembershipInput {
  customerId: string;
  type?: MembershipType | string;
  action: MembershipAction | string;
  membershipId?: string | null;
  feeRupees?: number | null;
  extendDays?: number;
  cardNumber?: string | null;
  paymentMethod?: string | null;
  staffId?: string | null;
  salesBoyName?: string | null;
  notes?: string | null;
  /** Names the membership bill, so that a repeat of the same sale answers it. */
  clientId?: string | null;
}

export interface SellMembershipResult {
  sale: { id: string; billNumber: string; invoiceKind: "RETAIL" };
  membership: { id: string; membershipNumber: string; type: MembershipType; status: "ACTIVE"; customerId: string };
  membershipNumber: string;
  billNumber: string;
}

function tierName(settings: JsonObject, type: MembershipType): string {
  if (type === "YEARLY") return textField(settings.yearlyName).trim() || ENGAGEMENT_TEXTS.defaultYearlyName;
  return textField(settings.lifetimeName).trim() || ENGAGEMENT_TEXTS.defaultLifetimeName;
}

function addDays(base: Date, days: number): Date {
  return new Date(base.getTime() + days * DAY_MS);
}

function soldAnswer(
  saleId: string,
  billNumber: string,
  membership: EngagementMembership,
  customerId: string,
): SellMembershipResult {
  const membershipNumber = membership.membershipNumber ?? "";
  return {
    // A membership is sold on a retail bill; the page that opens it goes by the kind.
    sale: { id: saleId, billNumber, invoiceKind: "RETAIL" },
    membership: {
      id: membership.membershipId ?? "",
      membershipNumber,
      type: membership.type ?? "YEARLY",
      status: "ACTIVE",
      customerId,
    },
    membershipNumber,
    billNumber,
  };
}

interface MembershipChange {
  action: MembershipAction;
  type: MembershipType;
  name: string;
  /** The membership the seller named; a renewal without one renews the customer's own. */
  membershipId: string | null;
  /** The id a new enrolment takes. */
  newMembershipId: string;
  cardNumber: string | null;
  extendDays: number;
  saleId: string;
  now: Date;
}

/**
 * The customer's membership once the sale is made, from their engagement as
 * it stands; throws the refusal when the sale does not fit it (enrolling a
 * member, renewing without a membership or a lifetime one).
 */
function membershipAfterSale(current: EngagementMembership, change: MembershipChange, invoiceSettings: unknown): EngagementMembership {
  const membershipNumber =
    (current.membershipNumber ?? "").trim() || `${ENGAGEMENT_TEXTS.membershipNumberPrefix}${change.saleId.replace(/-/g, "").slice(0, 8).toUpperCase()}`;
  if (change.action === "enroll") {
    if (MEMBER_STATUSES.has(current.status)) throw new Error(ENGAGEMENT_TEXTS.alreadyMember);
    const rulesSnapshot = buildMembershipRulesSnapshot(invoiceSettings, change.type, change.newMembershipId, change.name);
    return {
      status: "ACTIVE",
      membershipId: change.newMembershipId,
      membershipNumber,
      cardNumber: change.cardNumber,
      type: change.type,
      name: change.name,
      discountLabel: membershipDiscountHint(rulesSnapshot),
      rulesSnapshot,
      expiresAt: change.type === "YEARLY" ? addDays(change.now, DEFAULT_EXTEND_DAYS).toISOString() : null,
      isLifetime: change.type === "LIFETIME",
    };
  }
  const membershipId = change.membershipId ?? current.membershipId;
  if (!membershipId) throw new Error(ENGAGEMENT_TEXTS.activeMembershipRequired);
  if (current.type === "LIFETIME") throw new Error(ENGAGEMENT_TEXTS.lifetimeCannotRenew);
  const currentExpiry = Date.parse(current.expiresAt ?? "");
  const base = !Number.isNaN(currentExpiry) && currentExpiry > change.now.getTime() ? new Date(currentExpiry) : change.now;
  return {
    ...current,
    status: "ACTIVE",
    membershipId,
    membershipNumber,
    type: "YEARLY",
    rulesSnapshot: current.rulesSnapshot ?? buildMembershipRulesSnapshot(invoiceSettings, "YEARLY", membershipId, change.name),
    expiresAt: addDays(base, change.extendDays).toISOString(),
    isLifetime: false,
  };
}

/** Sells, renews or upgrades a membership as a retail bill of the fee, and records the membership on the customer. */
export async function sellMembershipOffline(orgId: string, input: SellMembershipInput): Promise<SellMembershipResult> {
  const db = getLocalDb();
  const meta = await db.getMeta(orgId);
  const invoiceSettings = meta?.invoiceSettings;
  if (!membershipProgramFromMeta(invoiceSettings).enabled) throw new Error(ENGAGEMENT_TEXTS.programNotEnabled);
  const customerId = textField(input.customerId).trim();
  const customer = customerId ? await db.getById<JsonObject>("customers", customerId) : null;
  if (!isJsonObject(customer)) throw new Error(ENGAGEMENT_TEXTS.customerNotFound);

  const current = resolveLocalCustomerEngagement(customer, invoiceSettings);
  const clientId = textField(input.clientId).trim();
  if (clientId && objectAt(customer, "offlineEngagement")?.lastMembershipSaleId === clientId) {
    // The same membership bill asked for again after it was recorded: answer what it did.
    const sold = await db.getById<JsonObject>("sales", clientId);
    return soldAnswer(clientId, textField(sold?.billNumber), current.membership, customerId);
  }

  const settings = membershipSettings(invoiceSettings) ?? {};
  const type: MembershipType = input.type === "LIFETIME" ? "LIFETIME" : "YEARLY";
  const name = tierName(settings, type);
  const action = input.action === "renew" || input.action === "upgrade" ? input.action : "enroll";
  // No fee given: the programme's fee for the action, as the server bills it;
  // only a fee given as 0 sells free.
  const program = membershipProgramFromMeta(invoiceSettings);
  // A lifetime membership is sold at its own fee, not the yearly one.
  const programFee =
    action !== "enroll" ? (program.renewFeeRupees ?? program.enrollFeeRupees) : type === "LIFETIME" ? program.lifetimeFeeRupees : program.enrollFeeRupees;
  const fee = Math.max(0, numberField(input.feeRupees) ?? programFee ?? 0);
  const change: MembershipChange = {
    action,
    type,
    name,
    membershipId: textField(input.membershipId).trim() || null,
    newMembershipId: crypto.randomUUID(),
    cardNumber: textField(input.cardNumber).trim() || null,
    extendDays: numberField(input.extendDays) ?? DEFAULT_EXTEND_DAYS,
    saleId: clientId,
    now: new Date(),
  };
  // Refused before anything is made when the customer as read cannot take it;
  // the bill's own transaction decides again on the customer as it then stands
  // (and names the membership after the bill it makes).
  let membership = membershipAfterSale(current.membership, change, invoiceSettings);
  const salesBoyName = input.salesBoyName ?? null;
  const staffId = input.staffId ?? null;

  const saleInput: JsonObject = {
    customerId,
    invoiceKind: "RETAIL",
    issueInvoice: true,
    taxRatePercent: 0,
    taxIncluded: false,
    skipMembershipDiscount: true,
    skipLoyaltyEarn: true,
    paymentMethod: textField(input.paymentMethod) || "CASH",
    paidRupees: fee,
    totalRupees: fee,
    staffId,
    salesBoyName,
    notes:
      textField(input.notes).trim() ||
      (action === "renew" ? ENGAGEMENT_TEXTS.renewalNote(name) : ENGAGEMENT_TEXTS.enrollmentNote(name)),
    items: [
      {
        name: action === "renew" ? `${name}${ENGAGEMENT_TEXTS.renewalSuffix}` : name,
        qty: 1,
        priceRupees: fee,
        itemKind: "SERVICE",
        staffId,
        staffName: salesBoyName,
      },
    ],
  };
  if (clientId) saleInput.clientId = clientId;
  if (action === "enroll") saleInput.membershipCheckout = { action: "enroll", type, feeRupees: fee, cardNumber: change.cardNumber };
  else saleInput.membershipRenew = { membershipId: membership.membershipId, extendDays: change.extendDays, feeRupees: fee };

  // The membership is decided and recorded on the customer in the bill's own
  // transaction: two sales at once (two presses, two pages) cannot both enrol
  // the customer or both extend from the same expiry, and a pull that changed
  // the customer since the first read is kept. A customer gone meanwhile is
  // not made again; the bill carries the membership to the server.
  const sale = await createOfflineSale(orgId, saleInput, {
    reads: [{ store: "customers", id: customerId }],
    decide: (found, record) => {
      const latest = found.get<JsonObject>("customers", customerId);
      const standing = isJsonObject(latest) ? resolveLocalCustomerEngagement(latest, invoiceSettings) : current;
      membership = membershipAfterSale(standing.membership, { ...change, saleId: record.id }, invoiceSettings);
      if (!isJsonObject(latest)) return [];
      const offlineEngagement: JsonObject = {
        ...(objectAt(latest, "offlineEngagement") ?? {}),
        membership,
        loyalty: standing.loyalty,
        wallet: standing.wallet,
        giftCards: standing.giftCards,
        lastMembershipSaleId: record.id,
        _pendingSync: true,
      };
      return [{ store: "customers", row: { id: customerId, orgId, data: { ...latest, offlineEngagement, updatedAt: change.now.toISOString() } } }];
    },
  });
  return soldAnswer(sale.id, sale.billNumber, membership, customerId);
}
