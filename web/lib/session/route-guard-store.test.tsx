// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { useAuthStore } from "./auth-store";
import { setCashierPreview } from "../access/cashier-access";
import type { RouteGuardState } from "../access/route-guard";
import { resolveLandingRouteFromStore, useRouteGuardState } from "./route-guard-store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const seen: RouteGuardState[] = [];

function Probe() {
  seen.push(useRouteGuardState());
  return null;
}

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  seen.length = 0;
  localStorage.clear();
  useAuthStore.setState({
    initialized: true,
    status: "authenticated",
    sessionVerified: true,
    activeBusinessType: "SHOPKEEPER",
    role: "OWNER",
    linkedStaffId: null,
    isPlatformAdmin: false,
  });
  container = document.createElement("div");
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
});

describe("the guard over the live session", () => {
  it("follows the session store and the cashier preview switch", () => {
    act(() => root.render(<Probe />));
    expect(seen.at(-1)).toMatchObject({ role: "OWNER", businessType: "SHOPKEEPER", cashierPreviewMode: false });
    const renders = seen.length;

    act(() => useAuthStore.setState({ error: "unrelated" }));
    expect(seen.length).toBe(renders);

    act(() => setCashierPreview(true));
    expect(seen.at(-1)?.cashierPreviewMode).toBe(true);

    act(() => useAuthStore.setState({ role: "PARTNER" }));
    expect(seen.at(-1)?.role).toBe("PARTNER");
  });

  it("lands from the store's session", () => {
    useAuthStore.setState({ activeBusinessType: "WHOLESALE" });
    expect(resolveLandingRouteFromStore("//evil.example")).toBe("/shop/inventory");
    expect(resolveLandingRouteFromStore("/wholesale/orders?x=1")).toBe("/wholesale/orders");
  });
});
