// PATCH /api/v1/shop/branches/:id carries two kinds of change: a branch's
// head (owner only, answered here) and the branch's UPI fields (answered by
// the shop settings routes, with their own role rule). One path, so one
// route that hands the second kind on.
import { z } from "zod";

import { ACCESS_TEXTS } from "../access.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route } from "../router.js";
import { shopSettingsRoutes } from "./shop-settings.js";

export const BRANCH_HEAD_TEXTS = {
  branchNotFound: "Branch not found",
  staffNotFound: "Staff member not found",
} as const;

const branchHeadSchema = z.object({ headStaffId: z.string().trim().min(1).nullable() });
const BRANCH_PATH = "/api/v1/shop/branches/:id";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export const branchHeadRoutes: Route[] = [
  {
    method: "PATCH",
    path: BRANCH_PATH,
    access: "organization",
    handle: (context) => {
      const { state, params, request } = context;
      const { organization, membership } = scopeOf(context);
      if (!isRecord(request.body) || !("headStaffId" in request.body)) {
        const upiRoute = shopSettingsRoutes.find((route) => route.method === "PATCH" && route.path.replace(/:[A-Za-z]+$/, ":id") === BRANCH_PATH);
        if (!upiRoute) throw new ApiFailure(400, "VALIDATION_ERROR", "Please check your input and try again.");
        if (upiRoute.roles && !upiRoute.roles.includes(membership.role)) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
        const name = upiRoute.path.slice(upiRoute.path.lastIndexOf(":") + 1);
        return upiRoute.handle({ ...context, params: { ...params, [name]: params.id ?? "" } });
      }
      if (membership.role !== "OWNER") throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
      const branch = state.data.branches.find((candidate) => candidate.id === params.id && candidate.organizationId === organization.id);
      if (!branch) throw new ApiFailure(404, "NOT_FOUND", BRANCH_HEAD_TEXTS.branchNotFound);
      const { headStaffId } = parseBody(branchHeadSchema, request.body);
      if (headStaffId !== null && !state.data.staff.some((staff) => staff.id === headStaffId && staff.organizationId === organization.id)) {
        throw new ApiFailure(400, "VALIDATION_ERROR", BRANCH_HEAD_TEXTS.staffNotFound);
      }
      branch.headStaffId = headStaffId;
      return ok({ id: branch.id, code: branch.code, name: branch.name, isDefault: branch.isDefault, headStaffId });
    },
  },
];
