// Health, published app versions, and the desktop updater's endpoint.
import { ok, type Answer } from "../http.js";
import type { Route } from "../router.js";

/** -1, 0 or 1 comparing dotted version numbers ("1.0.10" after "1.0.9"). */
export function compareVersions(left: string, right: string): number {
  const leftParts = left.split(/[.+-]/).map((part) => Number.parseInt(part, 10) || 0);
  const rightParts = right.split(/[.+-]/).map((part) => Number.parseInt(part, 10) || 0);
  for (let index = 0; index < Math.max(leftParts.length, rightParts.length); index += 1) {
    const difference = (leftParts[index] ?? 0) - (rightParts[index] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}

const NO_UPDATE: Answer = { status: 204 };

export const systemRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/health",
    access: "public",
    handle: ({ state }) => ok({ timestamp: new Date(state.now()).toISOString() }),
  },
  {
    method: "GET",
    path: "/api/v1/app/version",
    access: "public",
    handle: ({ state }) => ok(structuredClone(state.appVersions)),
  },
  {
    // The updater reads the manifest itself, so it is not enveloped.
    method: "GET",
    path: "/api/desktop-updates/:target/:arch/:currentVersion",
    access: "public",
    handle: ({ state, params }) => {
      const update = state.desktopUpdate;
      if (!update || compareVersions(update.version, params.currentVersion ?? "0") <= 0) return NO_UPDATE;
      return { status: 200, body: structuredClone(update) };
    },
  },
];
