// Invitations against the stub server: loading and the words of each kind,
// who may accept, and the session after joining.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installShellPage } from "@/tests/support/session-page";
import { FIXTURE_EMAILS, FIXTURE_IDS, FIXTURE_PASSWORD, useStub } from "@/tests/support/stub-server";

import { ONBOARDING_FIXTURE } from "../../../stub-server/src/routes/onboarding-invites";
import type * as AccountFlows from "./account-flows";
import type * as AuthStore from "./auth-store";
import type * as Invitations from "./invitations";
import type * as SignInFlow from "./sign-in-flow";

const stub = useStub();
let invitations: typeof Invitations;
let auth: typeof AuthStore;
let accounts: typeof AccountFlows;
let flow: typeof SignInFlow;

const INVITEE_PASSWORD = "Invited9x";
const { organizationInvite, staffInvite } = ONBOARDING_FIXTURE;

beforeEach(async () => {
  await installShellPage(stub, "vantrel://app.localhost/invite/_/index.html");
  [invitations, auth, accounts, flow] = await Promise.all([
    import("./invitations"),
    import("./auth-store"),
    import("./account-flows"),
    import("./sign-in-flow"),
  ]);
});
afterEach(() => {
  auth.useAuthStore.getState().logout();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

/** The invited person makes an account with the invitation and signs in. */
async function signInAsInvitee(invite: { token: string; email: string }): Promise<void> {
  const registered = await accounts.register({
    name: "Invited Person",
    email: invite.email,
    phone: "",
    password: INVITEE_PASSWORD,
    acceptedTerms: true,
    inviteToken: invite.token,
  });
  expect(registered.ok).toBe(true);
  expect(await flow.signInWithPassword(invite.email, INVITEE_PASSWORD)).toEqual({ kind: "signed-in" });
}

describe("loading", () => {
  it("shows an organisation invitation and a staff invitation each in their own words", async () => {
    const organization = await invitations.loadInvitation(organizationInvite.token);
    const staff = await invitations.loadInvitation(staffInvite.token);
    if (organization.kind !== "loaded" || staff.kind !== "loaded") throw new Error("the invitations did not load");

    expect(organization.invitation).toMatchObject({ email: organizationInvite.email, organizationName: "Test Traders", role: "ACCOUNTANT" });
    expect(invitations.invitationHeading(organization.invitation)).toEqual({
      title: "Organization invitation",
      body: "You've been invited to join a project organization on Vantrel.",
    });
    expect(invitations.invitationHeading(staff.invitation)).toEqual({
      title: "Staff invitation",
      body: "Join this shop as staff. You will only see what the owner enables on your profile.",
    });
  });

  it("tells an unknown invitation from one that could not be loaded", async () => {
    expect(await invitations.loadInvitation("inv-unknown")).toEqual({ kind: "failed", message: "Invalid invitation" });
    await stub.fault({ path: "/api/v1/invite/*", status: 503, times: 2 });
    expect(await invitations.loadInvitation(organizationInvite.token)).toEqual({ kind: "failed", message: "Could not load invitation" });
  });
});

describe("accepting", () => {
  it("asks a signed-out visitor to log in", async () => {
    expect(await invitations.acceptInvitation(organizationInvite.token)).toEqual({
      kind: "login-required",
      message: "Please log in to accept this invitation",
    });
  });

  it("refuses somebody signed in with another address, on the server as well", async () => {
    expect(await flow.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD)).toEqual({ kind: "signed-in" });
    expect(invitations.isSignedInAsAnother(organizationInvite.email, auth.useAuthStore.getState().user?.email)).toBe(true);
    expect(await invitations.acceptInvitation(organizationInvite.token)).toEqual({ kind: "failed", message: "Could not accept invitation" });
    expect(await invitations.loadInvitation(organizationInvite.token)).toMatchObject({ kind: "loaded" });
  });

  it("joins the invited person, makes the organisation active, and uses the invitation up", async () => {
    await signInAsInvitee(organizationInvite);
    expect(auth.useAuthStore.getState()).toMatchObject({ status: "authenticated", activeOrganizationId: null });

    const accepted = await invitations.acceptInvitation(organizationInvite.token);
    expect(accepted).toEqual({
      kind: "accepted",
      organizationId: FIXTURE_IDS.testTraders,
      organizationName: "Test Traders",
      landingPath: "/dashboard",
    });
    await invitations.enterJoinedOrganization(FIXTURE_IDS.testTraders);
    expect(auth.useAuthStore.getState()).toMatchObject({ activeOrganizationId: FIXTURE_IDS.testTraders, role: "ACCOUNTANT" });
    expect((await stub.requests()).some((request) => request.path === invitations.ORGANIZATION_SWITCH_PATH)).toBe(true);

    expect(await invitations.loadInvitation(organizationInvite.token)).toEqual({ kind: "failed", message: "Invalid invitation" });
  });

  it("gives a staff invitee the staff profile the route guard needs", async () => {
    await signInAsInvitee(staffInvite);
    expect((await invitations.acceptInvitation(staffInvite.token)).kind).toBe("accepted");
    await invitations.enterJoinedOrganization(FIXTURE_IDS.testTraders);
    expect(auth.useAuthStore.getState()).toMatchObject({ role: "CASHIER", linkedStaffId: expect.any(String) });
    expect(auth.useAuthStore.getState().linkedStaffAccess).toMatchObject({ canBill: true, canPlacePartyOrders: true });
  });
});

describe("work-order invitations", () => {
  it("joins, waits for approval, refuses an unknown one, and asks a signed-out visitor to log in", async () => {
    expect(await invitations.acceptProjectInvite(ONBOARDING_FIXTURE.projectInviteJoined)).toEqual({
      kind: "login-required",
      message: "Please log in to accept this invitation",
    });
    await flow.signInWithPassword(FIXTURE_EMAILS.owner, FIXTURE_PASSWORD);
    expect(await invitations.acceptProjectInvite(ONBOARDING_FIXTURE.projectInviteJoined)).toEqual({
      kind: "joined",
      message: "You joined this work order. Redirecting...",
      redirectTo: "/dashboard",
    });
    expect(await invitations.acceptProjectInvite(ONBOARDING_FIXTURE.projectInvitePending)).toEqual({
      kind: "pending",
      message:
        "Your request was sent. The work order owner must approve you before you can access it. You will get a notification when approved.",
    });
    expect(await invitations.acceptProjectInvite("pinv-unknown")).toEqual({
      kind: "failed",
      message: "This invitation is invalid or has expired. Ask for a new one.",
    });
  });
});
