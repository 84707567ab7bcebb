// Customer engagement as the bill editor reads it: the membership programme,
// a customer's membership, loyalty, wallet and gift cards, the membership
// discount a bill would get, and gift-card lookups. Everything is scoped to
// the organisation in the headers: another organisation's customer or card
// is "not found", never shown.
import { paiseToRupees, roundToPaise } from "../../../web/lib/money/money.js";
import type { StubCustomerEngagement, StubMembershipProgram } from "../fixture.js";
import { ApiFailure, ok } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";

const TEXTS = {
  customerNotFound: "Customer not found",
  customerIdRequired: "customerId is required",
  itemsInvalid: "items must be a JSON list of lines",
  tooManyItems: "items may hold at most 200 lines",
  codeTooShort: "Enter at least 4 characters",
  giftCardNotFound: "Gift card not found",
} as const;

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

function membershipStatus(expiresAt: string | null, now: number): "ACTIVE" | "EXPIRING_SOON" | "EXPIRED" {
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

export const engagementRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/engagement/membership/program",
    access: "organization",
    handle: (context) => ok(programOf(context) ?? { enabled: false }),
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
        },
        wallet: { enabled: moduleOn(context, "shop_wallet"), balanceRupees: paiseToRupees(entry?.walletBalancePaise ?? 0) },
        // The codes stay on the server; the bill sees how many and their last characters.
        giftCards: cards.map((card) => ({ id: card.id, codeLast4: card.code.slice(-4), balanceRupees: paiseToRupees(card.balancePaise), status: card.status })),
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
];
