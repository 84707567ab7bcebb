// The stub's exit-PIN, search and tour routes: the PIN kept only as a salted
// hash, guessing limited, a PIN replaced only with the login password, and
// the role checks a real server makes.
import { describe, expect, it } from "vitest";

import { LOCKOUT_MS, MAX_FAILED_ATTEMPTS, storedExitPinOf } from "../../stub-server/src/routes/cashier-search";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, FIXTURE_PASSWORD, postTestSurface, useStub } from "./support/stub-server";

const PIN_PATH = "/api/v1/shop/cashier-mode/exit-pin";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: Record<string, unknown>; error?: { code: string; message: string; details?: { retryAfterSec?: number } } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

function testSurface(path: string, body: unknown): Promise<void> {
  return postTestSurface(stub, path, body);
}

const errorCode = (reply: Reply) => [reply.status, reply.body.error?.code];

// Every PIN and password check runs the stub's deliberately slow hash: give a
// loaded two-core machine room.
describe("the exit PIN", { timeout: 30_000 }, () => {
  it("is created once, stored as a salted hash, and verified", async () => {
    expect((await call("GET", PIN_PATH)).body.data).toEqual({ configured: false });
    expect(errorCode(await call("POST", PIN_PATH, { pin: "2468" }))).toEqual([409, "PIN_NOT_SET"]);
    expect(errorCode(await call("PUT", PIN_PATH, { pin: "24x8" }))).toEqual([400, "VALIDATION_ERROR"]);

    expect((await call("PUT", PIN_PATH, { pin: "2468" })).status).toBe(200);
    expect((await call("GET", PIN_PATH)).body.data).toEqual({ configured: true });
    const stored = storedExitPinOf(stub.server.state, FIXTURE_IDS.testTraders);
    expect(stored?.hash).toMatch(/^[0-9a-f]{64}$/);
    expect(stored?.salt).toMatch(/^[0-9a-f]{32}$/);
    expect(JSON.stringify(stored)).not.toContain("2468");

    expect((await call("POST", PIN_PATH, { pin: "2468" })).body.data).toEqual({ ok: true });
    expect(await call("POST", PIN_PATH, { pin: "8642" })).toMatchObject({ status: 400, body: { error: { code: "INVALID_PIN", message: "Incorrect PIN." } } });
  });

  it("locks guessing after five wrong PINs until the lockout has passed", async () => {
    await call("PUT", PIN_PATH, { pin: "2468" });
    for (let attempt = 1; attempt <= MAX_FAILED_ATTEMPTS; attempt += 1) {
      expect(errorCode(await call("POST", PIN_PATH, { pin: `000${attempt}` }))).toEqual([400, "INVALID_PIN"]);
    }
    const locked = await call("POST", PIN_PATH, { pin: "2468" });
    expect(errorCode(locked)).toEqual([429, "RATE_LIMITED"]);
    expect(locked.body.error?.details?.retryAfterSec).toBe(LOCKOUT_MS / 1000);

    await stub.advanceClock(LOCKOUT_MS);
    expect((await call("POST", PIN_PATH, { pin: "2468" })).status).toBe(200);
    // A fresh count after the lockout: one wrong PIN does not lock again.
    expect(errorCode(await call("POST", PIN_PATH, { pin: "1111" }))).toEqual([400, "INVALID_PIN"]);
    expect((await call("POST", PIN_PATH, { pin: "2468" })).status).toBe(200);
  });

  it("is replaced only with the account's login password, and limits password guesses", async () => {
    await call("PUT", PIN_PATH, { pin: "2468" });
    expect(errorCode(await call("PUT", PIN_PATH, { pin: "1357" }))).toEqual([403, "LOGIN_PASSWORD_REQUIRED"]);
    expect(errorCode(await call("PUT", PIN_PATH, { pin: "1357", loginPassword: "wrong" }))).toEqual([403, "INVALID_LOGIN_PASSWORD"]);
    expect((await call("PUT", PIN_PATH, { pin: "1357", loginPassword: FIXTURE_PASSWORD })).status).toBe(200);
    expect((await call("POST", PIN_PATH, { pin: "1357" })).status).toBe(200);
    expect(errorCode(await call("POST", PIN_PATH, { pin: "2468" }))).toEqual([400, "INVALID_PIN"]);

    for (let attempt = 1; attempt <= MAX_FAILED_ATTEMPTS; attempt += 1) {
      await call("PUT", PIN_PATH, { pin: "9999", loginPassword: `guess-${attempt}` });
    }
    expect(errorCode(await call("PUT", PIN_PATH, { pin: "9999", loginPassword: FIXTURE_PASSWORD }))).toEqual([429, "RATE_LIMITED"]);
    expect((await call("POST", PIN_PATH, { pin: "1357" })).status).toBe(200);
  });

  it("belongs to owners and partners only, and is forgotten on reset", async () => {
    expect(errorCode(await call("GET", PIN_PATH, undefined, FIXTURE_EMAILS.cashier))).toEqual([403, "FORBIDDEN"]);
    expect(errorCode(await call("PUT", PIN_PATH, { pin: "2468" }, FIXTURE_EMAILS.cashier))).toEqual([403, "FORBIDDEN"]);
    expect((await call("PUT", PIN_PATH, { pin: "2468" }, FIXTURE_EMAILS.partner)).status).toBe(200);
    await stub.reset();
    expect((await call("GET", PIN_PATH)).body.data).toEqual({ configured: false });
  });
});

describe("search", () => {
  it("finds the organisation's projects and vendors by name", async () => {
    await testSurface("/search-records", {
      projects: [
        { id: "p1", name: "Warehouse roof" },
        { id: "p2", name: "Shop front" },
      ],
      vendors: [{ id: "v1", name: "Roofing Supplies" }],
    });
    expect((await call("GET", "/api/v1/search?q=ROOF")).body.data).toEqual({
      projects: [{ id: "p1", name: "Warehouse roof" }],
      vendors: [{ id: "v1", name: "Roofing Supplies" }],
    });
    expect((await call("GET", "/api/v1/search?q=%20")).body.data).toEqual({ projects: [], vendors: [] });
  });
});

describe("the tour's dismissal", () => {
  it("is stored in the organisation settings the session reads, by the owner only", async () => {
    expect(errorCode(await call("POST", "/api/v1/organizations/onboarding/tour-dismiss", undefined, FIXTURE_EMAILS.partner))).toEqual([
      403,
      "FORBIDDEN",
    ]);
    const dismissed = await call("POST", "/api/v1/organizations/onboarding/tour-dismiss");
    expect(dismissed.body.data?.settings).toMatchObject({ shop: { brandName: "Test Traders" }, onboarding: { tourDismissedAt: expect.any(String) } });
    const list = await call("GET", "/api/v1/organizations/list");
    expect(list.body.data?.organizations).toMatchObject([{ orgSettings: { onboarding: { tourDismissedAt: expect.any(String) } } }]);
  });

  it("makes a shop of the fixture organisation through the test surface", async () => {
    await testSurface("/organization", { businessType: "SHOPKEEPER", enabledModules: { shop_sales: true } });
    const list = await call("GET", "/api/v1/organizations/list");
    expect(list.body.data?.organizations).toMatchObject([{ businessType: "SHOPKEEPER", enabledModules: { shop_sales: true } }]);
  });
});
