// @vitest-environment jsdom
// The device's Developer Mode unlock as the frame and pages read it: in their
// first render where the page draws them, once a hydrated part has hydrated.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { hydrateRoot } from "react-dom/client";
import { renderToString } from "react-dom/server";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { useAuthStore } from "@/lib/session/auth-store";
import { setDevModeCode } from "@/lib/session/dev-mode";

import { useDevModeUnlock } from "./use-dev-mode";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ORG_ID = "org-test-traders";

/** What each render of the probe found: ready, unlocked. */
let seen: string[] = [];

function Probe() {
  const { ready, unlocked } = useDevModeUnlock();
  seen.push(`${ready ? "ready" : "not read"}, ${unlocked ? "unlocked" : "locked"}`);
  return <p>{unlocked ? "DEV Mode" : ""}</p>;
}

beforeEach(() => {
  seen = [];
  useAuthStore.setState({ activeOrganizationId: ORG_ID });
});

afterEach(() => {
  sessionStorage.clear();
  useAuthStore.setState(useAuthStore.getInitialState(), true);
});

describe("the Developer Mode unlock", () => {
  it.each([
    { device: "unlocked", unlock: true, expected: ["ready, unlocked"] },
    { device: "locked", unlock: false, expected: ["ready, locked"] },
  ])("is read in the first render of a part the page draws, which renders once, on a $device device", async ({ unlock, expected }) => {
    if (unlock) setDevModeCode(ORG_ID, "unlock-1");
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(<Probe />));
    expect(seen).toEqual(expected);
    act(() => root.unmount());
  });

  it("is read after hydration in a part the server rendered, which hydrates as the server drew it", async () => {
    setDevModeCode(ORG_ID, "unlock-1");
    const container = document.createElement("div");
    // The server has no device: it draws the part locked.
    container.innerHTML = renderToString(<Probe />);
    const errors: unknown[] = [];
    seen = [];
    const root = await act(async () => hydrateRoot(container, <Probe />, { onRecoverableError: (error) => errors.push(error) }));
    expect(errors).toEqual([]);
    expect([seen[0], seen[seen.length - 1]]).toEqual(["not read, locked", "ready, unlocked"]);
    expect(container.textContent).toBe("DEV Mode");
    act(() => root.unmount());
  });
});
