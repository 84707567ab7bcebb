// The stub's member list and invitations: only the owner invites, OWNER is
// never given, and a shareable link works once and not after it expires.
import { describe, expect, it } from "vitest";

import { membersAnswerSchema } from "@/lib/contract/server-contract";

import { INVITE_EMAIL_TTL_MS, INVITE_LINK_TTL_MS } from "../../stub-server/src/routes/members";
import { sentMailOf } from "../../stub-server/src/routes/onboarding-invites";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();
const MEMBERS = `/api/v1/organizations/${FIXTURE_IDS.testTraders}/members`;

interface Reply {
  status: number;
  body: { data?: unknown; error?: { code: string; message: string } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

async function tokenOfLink(role = "PARTNER"): Promise<string> {
  const reply = await call("POST", `${MEMBERS}/link`, { role });
  expect(reply.status).toBe(201);
  const url = (reply.body.data as { url: string }).url;
  expect(url).toMatch(/\/invite\/inv-[0-9a-f]+$/);
  return url.slice(url.lastIndexOf("/") + 1);
}

describe("members and invitations", () => {
  it("lists members with their branch scope for the owner only", async () => {
    const list = (await call("GET", MEMBERS)).body.data as Array<Record<string, unknown>>;
    expect(list.find((member) => member.userId === FIXTURE_IDS.cashier)).toMatchObject({ role: "CASHIER", inventoryBranchScope: "SINGLE", inventoryBranchId: FIXTURE_IDS.mainBranch });
    for (const [method, path, body] of [["GET", MEMBERS, undefined], ["POST", MEMBERS, { email: "a@b.test", role: "VIEWER" }], ["POST", `${MEMBERS}/link`, { role: "VIEWER" }]] as const) {
      expect((await call(method, path, body, FIXTURE_EMAILS.cashier)).status).toBe(403);
      expect((await call(method, path, body, FIXTURE_EMAILS.partner)).status).toBe(403);
    }
  });

  it.each([
    ["an invalid e-mail", MEMBERS, { email: "not-an-email", role: "VIEWER" }],
    ["the OWNER role by e-mail", MEMBERS, { email: "new@b.test", role: "OWNER" }],
    ["the OWNER role by link", `${MEMBERS}/link`, { role: "OWNER" }],
  ])("refuses %s", async (_name, path, body) => {
    expect((await call("POST", path, body)).status).toBe(400);
    expect(sentMailOf(stub.server.state)).toEqual([]);
  });

  it("mails an e-mail invitation", async () => {
    expect((await call("POST", MEMBERS, { email: "New@B.test", role: "ACCOUNTANT" })).status).toBe(201);
    expect(sentMailOf(stub.server.state)).toMatchObject([{ kind: "invitation", to: "new@b.test" }]);
  });

  it("lists an e-mail invitation as pending beside the members until it is accepted or expires", async () => {
    const pendingEmails = async () => {
      const reply = await call("GET", MEMBERS);
      const answer = membersAnswerSchema.parse(reply.body);
      expect(answer.data.map((member) => member.userId)).toContain(FIXTURE_IDS.cashier);
      // The token accepts the invitation: it is never part of the list.
      for (const mail of sentMailOf(stub.server.state)) expect(JSON.stringify(answer)).not.toContain(mail.token);
      return (answer.invitations ?? []).map((invitation) => `${invitation.email} ${invitation.role}`);
    };
    // The fixture's accountant invitation waits; its staff sign-in invitation is no member-to-be.
    expect(await pendingEmails()).toEqual(["accountant@testtraders.test ACCOUNTANT"]);
    await tokenOfLink("VIEWER");
    expect((await call("POST", MEMBERS, { email: FIXTURE_EMAILS.rivalOwner, role: "VIEWER" })).status).toBe(201);
    expect((await call("POST", MEMBERS, { email: "Later@B.test", role: "CASHIER" })).status).toBe(201);
    expect(await pendingEmails()).toEqual(["accountant@testtraders.test ACCOUNTANT", "owner@rival.test VIEWER", "later@b.test CASHIER"]);

    const mail = sentMailOf(stub.server.state).find((entry) => entry.to === FIXTURE_EMAILS.rivalOwner);
    expect((await call("POST", `/api/v1/invite/${mail?.token}/accept`, {}, FIXTURE_EMAILS.rivalOwner)).status).toBe(200);
    expect(await pendingEmails()).toEqual(["accountant@testtraders.test ACCOUNTANT", "later@b.test CASHIER"]);

    await stub.advanceClock(INVITE_EMAIL_TTL_MS + 1000);
    expect(await pendingEmails()).toEqual(["accountant@testtraders.test ACCOUNTANT"]);
  });

  it("lets a link be taken up once", async () => {
    const token = await tokenOfLink();
    const accepted = await call("POST", `/api/v1/invite/${token}/accept`, {}, FIXTURE_EMAILS.rivalOwner);
    expect(accepted.status).toBe(200);
    expect((await call("GET", `/api/v1/invite/${token}/accept`)).status).toBe(404);
  });

  it("refuses a link after it expires", async () => {
    const token = await tokenOfLink();
    await stub.advanceClock(INVITE_LINK_TTL_MS + 1000);
    expect((await call("POST", `/api/v1/invite/${token}/accept`, {}, FIXTURE_EMAILS.rivalOwner)).status).toBe(404);
  });

  it("changes a member's branch scope and all-branches access", async () => {
    const all = await call("PATCH", MEMBERS, { userId: FIXTURE_IDS.cashier, inventoryBranchScope: "ALL" });
    expect(all.body.data).toMatchObject({ inventoryBranchScope: "ALL", inventoryBranchId: null });
    const single = await call("PATCH", MEMBERS, { userId: FIXTURE_IDS.partner, inventoryBranchScope: "SINGLE", inventoryBranchId: FIXTURE_IDS.godownBranch });
    expect(single.body.data).toMatchObject({ inventoryBranchScope: "SINGLE", inventoryBranchId: FIXTURE_IDS.godownBranch });
    expect((await call("PATCH", MEMBERS, { userId: FIXTURE_IDS.partner, inventoryBranchScope: "SINGLE", inventoryBranchId: FIXTURE_IDS.rivalBranch })).status).toBe(400);
    expect((await call("PATCH", MEMBERS, { userId: FIXTURE_IDS.partner, canViewAllBranches: true })).body.data).toMatchObject({ canViewAllBranches: true });
  });
});
