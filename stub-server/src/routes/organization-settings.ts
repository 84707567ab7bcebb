// The active organisation's record and the owner's changes to it: the
// business profile, scheduled deletion, branch sharing and branch heads.
// Only the owner may change them; the server refuses everyone else whatever
// the page shows.
import { z } from "zod";

import { BRANCH_SHARING_SETTINGS_KEY } from "../branch-sharing.js";
import type { OrgRole, StubOrganization } from "../fixture.js";
import { isOrgManager } from "../../../web/lib/access/org-permissions.js";
import { ACCESS_TEXTS } from "../access.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { membershipsOf, organizationListEntryView, organizationSummary } from "../views.js";

const OWNER_ONLY: readonly OrgRole[] = ["OWNER"];
const OWNER_OR_PARTNER: readonly OrgRole[] = ["OWNER", "PARTNER"];
/** How long a scheduled deletion waits, so the owner can cancel. */
export const DELETION_DELAY_MS = 24 * 3600_000;
const DEFAULT_COMPLETION_DAYS = 30;

export const ORGANIZATION_SETTINGS_TEXTS = {
  notFound: "Organization not found",
  primaryOrganization: "Your primary organization cannot be deleted",
  alreadyScheduled: "Deletion is already scheduled",
  nothingScheduled: "No deletion is scheduled",
  branchNotFound: "Branch not found",
  staffNotFound: "Staff member not found",
  logoType: "Logo must be a PNG, JPEG, WebP or SVG image",
} as const;

const LOGO_DATA_URL = /^data:image\/(png|jpeg|webp|svg\+xml)[;,]/;

/** A logo is an image address or a data URL of one of the logo image types; anything else is refused. */
function checkLogo(settings: Record<string, unknown> | undefined): void {
  const shop = settings?.shop;
  if (!isPlainRecord(shop) || shop.logoUrl === undefined || shop.logoUrl === null) return;
  const logo = shop.logoUrl;
  const ok = typeof logo === "string" && (LOGO_DATA_URL.test(logo) || /^https:\/\//.test(logo));
  if (!ok) throw new ApiFailure(400, "VALIDATION_ERROR", ORGANIZATION_SETTINGS_TEXTS.logoType);
}

const plainRecord = z.record(z.string(), z.unknown());

const organizationPatchSchema = z.object({
  name: z.string().trim().min(1).max(120).optional(),
  businessType: z.enum(["WHOLESALE", "SHOPKEEPER", "SERVICE", "CONTRACTOR", "ARCHITECT"]).optional(),
  defaultCompletionDays: z.number().int().min(1).max(3650).optional(),
  shopBusinessTypes: z.array(z.string().min(1)).max(20).optional(),
  shopCustomBusinessType: z.string().trim().max(120).nullable().optional(),
  shopSector: z.null().optional(),
  settings: plainRecord.optional(),
  /** The set-up checklist marked done (true) or opened again (false). */
  onboardingComplete: z.boolean().optional(),
});

const branchScope = z.enum(["SHARED", "ISOLATED"]);
const branchSharingPatchSchema = z.object({
  preset: z.enum(["independent", "one_shop", "hq_warehouse", "custom"]),
  customers: branchScope,
  inventory: branchScope,
  udhaar: branchScope,
});

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Settings are merged key by key at the top and inside the shop settings, so a
 * save of one part (the label brand alone) keeps the rest.
 */
export function mergeOrganizationSettings(current: Record<string, unknown>, changes: Record<string, unknown>): Record<string, unknown> {
  const merged: Record<string, unknown> = { ...current };
  for (const [key, value] of Object.entries(changes)) {
    const before = merged[key];
    merged[key] = key === "shop" && isPlainRecord(before) && isPlainRecord(value) ? { ...before, ...value } : structuredClone(value);
  }
  return merged;
}

export function organizationRecordView(organization: StubOrganization) {
  return {
    ...organizationSummary(organization),
    defaultCompletionDays: organization.defaultCompletionDays ?? DEFAULT_COMPLETION_DAYS,
    scheduledDeletionAt: organization.scheduledDeletionAt ?? null,
    onboardingCompleteAt: organization.onboardingCompleteAt ?? null,
  };
}

function moduleFlagsOf(settings: Record<string, unknown>): Record<string, boolean> | null {
  const modules = settings.modules;
  if (!isPlainRecord(modules)) return null;
  return Object.fromEntries(Object.entries(modules).map(([key, value]) => [key, value === true]));
}

/** Applies a business profile change; the module switches also become the session's module map. */
export function applyOrganizationPatch(organization: StubOrganization, body: z.infer<typeof organizationPatchSchema>): void {
  if (body.name !== undefined) organization.name = body.name;
  if (body.businessType !== undefined) organization.businessType = body.businessType;
  if (body.defaultCompletionDays !== undefined) organization.defaultCompletionDays = body.defaultCompletionDays;
  if (body.settings !== undefined) organization.settings = mergeOrganizationSettings(organization.settings, body.settings);
  if (body.shopBusinessTypes !== undefined) {
    const shop = isPlainRecord(organization.settings.shop) ? organization.settings.shop : {};
    const custom = body.shopCustomBusinessType ?? undefined;
    organization.settings.shop = { ...shop, businessTypes: [...body.shopBusinessTypes], ...(custom ? { customBusinessType: custom } : {}) };
    if (!custom) delete (organization.settings.shop as Record<string, unknown>).customBusinessType;
    organization.shopSector = body.shopBusinessTypes[0] ?? null;
  }
  if (body.shopSector === null) organization.shopSector = null;
  const modules = moduleFlagsOf(organization.settings);
  if (modules) {
    organization.enabledModules = { ...organization.enabledModules, ...modules };
    if (typeof modules.staff === "boolean") organization.enableStaff = modules.staff;
  }
}

/** The inventory tools' label switch, which partners may change too: nothing but shop.showCostCodeOnLabel. */
function isCostCodeLabelSwitch(profile: Record<string, unknown>): boolean {
  const keys = Object.keys(profile);
  const shop = isPlainRecord(profile.settings) ? profile.settings.shop : undefined;
  return (
    keys.length === 1 &&
    keys[0] === "settings" &&
    isPlainRecord(profile.settings) &&
    Object.keys(profile.settings).length === 1 &&
    isPlainRecord(shop) &&
    Object.keys(shop).length === 1 &&
    typeof shop.showCostCodeOnLabel === "boolean"
  );
}

function ownedOrganization(state: StubState, userId: string, organizationId: string) {
  const found = membershipsOf(state, state.findUser(userId)!).find(({ organization }) => organization.id === organizationId);
  // Someone else's organisation is refused the same whether it exists or not.
  if (!found) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.notAMember);
  if (found.membership.role !== "OWNER") throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
  return found;
}

export const organizationSettingsRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/organizations",
    access: "organization",
    handle: (context) => ok(organizationRecordView(scopeOf(context).organization)),
  },
  {
    method: "PATCH",
    path: "/api/v1/organizations",
    access: "organization",
    handle: (context) => {
      const { organization, membership } = scopeOf(context);
      const body = parseBody(organizationPatchSchema, context.request.body);
      // Marking the set-up checklist done is a manager's step; every other change is the owner's.
      const { onboardingComplete, ...profile } = body;
      const allowed =
        Object.keys(profile).length === 0
          ? isOrgManager(membership.role)
          : isCostCodeLabelSwitch(profile)
            ? (OWNER_OR_PARTNER as readonly string[]).includes(membership.role)
            : (OWNER_ONLY as readonly string[]).includes(membership.role);
      if (!allowed) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
      checkLogo(body.settings);
      applyOrganizationPatch(organization, profile);
      if (onboardingComplete !== undefined) {
        organization.onboardingCompleteAt = onboardingComplete ? new Date(context.state.now()).toISOString() : null;
      }
      return ok(organizationRecordView(organization));
    },
  },
  {
    method: "DELETE",
    path: "/api/v1/organizations/:id",
    access: "user",
    handle: (context) => {
      const { state, params } = context;
      const user = sessionOf(context).user;
      const { membership, organization } = ownedOrganization(state, user.id, params.id ?? "");
      const memberships = membershipsOf(state, user);
      if (memberships[0]?.organization.id === organization.id) {
        throw new ApiFailure(400, "PRIMARY_ORGANIZATION", ORGANIZATION_SETTINGS_TEXTS.primaryOrganization);
      }
      if (organization.scheduledDeletionAt) throw new ApiFailure(409, "CONFLICT", ORGANIZATION_SETTINGS_TEXTS.alreadyScheduled);
      organization.scheduledDeletionAt = new Date(state.now() + DELETION_DELAY_MS).toISOString();
      const next = memberships.find((entry) => entry.organization.id !== organization.id && !entry.organization.scheduledDeletionAt);
      return ok({
        nextOrganizationId: next?.organization.id ?? null,
        scheduledOrganizationName: organization.name,
        scheduledDeletionAt: organization.scheduledDeletionAt,
        organization: organizationListEntryView(state, membership, organization),
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/organizations/:id/deletion/cancel",
    access: "user",
    handle: (context) => {
      const { state, params } = context;
      const { membership, organization } = ownedOrganization(state, sessionOf(context).user.id, params.id ?? "");
      if (!organization.scheduledDeletionAt) throw new ApiFailure(409, "CONFLICT", ORGANIZATION_SETTINGS_TEXTS.nothingScheduled);
      organization.scheduledDeletionAt = null;
      return ok(organizationListEntryView(state, membership, organization));
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/shop/branches/settings",
    access: "organization",
    roles: OWNER_ONLY,
    handle: (context) => {
      const { organization } = scopeOf(context);
      const body = parseBody(branchSharingPatchSchema, context.request.body);
      const branchCount = context.state.data.branches.filter((branch) => branch.organizationId === organization.id).length;
      organization.settings[BRANCH_SHARING_SETTINGS_KEY] = { enabled: branchCount > 1, ...body };
      return ok(organization.settings[BRANCH_SHARING_SETTINGS_KEY]);
    },
  },
  {
    method: "GET",
    path: "/api/v1/staff",
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const status = request.query.get("status");
      const staff = state.data.staff
        .filter((entry) => entry.organizationId === organization.id && (status === null || entry.status === status))
        .map((entry) => ({ id: entry.id, name: entry.name, roleTitle: entry.role, phone: entry.phone, status: entry.status, branchId: entry.branchId }));
      return ok(staff);
    },
  },
];
