// The stub refuses what a role may not do, by the same role table the client
// shows, and sends the client back only to paths of the application.
import { describe, expect, it } from "vitest";

import type { OrgRole } from "@/lib/access/org-permissions";

import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

function setCashierRole(role: OrgRole): void {
  const membership = stub.server.state.data.memberships.find((candidate) => candidate.userId === FIXTURE_IDS.cashier);
  if (!membership) throw new Error("fixture cashier membership missing");
  membership.role = role;
}

async function post(path: string, email: string, body: unknown): Promise<{ status: number; body: unknown }> {
  const { accessToken } = await stub.tokens(email);
  const response = await fetch(`${stub.origin}${path}`, {
    method: "POST",
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-Organization-Id": FIXTURE_IDS.testTraders,
    },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as unknown };
}

describe("role checks", () => {
  it.each([
    ["CASHIER", 201],
    ["ACCOUNTANT", 201],
    ["VIEWER", 403],
    ["LABEL_PRINTER", 403],
  ] as const)("a %s creating a customer gets %i", async (role, status) => {
    setCashierRole(role);
    const answer = await post("/api/v1/shop/customers", FIXTURE_EMAILS.cashier, { name: "Verma Traders" });
    expect(answer.status).toBe(status);
    if (status === 403) expect(answer.body).toMatchObject({ error: { code: "FORBIDDEN", message: "Insufficient permissions" } });
  });
});

describe("switching organisation", () => {
  it.each([
    ["/wholesale/orders?x=1", "/wholesale/orders?x=1"],
    ["//evil.example", "/dashboard"],
    ["/\\evil.example", "/dashboard"],
    ["/\t/evil.example", "/dashboard"],
    ["https://evil.example/x", "/dashboard"],
  ])("answers returnTo %j with %s", async (returnTo, redirectTo) => {
    const answer = await post("/api/v1/organizations/switch", FIXTURE_EMAILS.owner, {
      organizationId: FIXTURE_IDS.testTraders,
      returnTo,
    });
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({ data: { redirectTo } });
  });
});
