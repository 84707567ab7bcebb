// The checks every protected route passes: a live bearer token (401 without
// one), and for organisation routes membership of the organisation and access
// to the branch that the headers name (403 otherwise).
import { API_HEADERS, ALL_BRANCHES_ID, BEARER_PREFIX } from "../../web/lib/contract/server-contract.js";
import type { OrgRole } from "./fixture.js";
import { ApiFailure, headerValue, type ParsedRequest } from "./http.js";
import type { OrganizationScope, Session } from "./router.js";
import type { StubState } from "./state.js";

export const ACCESS_TEXTS = {
  authenticationRequired: "Authentication required",
  organizationRequired: "Organization context required",
  notAMember: "Not a member of this organization",
  branchUnavailable: "Branch is not available to you",
  insufficientPermissions: "Insufficient permissions",
} as const;

export function authenticate(state: StubState, request: ParsedRequest): Session {
  const authorization = headerValue(request.headers, API_HEADERS.authorization) ?? "";
  const token = authorization.startsWith(BEARER_PREFIX) ? authorization.slice(BEARER_PREFIX.length).trim() : "";
  const user = token === "" ? null : state.userForAccessToken(token);
  if (!user) throw new ApiFailure(401, "UNAUTHORIZED", ACCESS_TEXTS.authenticationRequired);
  return { user };
}

export function organizationScope(
  state: StubState,
  session: Session,
  request: ParsedRequest,
  roles: readonly OrgRole[] | undefined,
): OrganizationScope {
  const organizationId = headerValue(request.headers, API_HEADERS.organizationId)?.trim() ?? "";
  if (organizationId === "") throw new ApiFailure(400, "ORG_REQUIRED", ACCESS_TEXTS.organizationRequired);
  const membership = state.data.memberships.find(
    (candidate) => candidate.userId === session.user.id && candidate.organizationId === organizationId,
  );
  const organization = state.data.organizations.find((candidate) => candidate.id === organizationId);
  // An organisation the caller does not belong to is refused the same way
  // whether it exists or not, so ids cannot be probed.
  if (!membership || !organization) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.notAMember);
  if (roles && !roles.includes(membership.role)) {
    throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.insufficientPermissions);
  }

  const branchId = headerValue(request.headers, API_HEADERS.branchId)?.trim() ?? "";
  if (branchId === "") return { organization, membership, branch: null };
  if (branchId === ALL_BRANCHES_ID) {
    if (membership.branchIds !== null) throw new ApiFailure(403, "INVALID_BRANCH", ACCESS_TEXTS.branchUnavailable);
    return { organization, membership, branch: "all" };
  }
  const branch = state.data.branches.find((candidate) => candidate.id === branchId && candidate.organizationId === organizationId);
  if (!branch || (membership.branchIds !== null && !membership.branchIds.includes(branch.id))) {
    throw new ApiFailure(403, "INVALID_BRANCH", ACCESS_TEXTS.branchUnavailable);
  }
  return { organization, membership, branch };
}
