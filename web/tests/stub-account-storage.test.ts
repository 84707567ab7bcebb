// The stub's account routes and storage measurement: a real ZIP for the
// owner only, new tokens on a password change, the name check before an
// account is deleted, and a recompute that completes on a later read.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, FIXTURE_PASSWORD, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: Record<string, unknown>; error?: { code: string } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

describe("account and storage routes", () => {
  it("exports a ZIP for the owner only, named with the organisation's date", async () => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const response = await fetch(`${stub.origin}/api/v1/user/data-export`, {
      method: "POST",
      headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": FIXTURE_IDS.testTraders },
    });
    expect(response.headers.get("content-type")).toBe("application/zip");
    expect(response.headers.get("content-disposition")).toMatch(/orvane-data-export-\d{4}-\d{2}-\d{2}\.zip/);
    const bytes = Buffer.from(await response.arrayBuffer());
    expect(bytes.subarray(0, 4)).toEqual(Buffer.from([0x50, 0x4b, 0x03, 0x04]));
    expect(bytes.includes(Buffer.from("inventory.json"))).toBe(true);
    for (const email of [FIXTURE_EMAILS.cashier, FIXTURE_EMAILS.partner]) {
      expect((await call("POST", "/api/v1/user/data-export", undefined, email)).status).toBe(403);
    }
  });

  it("changes the password with new tokens and keeps it out of the request log", async () => {
    expect((await call("POST", "/api/v1/auth/change-password", { currentPassword: "wrong", newPassword: "longenough1" })).status).toBe(400);
    expect((await call("POST", "/api/v1/auth/change-password", { currentPassword: FIXTURE_PASSWORD, newPassword: "short" })).status).toBe(400);
    const changed = await call("POST", "/api/v1/auth/change-password", { currentPassword: FIXTURE_PASSWORD, newPassword: "longenough1" });
    expect(changed.body.data?.tokens).toMatchObject({ accessToken: expect.any(String), refreshToken: expect.any(String) });
    expect(JSON.stringify(await stub.requests())).not.toContain("longenough1");
  });

  it("deletes an account only with the exact name, and never a sole owner with staff", async () => {
    expect((await call("POST", "/api/v1/user/delete-account", { confirmName: "Someone" }, FIXTURE_EMAILS.partner)).status).toBe(400);
    expect((await call("POST", "/api/v1/user/delete-account", { confirmName: "Asha Mehta" })).status).toBe(409);
    const me = (await call("GET", "/api/v1/auth/me", undefined, FIXTURE_EMAILS.partner)).body.data as { name: string };
    expect((await call("POST", "/api/v1/user/delete-account", { confirmName: ` ${me.name} ` }, FIXTURE_EMAILS.partner)).status).toBe(200);
  });

  it("reports a recompute as pending until the next read", async () => {
    const recomputed = await call("POST", "/api/v1/storage/recompute");
    expect(recomputed.body.data).toMatchObject({ measurementPending: true });
    expect((await call("GET", "/api/v1/storage/usage")).body.data).toMatchObject({ measurementPending: false, quotaBytes: 1024 ** 3 });
  });
});
