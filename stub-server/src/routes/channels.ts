// Food-delivery channels of a restaurant: sales per platform for a period,
// the commission settings, and the payouts recorded against them. Settings
// and payouts show profit, so they are for roles that may see it.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { reportBounds } from "../../../web/lib/reports/report-dates.js";
import type { StubChannelSettings } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route, type RouteContext } from "../router.js";
import { paiseOf } from "../paise.js";

const CHANNELS = ["SWIGGY", "ZOMATO", "OTHER_AGGREGATOR"] as const;
const PAYOUT_LIST_LIMIT = 50;

const TEXTS = {
  insufficientPermissions: "Insufficient permissions",
  periodOrder: "Period end must not be before period start",
} as const;

const isoDay = z.string().regex(/^\d{4}-\d{2}-\d{2}$/, "Use a date as YYYY-MM-DD");
const paise = z.number().int().min(0).max(100_000_000_000);

const settingsSchema = z.object({
  swiggyCommissionPercent: z.number().min(0).max(100),
  zomatoCommissionPercent: z.number().min(0).max(100),
  packagingChargePaise: paise,
});

const payoutSchema = z.object({
  channel: z.enum(CHANNELS),
  periodStart: isoDay,
  periodEnd: isoDay,
  grossPaise: paise,
  commissionPaise: paise.optional().default(0),
  netPayoutPaise: paise,
});

function requireProfitView(context: RouteContext): void {
  if (!roleHasPermission(scopeOf(context).membership.role, "shop.profit.view")) {
    throw new ApiFailure(403, "FORBIDDEN", TEXTS.insufficientPermissions);
  }
}

function settingsOf(context: RouteContext): StubChannelSettings {
  const { organization } = scopeOf(context);
  const found = context.state.data.channelSettings.find((entry) => entry.organizationId === organization.id);
  return found ?? { organizationId: organization.id, swiggyCommissionPercent: 22, zomatoCommissionPercent: 22, packagingChargePaise: 0 };
}

function settingsView({ organizationId: _organization, ...view }: StubChannelSettings) {
  return view;
}

export const channelRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/channels",
    access: "organization",
    handle: (context) => {
      requireProfitView(context);
      const { query } = context.request;
      if (query.get("report") !== "sales") return ok(settingsView(settingsOf(context)));
      const { organization } = scopeOf(context);
      const bounds = reportBounds(
        { period: query.get("period"), date: query.get("date"), from: query.get("from"), to: query.get("to") },
        new Date(context.state.now()),
        organization.timezone,
      );
      const settings = settingsOf(context);
      const channels = CHANNELS.map((channel) => {
        const sales = context.state.data.sales.filter((sale) => {
          const at = Date.parse(sale.createdAt);
          const saleChannel = (sale as { channel?: string }).channel;
          return sale.organizationId === organization.id && saleChannel === channel && at >= bounds.start && at <= bounds.end;
        });
        const grossPaise = sales.reduce((sum, sale) => sum + paiseOf(sale.totalRupees), 0);
        const percent = channel === "SWIGGY" ? settings.swiggyCommissionPercent : channel === "ZOMATO" ? settings.zomatoCommissionPercent : 0;
        const commissionPaise = Math.round((grossPaise * percent) / 100);
        return { channel, orderCount: sales.length, grossPaise: String(grossPaise), commissionPaise: String(commissionPaise), netPaise: String(grossPaise - commissionPaise) };
      }).filter((row) => row.orderCount > 0);
      return ok({ channels });
    },
  },
  {
    method: "PUT",
    path: "/api/v1/shop/channels",
    access: "organization",
    handle: (context) => {
      requireProfitView(context);
      const body = parseBody(settingsSchema, context.request.body);
      const { organization } = scopeOf(context);
      const next: StubChannelSettings = { organizationId: organization.id, ...body };
      const data = context.state.data;
      data.channelSettings = [...data.channelSettings.filter((entry) => entry.organizationId !== organization.id), next];
      return ok(settingsView(next));
    },
  },
  {
    method: "GET",
    path: "/api/v1/shop/payouts",
    access: "organization",
    handle: (context) => {
      requireProfitView(context);
      const { organization } = scopeOf(context);
      const payouts = context.state.data.payouts
        .filter((payout) => payout.organizationId === organization.id)
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
        .slice(0, PAYOUT_LIST_LIMIT)
        .map(({ organizationId: _organization, ...view }) => ({
          ...view,
          grossPaise: String(view.grossPaise),
          commissionPaise: String(view.commissionPaise),
          netPayoutPaise: String(view.netPayoutPaise),
        }));
      return ok({ payouts });
    },
  },
  {
    method: "POST",
    path: "/api/v1/shop/payouts",
    access: "organization",
    handle: (context) => {
      requireProfitView(context);
      const body = parseBody(payoutSchema, context.request.body);
      if (body.periodEnd < body.periodStart) throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.periodOrder);
      const { organization } = scopeOf(context);
      const payout = {
        id: randomUUID(),
        organizationId: organization.id,
        ...body,
        status: "RECORDED",
        createdAt: new Date(context.state.now()).toISOString(),
      };
      context.state.data.payouts.push(payout);
      return ok({ id: payout.id, status: payout.status }, 201);
    },
  },
];
