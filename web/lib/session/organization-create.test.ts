// A new account's first organisation, and joining a warehouse with its code,
// against the stub server.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installShellPage } from "@/tests/support/session-page";
import { FIXTURE_IDS, useStub } from "@/tests/support/stub-server";

import { ONBOARDING_FIXTURE } from "../../../stub-server/src/routes/onboarding-invites";
import type * as AccountFlows from "./account-flows";
import type * as AuthStore from "./auth-store";
import type * as OnboardingSteps from "./onboarding-steps";
import type * as OrganizationCreate from "./organization-create";
import type * as SignInFlow from "./sign-in-flow";
import type * as WarehouseJoin from "./warehouse-join";

const stub = useStub();
let auth: typeof AuthStore;
let accounts: typeof AccountFlows;
let flow: typeof SignInFlow;
let steps: typeof OnboardingSteps;
let create: typeof OrganizationCreate;
let join: typeof WarehouseJoin;

const PASSWORD = "Founder9x";

beforeEach(async () => {
  await installShellPage(stub, "vantrel://app.localhost/onboarding/index.html");
  [auth, accounts, flow, steps, create, join] = await Promise.all([
    import("./auth-store"),
    import("./account-flows"),
    import("./sign-in-flow"),
    import("./onboarding-steps"),
    import("./organization-create"),
    import("./warehouse-join"),
  ]);
});
afterEach(() => {
  auth.useAuthStore.getState().logout();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

async function signInNewAccount(email: string): Promise<void> {
  const registered = await accounts.register({ name: "Meera Joshi", email, phone: "", password: PASSWORD, acceptedTerms: true, inviteToken: null });
  expect(registered.ok).toBe(true);
  expect(await flow.signInWithPassword(email, PASSWORD)).toEqual({ kind: "signed-in" });
  expect(auth.useAuthStore.getState().memberOrganizationIds).toEqual([]);
}

describe("the first organisation", () => {
  it("is created from the wizard's draft and becomes the session's active organisation", async () => {
    await signInNewAccount("meera@example.test");
    const draft = { ...steps.initialDraft(), name: "Joshi Spares", gstRegistered: true, gstin: "27AAPFU0939F1ZV", brandName: "Joshi" };

    const outcome = await create.createOrganization(draft);
    if (outcome.kind !== "created") throw new Error(outcome.message);
    expect(auth.useAuthStore.getState()).toMatchObject({
      activeOrganizationId: outcome.organizationId,
      activeOrganizationName: "Joshi Spares",
      activeBusinessType: "WHOLESALE",
      role: "OWNER",
    });
    expect(auth.useAuthStore.getState().activeOrgSettings).toMatchObject({
      shop: { brandName: "Joshi", taxInvoice: { gstin: "27AAPFU0939F1ZV", gstRegistrationType: "regular" } },
    });

    // This edition allows one organisation per account.
    expect(await create.createOrganization({ ...draft, name: "Second Shop" })).toEqual({
      kind: "failed",
      message: "Wholesale Vantrel supports one business per account. You can't add another organization.",
    });
  });

  it("is refused by the server with a GSTIN that is not one, whatever the client let through", async () => {
    await signInNewAccount("meera@example.test");
    const draft = { ...steps.initialDraft(), name: "Joshi Spares", gstRegistered: true, gstin: "27AAPFU0939F1XV" };
    expect((await create.createOrganization(draft)).kind).toBe("failed");
    expect(auth.useAuthStore.getState().activeOrganizationId).toBeNull();
  });
});

describe("joining a warehouse", () => {
  it("wants a code of four characters at least, and joins with one typed loosely", async () => {
    await signInNewAccount(ONBOARDING_FIXTURE.warehouseAllowedEmail);
    expect(await join.joinWarehouse(" a b ")).toEqual({
      kind: "refused",
      alert: { kind: "warning", message: "Enter the organization code from your owner." },
    });

    const typed = ` ${ONBOARDING_FIXTURE.warehouseJoinCode.slice(0, 4).toLowerCase()} ${ONBOARDING_FIXTURE.warehouseJoinCode.slice(4)} `;
    expect(await join.joinWarehouse(typed)).toEqual({ kind: "joined", organizationId: FIXTURE_IDS.testTraders, landingPath: "/warehouse" });
    expect(auth.useAuthStore.getState()).toMatchObject({ activeOrganizationId: FIXTURE_IDS.testTraders, role: "CASHIER" });
    expect(auth.useAuthStore.getState().linkedStaffAccess).toMatchObject({ canUseWarehouse: true, warehouseRole: "WAREHOUSE_OPERATOR" });
  });

  it("lands in the warehouse when the server names a landing page outside the application", async () => {
    await signInNewAccount(ONBOARDING_FIXTURE.warehouseAllowedEmail);
    await stub.fault({
      path: "/api/v1/wholesale/warehouse/join",
      status: 200,
      contentType: "application/json",
      body: JSON.stringify({ data: { organizationId: FIXTURE_IDS.testTraders, landingPath: "//evil.example/warehouse" } }),
      times: 1,
    });
    expect(await join.joinWarehouse(ONBOARDING_FIXTURE.warehouseJoinCode)).toMatchObject({ kind: "joined", landingPath: "/warehouse" });
  });

  it("tells a worker who tried five wrong codes to wait, in the server's words", async () => {
    await signInNewAccount(ONBOARDING_FIXTURE.warehouseAllowedEmail);
    for (let attempt = 0; attempt < 5; attempt += 1) {
      expect(await join.joinWarehouse(`WRONG${attempt}`)).toMatchObject({ kind: "refused" });
    }
    expect(await join.joinWarehouse(ONBOARDING_FIXTURE.warehouseJoinCode)).toEqual({
      kind: "refused",
      alert: { kind: "error", message: "Too many tries — wait 15 minutes and ask your owner for the code." },
    });
  });

  it("refuses a worker whose address is not on the owner's list", async () => {
    await signInNewAccount("stranger@example.test");
    const outcome = await join.joinWarehouse(ONBOARDING_FIXTURE.warehouseJoinCode);
    expect(outcome).toMatchObject({ kind: "refused", alert: { kind: "error" } });
    expect(auth.useAuthStore.getState().activeOrganizationId).toBeNull();
  });
});
