// The platform administrators' console: every organisation and membership,
// module switches, the silent-printing flag and the messaging sender of each
// organisation. Signed-out callers get 401 from the dispatcher; anyone who is
// not a platform administrator gets 403 here, whatever their role in an
// organisation. The sender's access token is write-only: it is never answered.
import { z } from "zod";

import type { FixtureData, StubOrganization } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { sessionOf, type Route, type RouteContext } from "../router.js";
import type { StubState } from "../state.js";
import { readStorage, STORAGE_QUOTA_BYTES } from "./account-storage.js";

export const OPS_TEXTS = {
  adminOnly: "Platform administrator access required",
  notFound: "Organization not found",
} as const;

export const DEFAULT_TEMPLATE_NAME = "orvane_shop_invoice";
const MAX_TAKE = 200;

interface WhatsAppSender {
  wabaId: string | null;
  phoneNumberId: string | null;
  accessToken: string | null;
  templateName: string;
  templateLanguage: string;
  enabled: boolean;
  autoSendInvoices: boolean;
  displaySenderLabel: string | null;
}

const senders = new WeakMap<FixtureData, Map<string, WhatsAppSender>>();

function sendersOf(state: StubState): Map<string, WhatsAppSender> {
  let map = senders.get(state.data);
  if (!map) {
    map = new Map();
    senders.set(state.data, map);
  }
  return map;
}

function senderOf(state: StubState, organizationId: string): WhatsAppSender {
  return (
    sendersOf(state).get(organizationId) ?? {
      wabaId: null,
      phoneNumberId: null,
      accessToken: null,
      templateName: DEFAULT_TEMPLATE_NAME,
      templateLanguage: "en",
      enabled: false,
      autoSendInvoices: false,
      displaySenderLabel: null,
    }
  );
}

/** The stored configuration as answered: the token itself never leaves the server. */
function senderView(sender: WhatsAppSender) {
  const { accessToken, ...rest } = sender;
  return { ...rest, hasStoredToken: accessToken !== null };
}

function requireAdmin(context: RouteContext): void {
  if (!sessionOf(context).user.isPlatformAdmin) throw new ApiFailure(403, "FORBIDDEN", OPS_TEXTS.adminOnly);
}

function takeOf(context: RouteContext): number {
  const take = Number(context.request.query.get("take") ?? "50");
  return Number.isInteger(take) && take > 0 ? Math.min(take, MAX_TAKE) : 50;
}

function queryOf(context: RouteContext): string {
  return (context.request.query.get("q") ?? "").trim().toLowerCase();
}

function organizationOf(context: RouteContext): StubOrganization {
  const organization = context.state.data.organizations.find((entry) => entry.id === context.params.id);
  if (!organization) throw new ApiFailure(404, "NOT_FOUND", OPS_TEXTS.notFound);
  return organization;
}

function membersOf(state: StubState, organizationId: string) {
  return state.data.memberships
    .filter((membership) => membership.organizationId === organizationId)
    .map((membership) => {
      const user = state.findUser(membership.userId);
      return { id: `${organizationId}:${membership.userId}`, role: membership.role, user: { name: user?.name ?? null, email: user?.email ?? null } };
    });
}

function shopSettingsOf(organization: StubOrganization): Record<string, unknown> {
  const shop = organization.settings.shop;
  return typeof shop === "object" && shop !== null && !Array.isArray(shop) ? (shop as Record<string, unknown>) : {};
}

function detailView(state: StubState, organization: StubOrganization) {
  const measurement = readStorage(state, organization.id);
  const used = measurement.dataBytes + measurement.fileBytes;
  return {
    org: {
      id: organization.id,
      name: organization.name,
      businessType: organization.businessType,
      shopSector: organization.shopSector,
      enableStaff: organization.enableStaff,
      settings: structuredClone(organization.settings),
      memberCount: state.data.memberships.filter((membership) => membership.organizationId === organization.id).length,
      staffCount: state.data.staff.filter((staff) => staff.organizationId === organization.id && staff.status === "ACTIVE").length,
      inventorySkuCount: state.data.items.filter((item) => (item as unknown as { organizationId?: string }).organizationId === organization.id).length,
      onboardingCompleteAt: "2025-01-06T04:30:00.000Z",
      members: membersOf(state, organization.id),
      silentThermalPrintBeta: shopSettingsOf(organization).silentThermalPrintBeta === true,
      storageUsedBytes: String(used),
      storageQuotaBytes: String(STORAGE_QUOTA_BYTES),
    },
    storage: {
      usedBytes: String(used),
      dataBytes: String(measurement.dataBytes),
      fileBytes: String(measurement.fileBytes),
      quotaBytes: String(STORAGE_QUOTA_BYTES),
      lastMeasuredAt: measurement.lastMeasuredAt,
      measurementPending: measurement.pending,
    },
  };
}

const patchSchema = z.union([
  z.object({ modules: z.record(z.string(), z.boolean()) }),
  z.object({ flags: z.object({ silentThermalPrintBeta: z.boolean() }) }),
]);

const optionalText = z.string().trim().max(200).nullable().optional();
const senderSchema = z.object({
  wabaId: optionalText,
  phoneNumberId: optionalText,
  accessToken: z.string().trim().min(1).max(4000).optional(),
  templateName: z.string().trim().max(200).optional(),
  templateLanguage: z.string().trim().max(20).optional(),
  enabled: z.boolean(),
  autoSendInvoices: z.boolean(),
  displaySenderLabel: optionalText,
});

const blankToNull = (value: string | null | undefined) => (value === undefined || value === null || value === "" ? null : value);

export const opsRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/ops/organizations",
    access: "user",
    handle: (context) => {
      requireAdmin(context);
      const { state } = context;
      const q = queryOf(context);
      const rows = state.data.organizations
        .map((organization) => ({
          id: organization.id,
          name: organization.name,
          businessType: organization.businessType,
          members: membersOf(state, organization.id).map(({ user, role }) => ({ user, role })),
          plan: "standard",
        }))
        .filter((row) => q === "" || row.name.toLowerCase().includes(q) || row.members.some(({ user }) => (user.email ?? "").toLowerCase().includes(q)));
      return ok({ items: rows.slice(0, takeOf(context)), total: rows.length });
    },
  },
  {
    method: "GET",
    path: "/api/v1/ops/users",
    access: "user",
    handle: (context) => {
      requireAdmin(context);
      const { state } = context;
      const q = queryOf(context);
      const rows = state.data.memberships
        .map((membership) => {
          const user = state.findUser(membership.userId);
          const organization = state.data.organizations.find((entry) => entry.id === membership.organizationId);
          return {
            user: { name: user?.name ?? null, email: user?.email ?? null },
            organization: { id: membership.organizationId, name: organization?.name ?? "" },
            role: membership.role,
            status: "ACTIVE",
          };
        })
        .filter((row) => q === "" || [row.user.name, row.user.email, row.organization.name].some((text) => (text ?? "").toLowerCase().includes(q)));
      return ok({ items: rows.slice(0, takeOf(context)), total: rows.length });
    },
  },
  {
    method: "GET",
    path: "/api/v1/ops/organizations/:id",
    access: "user",
    handle: (context) => {
      requireAdmin(context);
      return ok(detailView(context.state, organizationOf(context)));
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/ops/organizations/:id",
    access: "user",
    handle: (context) => {
      requireAdmin(context);
      const organization = organizationOf(context);
      const body = parseBody(patchSchema, context.request.body);
      if ("modules" in body) {
        const current = typeof organization.settings.modules === "object" && organization.settings.modules !== null ? (organization.settings.modules as Record<string, boolean>) : {};
        const modules = { ...current, ...body.modules };
        // The CA pack belongs to Books: Books off takes it along.
        if (body.modules.accounts === false) modules.ca_pack = false;
        organization.settings = { ...organization.settings, modules };
        organization.enabledModules = { ...organization.enabledModules, ...modules };
        if (typeof modules.staff === "boolean") organization.enableStaff = modules.staff;
      } else {
        organization.settings = { ...organization.settings, shop: { ...shopSettingsOf(organization), silentThermalPrintBeta: body.flags.silentThermalPrintBeta } };
      }
      return ok(detailView(context.state, organization));
    },
  },
  {
    method: "GET",
    path: "/api/v1/ops/organizations/:id/whatsapp",
    access: "user",
    handle: (context) => {
      requireAdmin(context);
      return ok(senderView(senderOf(context.state, organizationOf(context).id)));
    },
  },
  {
    method: "PUT",
    path: "/api/v1/ops/organizations/:id/whatsapp",
    access: "user",
    handle: (context) => {
      requireAdmin(context);
      const organization = organizationOf(context);
      const body = parseBody(senderSchema, context.request.body);
      const current = senderOf(context.state, organization.id);
      const next: WhatsAppSender = {
        wabaId: blankToNull(body.wabaId),
        phoneNumberId: blankToNull(body.phoneNumberId),
        // No token in the request keeps the stored one: rotating is the only way to change it.
        accessToken: body.accessToken ?? current.accessToken,
        templateName: body.templateName || DEFAULT_TEMPLATE_NAME,
        templateLanguage: body.templateLanguage || "en",
        enabled: body.enabled,
        autoSendInvoices: body.autoSendInvoices,
        displaySenderLabel: blankToNull(body.displaySenderLabel),
      };
      sendersOf(context.state).set(organization.id, next);
      return ok(senderView(next));
    },
  },
];
