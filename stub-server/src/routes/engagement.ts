// Customer engagement as the bill editor reads it: the membership programme,
// a customer's membership, loyalty, wallet and gift cards, the membership
// discount a bill would get, and gift-card lookups. Everything is scoped to
// the organisation in the headers: another organisation's customer or card
// is "not found", never shown.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { paiseToRupees, roundToPaise } from "../../../web/lib/money/money.js";
import type { StubCustomerEngagement, StubMembershipProgram, StubSale } from "../fixture.js";
import { ApiFailure, ok, parseBody, type Answer } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { paiseOf } from "../paise.js";

const TEXTS = {
  customerNotFound: "Customer not found",
  customerNotFoundForMembership: "Customer not found for this membership",
  customerIdRequired: "customerId is required",
  itemsInvalid: "items must be a JSON list of lines",
  tooManyItems: "items may hold at most 200 lines",
  codeTooShort: "Enter at least 4 characters",
  giftCardNotFound: "Gift card not found",
  insufficientPermissions: "Insufficient permissions",
  programNotEnabled: "Membership program is not enabled",
  alreadyMember: "Customer already has an active membership. Renew or upgrade instead.",
  activeMembershipRequired: "Active membership is required to renew",
  lifetimeCannotRenew: "Lifetime memberships cannot be renewed",
  walletNotActive: "Store wallet is not active for this customer",
  enrollmentNote: (name: string) => `Membership enrollment — ${name}`,
  renewalNote: (name: string) => `Membership renewal — ${name}`,
  renewalSuffix: " — renewal",
} as const;

const LEDGER_DEFAULT_LIMIT = 10;
const LEDGER_MAX_LIMIT = 100;
const DEFAULT_EXTEND_DAYS = 365;
const DAY_MS = 86_400_000;

const membershipSellSchema = z.object({
  customerId: z.string().trim().min(1, TEXTS.customerIdRequired),
  type: z.enum(["YEARLY", "LIFETIME"]).default("YEARLY"),
  action: z.enum(["enroll", "renew"]),
  membershipId: z.string().trim().nullable().optional(),
  // Absent or null: the programme's fee for the action; only a given 0 sells free.
  feeRupees: z.number().min(0).max(10_000_000).nullable().optional(),
  extendDays: z.number().int().min(1).max(3650).optional(),
  cardNumber: z.string().trim().max(40).nullable().optional(),
  paymentMethod: z.string().trim().min(1).default("CASH"),
});

const membershipEnrollSchema = z.object({
  customerId: z.string().trim().min(1, TEXTS.customerIdRequired),
  type: z.string().optional(),
  feeRupees: z.number().min(0).max(10_000_000).nullable().optional(),
  cardNumber: z.string().trim().max(40).nullable().optional(),
});

const membershipRenewSchema = z.object({
  customerId: z.string().trim().min(1).optional(),
  feeRupees: z.number().min(0).max(10_000_000).nullable().optional(),
  extendDays: z.number().int().min(1).max(3650).optional(),
});

const walletTopUpSchema = z.object({
  customerId: z.string().trim().min(1, TEXTS.customerIdRequired),
  amountRupees: z.number().gt(0, "Amount must be above 0").max(10_000_000),
  paymentMethod: z.string().trim().min(1).default("CASH"),
});

const EXPIRING_SOON_MS = 30 * 86_400_000;
const PREVIEW_MAX_LINES = 200;
const GIFT_CARD_MIN_CHARS = 4;

function programOf(context: RouteContext): StubMembershipProgram | null {
  const { organization } = scopeOf(context);
  return context.state.data.membershipPrograms.find((program) => program.organizationId === organization.id) ?? null;
}

function customerIn(context: RouteContext, customerId: string) {
  const { organization } = scopeOf(context);
  const customer = context.state.data.customers.find((candidate) => candidate.id === customerId && candidate.organizationId === organization.id);
  if (!customer) throw new ApiFailure(404, "NOT_FOUND", TEXTS.customerNotFound);
  return customer;
}

function engagementOf(context: RouteContext, customerId: string): StubCustomerEngagement | null {
  return context.state.data.customerEngagement.find((entry) => entry.customerId === customerId) ?? null;
}

export function membershipStatus(expiresAt: string | null, now: number): "ACTIVE" | "EXPIRING_SOON" | "EXPIRED" {
  if (expiresAt === null) return "ACTIVE";
  const left = Date.parse(expiresAt) - now;
  if (left <= 0) return "EXPIRED";
  return left <= EXPIRING_SOON_MS ? "EXPIRING_SOON" : "ACTIVE";
}

function discountBasisPoints(program: StubMembershipProgram | null, type: "YEARLY" | "LIFETIME"): number {
  if (!program?.enabled) return 0;
  return type === "YEARLY" ? program.yearlyDiscountBasisPoints : program.lifetimeDiscountBasisPoints;
}

function moduleOn(context: RouteContext, key: string): boolean {
  return scopeOf(context).organization.enabledModules[key] === true;
}

/** The programme's fees in rupees, as the membership sale and the page read them. */
function programFees(program: StubMembershipProgram | null) {
  const rupees = (paise: number | null | undefined) => (typeof paise === "number" ? paiseToRupees(paise) : null);
  return {
    enrollFeeRupees: rupees(program?.yearlyFeePaise),
    lifetimeFeeRupees: rupees(program?.lifetimeFeePaise),
    renewFeeRupees: rupees(program?.yearlyFeePaise),
  };
}

function requirePermission(context: RouteContext, key: string): void {
  if (!roleHasPermission(scopeOf(context).membership.role, key)) throw new ApiFailure(403, "FORBIDDEN", TEXTS.insufficientPermissions);
}

/** The customer's engagement row, made on first use. */
function engagementRowFor(context: RouteContext, customerId: string, organizationId: string): StubCustomerEngagement {
  const existing = engagementOf(context, customerId);
  if (existing) return existing;
  const row: StubCustomerEngagement = {
    customerId,
    organizationId,
    membership: null,
    loyaltyPoints: 0,
    pointValueRupees: 0,
    walletBalancePaise: 0,
    walletActive: true,
  };
  context.state.data.customerEngagement.push(row);
  return row;
}

/** A branch to book a programme bill at: the one in the headers, else the default one. */
function saleBranchId(context: RouteContext): string {
  const { organization, branch } = scopeOf(context);
  if (branch && branch !== "all") return branch.id;
  const branches = context.state.data.branches.filter((candidate) => candidate.organizationId === organization.id);
  return (branches.find((candidate) => candidate.isDefault) ?? branches[0])?.id ?? "";
}

interface PreviewLine {
  lineTotalRupees: number;
}

function parsePreviewItems(text: string | null): PreviewLine[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text ?? "[]");
  } catch {
    throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.itemsInvalid);
  }
  if (!Array.isArray(parsed)) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.itemsInvalid);
  if (parsed.length > PREVIEW_MAX_LINES) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.tooManyItems);
  return parsed.map((item) => {
    const line = (typeof item === "object" && item !== null ? item : {}) as Record<string, unknown>;
    const qty = Number(line.qty);
    const price = Number(line.priceRupees);
    const given = Number(line.lineTotalRupees);
    const total = Number.isFinite(given) ? given : Number.isFinite(qty) && Number.isFinite(price) ? qty * price : 0;
    return { lineTotalRupees: Math.max(0, roundToPaise(total)) };
  });
}

type MembershipSale = z.infer<typeof membershipSellSchema>;

/** A membership is sold only with a bill: the sale books the fee, the membership starts or extends with it. */
function sellMembership(context: RouteContext, body: MembershipSale): Answer {
  requirePermission(context, body.action === "renew" ? "engagement.membership.renew" : "engagement.membership.create");
  const program = programOf(context);
  if (!program?.enabled) throw new ApiFailure(400, "PROGRAM_DISABLED", TEXTS.programNotEnabled);
  const customer = customerIn(context, body.customerId);
  const row = engagementRowFor(context, customer.id, customer.organizationId);
  const now = context.state.now();
  const current = row.membership;
  const currentStatus = current ? membershipStatus(current.expiresAt, now) : "NONE";
  const type = body.action === "renew" ? "YEARLY" : body.type;
  const fees = programFees(program);
  const programFee = body.action === "renew" ? fees.renewFeeRupees : type === "LIFETIME" ? fees.lifetimeFeeRupees : fees.enrollFeeRupees;
  const fee = roundToPaise(body.feeRupees ?? programFee ?? 0);
  const name = type === "YEARLY" ? program.yearlyName : program.lifetimeName;

  if (body.action === "enroll") {
    if (current && currentStatus !== "EXPIRED") throw new ApiFailure(409, "MEMBERSHIP_EXISTS", TEXTS.alreadyMember);
  } else {
    const wanted = body.membershipId ?? current?.id ?? null;
    if (!current || !wanted || wanted !== current.id) throw new ApiFailure(400, "MEMBERSHIP_NOT_RENEWABLE", TEXTS.activeMembershipRequired);
    if (current.type === "LIFETIME") throw new ApiFailure(400, "MEMBERSHIP_NOT_RENEWABLE", TEXTS.lifetimeCannotRenew);
  }

  const { organization } = scopeOf(context);
  const billCount = context.state.data.sales.filter((sale) => sale.organizationId === organization.id).length;
  const sale: StubSale = {
    id: randomUUID(),
    organizationId: organization.id,
    branchId: saleBranchId(context),
    invoiceKind: "RETAIL",
    billNumber: `RB-${String(billCount + 1).padStart(4, "0")}`,
    status: "COMPLETED",
    customerId: customer.id,
    customerName: customer.name,
    customerPhone: customer.phone,
    customerGstin: customer.gstin,
    staffId: null,
    salesBoyName: null,
    paymentMethod: body.paymentMethod,
    discountPercent: 0,
    discountRupees: 0,
    taxRatePercent: 0,
    taxIncluded: false,
    gstA4Meta: null,
    totalRupees: fee,
    createdAt: new Date(now).toISOString(),
    items: [
      {
        lineKey: `service:${body.action}`,
        name: body.action === "renew" ? `${name}${TEXTS.renewalSuffix}` : name,
        qty: 1,
        priceRupees: fee,
        inventoryItemId: null,
        barcode: null,
        sku: null,
        unit: null,
      },
    ],
  };
  context.state.data.sales.push(sale);

  if (body.action === "enroll") {
    row.membership = {
      id: randomUUID(),
      type,
      membershipNumber: current?.membershipNumber ?? `P-${sale.id.replace(/-/g, "").slice(0, 8).toUpperCase()}`,
      cardNumber: body.cardNumber ?? null,
      expiresAt: type === "YEARLY" ? new Date(now + DEFAULT_EXTEND_DAYS * DAY_MS).toISOString() : null,
    };
  } else if (current) {
    const expiry = Date.parse(current.expiresAt ?? "");
    const base = Number.isFinite(expiry) && expiry > now ? expiry : now;
    current.expiresAt = new Date(base + (body.extendDays ?? DEFAULT_EXTEND_DAYS) * DAY_MS).toISOString();
  }
  const membership = row.membership;
  return ok(
    {
      sale: { id: sale.id, billNumber: sale.billNumber, invoiceKind: sale.invoiceKind, totalRupees: sale.totalRupees },
      membership: { id: membership?.id ?? null, membershipNumber: membership?.membershipNumber ?? null, type: membership?.type ?? type, status: "ACTIVE" },
      membershipNumber: membership?.membershipNumber ?? null,
      billNumber: sale.billNumber,
    },
    201,
  );
}

export const engagementRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/engagement/membership/program",
    access: "organization",
    handle: (context) => {
      const program = programOf(context);
      // One shape with or without a programme: the counter reads the same fields.
      return ok(
        program
          ? { ...program, ...programFees(program) }
          : {
              enabled: false,
              yearlyName: null,
              lifetimeName: null,
              yearlyFeePaise: null,
              lifetimeFeePaise: null,
              ...programFees(null),
              settings: { physicalCard: { enabled: false, required: false } },
            },
      );
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/customers/:id/engagement",
    access: "organization",
    handle: (context) => {
      const customer = customerIn(context, context.params.id ?? "");
      const entry = engagementOf(context, customer.id);
      const program = programOf(context);
      const member = entry?.membership ?? null;
      const status = member ? membershipStatus(member.expiresAt, context.state.now()) : "NONE";
      const name = member ? (member.type === "YEARLY" ? program?.yearlyName : program?.lifetimeName) ?? null : null;
      const basisPoints = member && status !== "EXPIRED" ? discountBasisPoints(program, member.type) : 0;
      const cards = context.state.data.giftCards.filter(
        (card) => card.customerId === customer.id && card.organizationId === customer.organizationId && card.status === "ACTIVE",
      );
      const points = entry?.loyaltyPoints ?? 0;
      return ok({
        membership: {
          status,
          membershipId: member?.id ?? null,
          type: member?.type ?? null,
          name,
          discountLabel: basisPoints > 0 && name ? `${name} ${basisPoints / 100}%` : null,
          membershipNumber: member?.membershipNumber ?? null,
          cardNumber: member?.cardNumber ?? null,
          expiresAt: member?.expiresAt ?? null,
          isLifetime: member?.type === "LIFETIME",
        },
        loyalty: {
          enabled: moduleOn(context, "shop_loyalty"),
          balancePoints: points,
          redeemValueRupees: roundToPaise(points * (entry?.pointValueRupees ?? 0)),
          lifetimeEarned: entry?.lifetimeEarned ?? 0,
          lifetimeRedeemed: entry?.lifetimeRedeemed ?? 0,
        },
        wallet: {
          enabled: moduleOn(context, "shop_wallet"),
          isActive: moduleOn(context, "shop_wallet") && (entry?.walletActive ?? true),
          balanceRupees: paiseToRupees(entry?.walletBalancePaise ?? 0),
          balancePaise: String(entry?.walletBalancePaise ?? 0),
        },
        // The codes stay on the server; the bill sees how many and their last characters.
        giftCards: cards.map((card) => ({
          id: card.id,
          codeLast4: card.code.slice(-4),
          balanceRupees: paiseToRupees(card.balancePaise),
          balancePaise: String(card.balancePaise),
          expiresAt: card.expiresAt,
          status: card.status,
        })),
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/engagement/membership/preview",
    access: "organization",
    handle: (context) => {
      const customerId = (context.request.query.get("customerId") ?? "").trim();
      if (customerId === "") throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.customerIdRequired);
      const customer = customerIn(context, customerId);
      const lines = parsePreviewItems(context.request.query.get("items"));
      const member = engagementOf(context, customer.id)?.membership ?? null;
      const active = member !== null && membershipStatus(member.expiresAt, context.state.now()) !== "EXPIRED";
      const basisPoints = active && member ? discountBasisPoints(programOf(context), member.type) : 0;
      const base = roundToPaise(lines.reduce((sum, line) => sum + line.lineTotalRupees, 0));
      const discount = base > 0 ? roundToPaise((base * basisPoints) / 10_000) : 0;
      // Shares in proportion to the line totals; the last line takes what rounding left.
      let given = 0;
      const shares = lines.map((line, index) => {
        if (discount === 0) return 0;
        const share = index === lines.length - 1 ? roundToPaise(discount - given) : roundToPaise((line.lineTotalRupees / base) * discount);
        given = roundToPaise(given + share);
        return share;
      });
      return ok({ membershipDiscountRupees: discount, lineDiscountRupees: shares });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/engagement/gift-cards/lookup",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const code = (context.request.query.get("code") ?? "").trim().toUpperCase();
      if (code.length < GIFT_CARD_MIN_CHARS) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.codeTooShort);
      const card = context.state.data.giftCards.find(
        (candidate) => candidate.organizationId === organization.id && candidate.code.toUpperCase() === code && candidate.status === "ACTIVE",
      );
      if (!card) throw new ApiFailure(404, "NOT_FOUND", TEXTS.giftCardNotFound);
      return ok({ id: card.id, code: card.code, balanceRupees: paiseToRupees(card.balancePaise), status: card.status, expiresAt: card.expiresAt, customerId: card.customerId });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/engagement/loyalty/customers/:id/ledger",
    access: "organization",
    handle: (context) => {
      const customer = customerIn(context, context.params.id ?? "");
      const asked = Number.parseInt(context.request.query.get("limit") ?? "", 10);
      const limit = Number.isFinite(asked) && asked > 0 ? Math.min(asked, LEDGER_MAX_LIMIT) : LEDGER_DEFAULT_LIMIT;
      const entries = context.state.data.loyaltyLedger
        .filter((entry) => entry.customerId === customer.id && entry.organizationId === customer.organizationId)
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
        .slice(0, limit)
        .map(({ organizationId: _organization, customerId: _customer, ...view }) => view);
      return ok(entries);
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/engagement/membership/sell",
    access: "organization",
    handle: (context) => sellMembership(context, parseBody(membershipSellSchema, context.request.body)),
  },
  {
    method: "POST",
    path: "/api/v1/shop/engagement/membership/enroll",
    access: "organization",
    handle: (context) => {
      const body = parseBody(membershipEnrollSchema, context.request.body);
      return sellMembership(context, { ...body, type: body.type === "LIFETIME" ? "LIFETIME" : "YEARLY", action: "enroll", paymentMethod: "CASH" });
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/engagement/membership/:id/renew",
    access: "organization",
    handle: (context) => {
      const body = parseBody(membershipRenewSchema, context.request.body);
      const membershipId = context.params.id ?? "";
      const { organization } = scopeOf(context);
      const owner = context.state.data.customerEngagement.find(
        (entry) => entry.organizationId === organization.id && entry.membership?.id === membershipId,
      );
      const customerId = body.customerId ?? owner?.customerId;
      if (!customerId) throw new ApiFailure(404, "NOT_FOUND", TEXTS.customerNotFoundForMembership);
      return sellMembership(context, {
        customerId,
        membershipId,
        type: "YEARLY",
        action: "renew",
        feeRupees: body.feeRupees,
        extendDays: body.extendDays ?? DEFAULT_EXTEND_DAYS,
        paymentMethod: "CASH",
      });
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/engagement/membership/customers/:id",
    access: "organization",
    handle: (context) => {
      const customer = customerIn(context, context.params.id ?? "");
      const member = engagementOf(context, customer.id)?.membership ?? null;
      if (!member) return ok(null);
      const status = membershipStatus(member.expiresAt, context.state.now());
      return ok({
        id: member.id,
        customerId: customer.id,
        membershipNumber: member.membershipNumber,
        cardNumber: member.cardNumber,
        type: member.type,
        // A membership about to run out is still active at the counter.
        status: status === "EXPIRING_SOON" ? "ACTIVE" : status,
        expiresAt: member.expiresAt,
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/engagement/wallet/top-up",
    access: "organization",
    handle: (context) => {
      requirePermission(context, "engagement.wallet.topup");
      const body = parseBody(walletTopUpSchema, context.request.body);
      const customer = customerIn(context, body.customerId);
      if (!moduleOn(context, "shop_wallet")) throw new ApiFailure(400, "WALLET_INACTIVE", TEXTS.walletNotActive);
      const row = engagementRowFor(context, customer.id, customer.organizationId);
      if (row.walletActive === false) throw new ApiFailure(400, "WALLET_INACTIVE", TEXTS.walletNotActive);
      row.walletBalancePaise += paiseOf(body.amountRupees);
      return ok({ customerId: customer.id, balancePaise: String(row.walletBalancePaise) }, 201);
    },
  },
];
