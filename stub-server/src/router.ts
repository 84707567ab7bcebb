// Route tables: each module exports its routes, the server matches them in
// order. Paths are literal segments and ":name" parameters.
import type { OrgRole, StubBranch, StubMembership, StubOrganization, StubUser } from "./fixture.js";
import type { Answer, ParsedRequest } from "./http.js";
import type { StubState } from "./state.js";

/** Who may call a route: anyone, a signed-in user, or a member of the organisation in the headers. */
export type RouteAccess = "public" | "user" | "organization";

export interface Session {
  user: StubUser;
}

export interface OrganizationScope {
  organization: StubOrganization;
  membership: StubMembership;
  /** The branch the headers name, null for none, or "all". */
  branch: StubBranch | "all" | null;
}

export interface RouteContext {
  state: StubState;
  request: ParsedRequest;
  params: Record<string, string>;
  session: Session | null;
  scope: OrganizationScope | null;
}

export interface Route {
  method: string;
  path: string;
  access: RouteAccess;
  /** Roles allowed on an organisation route; every role when absent. */
  roles?: readonly OrgRole[];
  handle: (context: RouteContext) => Answer;
}

/** The route and its parameters for a request, or null. */
export function matchRoute(
  routes: readonly Route[],
  method: string,
  path: string,
): { route: Route; params: Record<string, string> } | "method-not-allowed" | null {
  const pathSegments = path.split("/");
  let pathMatched = false;
  for (const route of routes) {
    const routeSegments = route.path.split("/");
    if (routeSegments.length !== pathSegments.length) continue;
    const params: Record<string, string> = {};
    const matches = routeSegments.every((segment, index) => {
      const actual = pathSegments[index] ?? "";
      if (segment.startsWith(":")) {
        if (actual === "") return false;
        try {
          params[segment.slice(1)] = decodeURIComponent(actual);
        } catch {
          return false;
        }
        return true;
      }
      return segment === actual;
    });
    if (!matches) continue;
    pathMatched = true;
    if (route.method === method) return { route, params };
  }
  return pathMatched ? "method-not-allowed" : null;
}

/** Both set by the dispatcher before a handler of that access runs. */
export function sessionOf(context: RouteContext): Session {
  if (!context.session) throw new Error(`route ${context.request.path} reached without a session`);
  return context.session;
}

export function scopeOf(context: RouteContext): OrganizationScope {
  if (!context.scope) throw new Error(`route ${context.request.path} reached without an organisation`);
  return context.scope;
}
