// The user's organisations and switching between them. These are the
// session's own calls: they answer for the user whatever organisation the
// headers name, so a stale stored organisation cannot lock the user out.
import { safeInAppPath } from "../../../web/lib/shell/in-app-path.js";
import { API_HEADERS, organizationSwitchRequestSchema } from "../../../web/lib/contract/server-contract.js";
import { ACCESS_TEXTS } from "../access.js";
import { ApiFailure, headerValue, ok, parseBody } from "../http.js";
import { sessionOf, type Route } from "../router.js";
import { membershipsOf, organizationListEntryView } from "../views.js";
import { organizationSettingsRoutes } from "./organization-settings.js";

/** Organisations one account may belong to in this edition. */
export const MAX_ORGANIZATIONS_PER_USER = 1;

const DEFAULT_LANDING_PATH = "/dashboard";

/** A same-site path to return to (the client's own check); anything else lands on the dashboard. */
function safeReturnPath(returnTo: string | undefined): string {
  return safeInAppPath(returnTo) ?? DEFAULT_LANDING_PATH;
}

export const organizationRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/organizations/list",
    access: "user",
    handle: (context) => {
      const { state, request } = context;
      const memberships = membershipsOf(state, sessionOf(context).user);
      const requested = headerValue(request.headers, API_HEADERS.organizationId);
      const active =
        memberships.find(({ organization }) => organization.id === requested) ?? memberships[0] ?? null;
      return ok({
        organizations: memberships.map(({ membership, organization }) => organizationListEntryView(state, membership, organization)),
        activeOrganizationId: active?.organization.id ?? null,
        canCreateMore: memberships.length < MAX_ORGANIZATIONS_PER_USER,
        maxOrganizations: MAX_ORGANIZATIONS_PER_USER,
      });
    },
  },
  {
    method: "POST",
    path: "/api/v1/organizations/switch",
    access: "user",
    handle: (context) => {
      const { state, request } = context;
      const { organizationId, returnTo } = parseBody(organizationSwitchRequestSchema, request.body);
      const target = membershipsOf(state, sessionOf(context).user).find(({ organization }) => organization.id === organizationId);
      if (!target) throw new ApiFailure(403, "FORBIDDEN", ACCESS_TEXTS.notAMember);
      return ok({
        redirectTo: safeReturnPath(returnTo),
        organization: organizationListEntryView(state, target.membership, target.organization),
      });
    },
  },
  // The record itself, the owner's changes and the branch settings.
  ...organizationSettingsRoutes,
];
