// The organisation's members and invitations to join it. Only members who may
// invite (the owner) see the list or invite; only the invitable roles can be
// given, never OWNER; a link invitation is single-use and expires.
import { z } from "zod";

import { roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { EMAIL_PATTERN } from "../../../web/lib/vocabulary/input-limits.js";
import { ACCESS_TEXTS } from "../access.js";
import type { StubMembership } from "../fixture.js";
import { ApiFailure, headerValue, ok, parseBody } from "../http.js";
import { scopeOf, sessionOf, type Route, type RouteContext } from "../router.js";
import { createOrganizationInvitation, pendingOrganizationInvitations } from "./onboarding-invites.js";

export const INVITABLE_ROLES = ["PARTNER", "ACCOUNTANT", "VIEWER", "CASHIER", "LABEL_PRINTER"] as const;
/** How long a shareable link stays usable. */
export const INVITE_LINK_TTL_MS = 7 * 24 * 3600_000;
export const INVITE_EMAIL_TTL_MS = 14 * 24 * 3600_000;

export const MEMBER_TEXTS = {
  invalidEmail: "Enter a valid email address",
  alreadyMember: "This person is already a member",
  memberNotFound: "Member not found",
  branchNotFound: "Branch not found",
} as const;

const roleSchema = z.enum(INVITABLE_ROLES);
const inviteSchema = z.object({ email: z.string().trim().max(254), role: roleSchema });
const linkSchema = z.object({ role: roleSchema });
const scopeSchema = z.union([
  z.object({ userId: z.string().min(1), inventoryBranchScope: z.literal("ALL") }),
  z.object({ userId: z.string().min(1), inventoryBranchScope: z.literal("SINGLE"), inventoryBranchId: z.string().min(1) }),
  z.object({ userId: z.string().min(1), canViewAllBranches: z.boolean() }),
]);

/** The path's organisation must be the one the headers name, and the caller must be allowed to invite. */
function inviterScope(context: RouteContext) {
  const scope = scopeOf(context);
  if (context.params.orgId !== scope.organization.id) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.notAMember);
  if (!roleHasPermission(scope.membership.role, "org.invite")) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
  return scope;
}

function memberView(context: RouteContext, membership: StubMembership) {
  const user = context.state.findUser(membership.userId);
  const single = membership.branchIds !== null && membership.branchIds.length === 1 ? membership.branchIds[0] ?? null : null;
  return {
    id: `${membership.organizationId}:${membership.userId}`,
    userId: membership.userId,
    user: { name: user?.name ?? null, email: user?.email ?? null },
    role: membership.role,
    partnerProjectCount: 0,
    partnerProjects: [],
    inventoryBranchScope: single ? "SINGLE" : "ALL",
    inventoryBranchId: single,
    canViewAllBranches: membership.canViewAllBranches ?? false,
  };
}

function webOrigin(context: RouteContext): string {
  const origin = headerValue(context.request.headers, "origin");
  if (origin && /^https?:\/\/[^/\s]+$/.test(origin)) return origin;
  return `http://${headerValue(context.request.headers, "host") ?? "127.0.0.1"}`;
}

export const memberRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/organizations/:orgId/members",
    access: "organization",
    handle: (context) => {
      const { organization } = inviterScope(context);
      const members = context.state.data.memberships.filter((entry) => entry.organizationId === organization.id).map((entry) => memberView(context, entry));
      // The pending invitations travel beside the list, so a caller reading only the list is unchanged.
      return { status: 200, body: { data: members, invitations: pendingOrganizationInvitations(context.state, organization.id) } };
    },
  },
  {
    method: "POST",
    path: "/api/v1/organizations/:orgId/members",
    access: "organization",
    handle: (context) => {
      const { organization } = inviterScope(context);
      const body = parseBody(inviteSchema, context.request.body);
      const email = body.email.toLowerCase();
      if (!EMAIL_PATTERN.test(email)) throw new ApiFailure(400, "VALIDATION_ERROR", MEMBER_TEXTS.invalidEmail);
      const existing = context.state.findUserByEmail(email);
      if (existing && context.state.data.memberships.some((entry) => entry.userId === existing.id && entry.organizationId === organization.id)) {
        throw new ApiFailure(409, "CONFLICT", MEMBER_TEXTS.alreadyMember);
      }
      createOrganizationInvitation(context.state, {
        email,
        organizationId: organization.id,
        organizationName: organization.name,
        role: body.role,
        invitedByName: sessionOf(context).user.name,
        expiresAt: context.state.now() + INVITE_EMAIL_TTL_MS,
      });
      return ok({ sent: true, email, role: body.role }, 201);
    },
  },
  {
    method: "POST",
    path: "/api/v1/organizations/:orgId/members/link",
    access: "organization",
    handle: (context) => {
      const { organization } = inviterScope(context);
      const { role } = parseBody(linkSchema, context.request.body);
      const expiresAt = context.state.now() + INVITE_LINK_TTL_MS;
      const token = createOrganizationInvitation(context.state, {
        email: null,
        organizationId: organization.id,
        organizationName: organization.name,
        role,
        invitedByName: sessionOf(context).user.name,
        expiresAt,
      });
      return ok({ url: `${webOrigin(context)}/invite/${token}`, role, expiresAt: new Date(expiresAt).toISOString() }, 201);
    },
  },
  {
    method: "PATCH",
    path: "/api/v1/organizations/:orgId/members",
    access: "organization",
    handle: (context) => {
      const { organization } = inviterScope(context);
      const body = parseBody(scopeSchema, context.request.body);
      const membership = context.state.data.memberships.find((entry) => entry.organizationId === organization.id && entry.userId === body.userId);
      if (!membership) throw new ApiFailure(404, "NOT_FOUND", MEMBER_TEXTS.memberNotFound);
      if ("canViewAllBranches" in body) {
        membership.canViewAllBranches = body.canViewAllBranches;
      } else if (body.inventoryBranchScope === "ALL") {
        membership.branchIds = null;
      } else {
        const branch = context.state.data.branches.find((entry) => entry.id === body.inventoryBranchId && entry.organizationId === organization.id);
        if (!branch) throw new ApiFailure(400, "VALIDATION_ERROR", MEMBER_TEXTS.branchNotFound);
        membership.branchIds = [branch.id];
      }
      return ok(memberView(context, membership));
    },
  },
];
