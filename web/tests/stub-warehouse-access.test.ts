// The stub's warehouse access routes: who may manage the allowlist and the
// join code, a code that is only ever shown once, and joining that cannot be
// won by guessing.
import { describe, expect, it } from "vitest";

import { JOIN_CODE_LOCK_MS } from "@/lib/contract/warehouse-access-contract";

import { ONBOARDING_FIXTURE } from "../../stub-server/src/routes/onboarding-invites";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

const ALLOWLIST = "/api/v1/wholesale/warehouse/access/allowlist";
const JOIN_CODE = "/api/v1/wholesale/warehouse/access/join-code";
const JOIN = "/api/v1/wholesale/warehouse/join";

/** The fixture cashier, given another role or staff record for one test. */
function setCashier(role: "CASHIER" | "VIEWER" | "LABEL_PRINTER", access: Record<string, unknown>): void {
  const membership = stub.server.state.data.memberships.find((candidate) => candidate.userId === FIXTURE_IDS.cashier);
  const staff = stub.server.state.data.staff.find((candidate) => candidate.id === FIXTURE_IDS.cashierStaff);
  if (!membership || !staff) throw new Error("fixture cashier missing");
  membership.role = role;
  staff.access = access;
}

/** A new account with no organisation, signed in; its bearer token. */
async function newAccount(email: string): Promise<string> {
  const registered = await fetch(`${stub.origin}/api/v1/auth/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ name: "Floor Worker", email, password: "Founder9x" }),
  });
  expect(registered.status).toBe(201);
  return (await stub.tokens(email)).accessToken;
}

async function joinWith(token: string, code: string): Promise<{ status: number; body: { data?: unknown; error?: { message: string } } }> {
  const response = await fetch(`${stub.origin}${JOIN}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ code }),
  });
  return { status: response.status, body: (await response.json()) as { data?: unknown; error?: { message: string } } };
}

describe("who manages warehouse access", () => {
  const routes = [
    ["GET", ALLOWLIST, undefined],
    ["POST", ALLOWLIST, { email: "new@example.test", displayName: null, role: "VIEWER" }],
    ["DELETE", `${ALLOWLIST}?id=9a6c1f0e-3b2d-4e5f-8a7b-6c5d4e3f2a10`, undefined],
    ["GET", JOIN_CODE, undefined],
    ["POST", JOIN_CODE, undefined],
  ] as const;
  const members = [
    ["the owner", FIXTURE_EMAILS.owner, null, true],
    ["a partner", FIXTURE_EMAILS.partner, null, true],
    ["a warehouse supervisor", FIXTURE_EMAILS.cashier, { warehouseRole: "WAREHOUSE_SUPERVISOR" }, true],
    ["a warehouse operator", FIXTURE_EMAILS.cashier, { warehouseRole: "WAREHOUSE_OPERATOR" }, false],
    ["a cashier who bills", FIXTURE_EMAILS.cashier, { canBill: true }, false],
  ] as const;
  it.each(members.flatMap(([who, email, access, allowed]) => routes.map(([method, path, body]) => [who, method, path, email, access, allowed, body] as const)))(
    "%s: %s %s",
    async (_who, method, path, email, access, allowed, body) => {
      if (access) setCashier("CASHIER", access);
      const answer = await callAs(stub, { method, path, email, body });
      if (allowed) expect(answer.status).toBeLessThan(300);
      else expect(answer).toMatchObject({ status: 403, body: { error: { code: "FORBIDDEN" } } });
    },
  );
});

describe("the allowlist", () => {
  it("keeps one entry per address, compared trimmed and in lower case, and keeps removed ones as revoked", async () => {
    const owner = FIXTURE_EMAILS.owner;
    const added = await callAs<{ data: { id: string } }>(stub, {
      method: "POST",
      path: ALLOWLIST,
      email: owner,
      body: { email: "  Packer@Example.TEST ", displayName: "Gopal", role: "LABEL_PRINTER" },
    });
    expect(added.status).toBe(201);
    const again = await callAs(stub, { method: "POST", path: ALLOWLIST, email: owner, body: { email: "packer@example.test", role: "VIEWER" } });
    expect(again).toMatchObject({ status: 200, body: { data: { id: added.body.data.id, role: "VIEWER", displayName: null } } });

    expect((await callAs(stub, { method: "DELETE", path: `${ALLOWLIST}?id=${added.body.data.id}`, email: owner })).status).toBe(200);
    const list = await callAs<{ data: { allowlist: unknown[] } }>(stub, { method: "GET", path: ALLOWLIST, email: owner });
    expect(list.body.data.allowlist).toEqual([
      expect.objectContaining({ emailNormalized: ONBOARDING_FIXTURE.warehouseAllowedEmail, status: "ACTIVE", joinedAt: null }),
      expect.objectContaining({ emailNormalized: "packer@example.test", role: "VIEWER", status: "REVOKED" }),
    ]);
  });

  it("refuses an address that is not one", async () => {
    const answer = await callAs(stub, { method: "POST", path: ALLOWLIST, email: FIXTURE_EMAILS.owner, body: { email: "not-an-email", role: "CASHIER" } });
    expect(answer).toMatchObject({ status: 400, body: { error: { message: "Please enter a valid email address" } } });
  });
});

describe("joining with the code", () => {
  it("lets a listed address in with its role, lands it by that role and marks the entry joined", async () => {
    await callAs(stub, { method: "POST", path: ALLOWLIST, email: FIXTURE_EMAILS.owner, body: { email: "labels@example.test", role: "LABEL_PRINTER" } });
    const token = await newAccount("Labels@Example.test");
    const answer = await joinWith(token, ` ${ONBOARDING_FIXTURE.warehouseJoinCode.toLowerCase()} `);
    expect(answer).toMatchObject({ status: 200, body: { data: { organizationId: FIXTURE_IDS.testTraders, landingPath: "/warehouse/packaging" } } });
    const list = await callAs<{ data: { allowlist: { emailNormalized: string; joinedAt: string | null }[] } }>(stub, {
      method: "GET",
      path: ALLOWLIST,
      email: FIXTURE_EMAILS.owner,
    });
    expect(list.body.data.allowlist.find((entry) => entry.emailNormalized === "labels@example.test")?.joinedAt).toEqual(expect.any(String));
  });

  it("admits no address once it is revoked", async () => {
    const token = await newAccount(ONBOARDING_FIXTURE.warehouseAllowedEmail);
    await callAs(stub, { method: "DELETE", path: `${ALLOWLIST}?id=9a6c1f0e-3b2d-4e5f-8a7b-6c5d4e3f2a10`, email: FIXTURE_EMAILS.owner });
    expect(await joinWith(token, ONBOARDING_FIXTURE.warehouseJoinCode)).toMatchObject({
      status: 403,
      body: { error: { message: "Your email is not on this organization's warehouse access list" } },
    });
  });

  it("shows a new code once, answers only its last four after, and stops the old code", async () => {
    const rotated = await callAs<{ data: { plainCode: string; codeLast4: string } }>(stub, { method: "POST", path: JOIN_CODE, email: FIXTURE_EMAILS.owner });
    const { plainCode, codeLast4 } = rotated.body.data;
    expect(plainCode).toMatch(/^[A-HJ-NP-Z2-9]{8}$/);
    expect(codeLast4).toBe(plainCode.slice(-4));
    const read = await callAs<{ data: Record<string, unknown> }>(stub, { method: "GET", path: JOIN_CODE, email: FIXTURE_EMAILS.owner });
    expect(read.body.data).toEqual({ codeLast4 });

    const token = await newAccount(ONBOARDING_FIXTURE.warehouseAllowedEmail);
    expect((await joinWith(token, ONBOARDING_FIXTURE.warehouseJoinCode)).status).toBe(400);
    expect((await joinWith(token, plainCode)).status).toBe(200);
    // The worker's code never reaches the request log.
    const logged = (await stub.requests()).filter((request) => request.path === JOIN).map((request) => request.body);
    expect(JSON.stringify(logged)).not.toContain(plainCode);
  });

  it("stops a user after five wrong codes for fifteen minutes, even with the right one", async () => {
    const token = await newAccount(ONBOARDING_FIXTURE.warehouseAllowedEmail);
    for (let attempt = 1; attempt <= 5; attempt += 1) {
      expect((await joinWith(token, `WRONG${attempt}XY`)).status, `attempt ${attempt}`).toBe(400);
    }
    const locked = { status: 429, body: { error: { code: "RATE_LIMITED", message: "Too many tries — wait 15 minutes and ask your owner for the code." } } };
    expect(await joinWith(token, "WRONG6XY")).toMatchObject(locked);
    expect(await joinWith(token, ONBOARDING_FIXTURE.warehouseJoinCode)).toMatchObject(locked);
    // Another user is not held up by this one's tries.
    expect((await joinWith(await newAccount("other@example.test"), "WRONG7XY")).status).toBe(400);

    await stub.advanceClock(JOIN_CODE_LOCK_MS + 1000);
    const fresh = (await stub.tokens(ONBOARDING_FIXTURE.warehouseAllowedEmail)).accessToken;
    expect((await joinWith(fresh, ONBOARDING_FIXTURE.warehouseJoinCode)).status).toBe(200);
  });
});
