import { describe, expect, it } from "vitest";

import type { AuthStatus } from "./auth-session";
import { isDesktopScaled, isGateSignInPath, shouldBootstrapHandoff, showsSigningInScreen } from "./native-session-gate";

describe("showsSigningInScreen", () => {
  it.each<{ case: string; native: boolean; path: string; status: AuthStatus; handoff: boolean; shows: boolean }>([
    { case: "a sign-in in progress", native: true, path: "/login/", status: "authenticating", handoff: false, shows: true },
    { case: "a hand-over still loading", native: true, path: "/dashboard/", status: "loading", handoff: true, shows: true },
    { case: "a hand-over before the first bootstrap", native: true, path: "/dashboard/", status: "idle", handoff: true, shows: true },
    { case: "a hand-over on the login page", native: true, path: "/login/", status: "loading", handoff: true, shows: false },
    { case: "a settled hand-over", native: true, path: "/dashboard/", status: "authenticated", handoff: true, shows: false },
    { case: "a failed hand-over", native: true, path: "/dashboard/", status: "error", handoff: true, shows: false },
    { case: "loading without a hand-over", native: true, path: "/dashboard/", status: "loading", handoff: false, shows: false },
    { case: "a browser", native: false, path: "/dashboard/", status: "authenticating", handoff: true, shows: false },
  ])("$case: $shows", ({ case: _case, ...facts }) => {
    expect(showsSigningInScreen(facts)).toBe(facts.shows);
  });
});

describe("shouldBootstrapHandoff", () => {
  const due = { native: true, path: "/dashboard/", handoff: true, usable: false, initialized: true };

  it("bootstraps a hand-over whose session is not usable yet", () => {
    expect(shouldBootstrapHandoff(due)).toBe(true);
  });

  it.each([
    { case: "in a browser", facts: { ...due, native: false } },
    { case: "on a sign-in page", facts: { ...due, path: "/invite/_/?nativeId=x" } },
    { case: "without a hand-over", facts: { ...due, handoff: false } },
    { case: "with a usable session", facts: { ...due, usable: true } },
    { case: "before the store is initialized", facts: { ...due, initialized: false } },
  ])("not $case", ({ facts }) => {
    expect(shouldBootstrapHandoff(facts)).toBe(false);
  });

  it.each([
    { path: "/login", signIn: true },
    { path: "/auth/google/native/done/", signIn: true },
    { path: "/invite/_/", signIn: true },
    { path: "/invitations", signIn: false },
    { path: "/dashboard", signIn: false },
  ])("$path is a sign-in page: $signIn", ({ path, signIn }) => {
    expect(isGateSignInPath(path)).toBe(signIn);
  });
});

describe("isDesktopScaled", () => {
  it.each([
    { ratio: 1, scaled: false },
    { ratio: 1.25, scaled: true },
    { ratio: 1.5, scaled: true },
    { ratio: 1.75, scaled: false },
  ])("$ratio", ({ ratio, scaled }) => {
    expect(isDesktopScaled(ratio)).toBe(scaled);
  });
});
