// The stub server keeps the server contract: sessions, membership, branches,
// idempotent writes, CORS and the answer shapes the client reads.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { z } from "zod";

import {
  apiFailureEnvelopeSchema,
  apiSuccessEnvelopeSchema,
  healthAnswerSchema,
  IDEMPOTENT_REPLAY_HEADER,
  loginAnswerSchema,
  loginCodeStepAnswerSchema,
  loginSignedInAnswerSchema,
  nativeTokensSchema,
  organizationListAnswerSchema,
  organizationSwitchAnswerSchema,
  sessionUserSchema,
} from "@/lib/contract/server-contract";
import { EMBEDDED_PAGE_HOST, EMBEDDED_PAGE_SCHEME } from "@/lib/shell/shell-constants";

import { FIXTURE_EMAILS, FIXTURE_IDS, FIXTURE_PASSWORD, startStub, type RunningStub, useStub } from "./support/stub-server";

const stub = useStub();

interface CallOptions {
  method?: string;
  token?: string;
  organizationId?: string;
  branchId?: string;
  idempotencyKey?: string;
  origin?: string;
  body?: unknown;
}

async function call(path: string, options: CallOptions = {}): Promise<{ status: number; body: unknown; headers: Headers }> {
  const headers: Record<string, string> = {};
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  if (options.organizationId) headers["X-Organization-Id"] = options.organizationId;
  if (options.branchId) headers["X-Branch-Id"] = options.branchId;
  if (options.idempotencyKey) headers["Idempotency-Key"] = options.idempotencyKey;
  if (options.origin) headers.Origin = options.origin;
  if (options.body !== undefined) headers["Content-Type"] = "application/json";
  const response = await fetch(`${stub.origin}${path}`, {
    method: options.method ?? "GET",
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  });
  const text = await response.text();
  return { status: response.status, body: text === "" ? undefined : (JSON.parse(text) as unknown), headers: response.headers };
}

function errorCode(body: unknown): string {
  return apiFailureEnvelopeSchema.parse(body).error.code;
}

function dataOf<Schema extends z.ZodType>(schema: Schema, body: unknown): z.output<Schema> {
  return schema.parse(apiSuccessEnvelopeSchema(z.unknown()).parse(body).data);
}

async function ownerToken(): Promise<string> {
  return (await stub.tokens(FIXTURE_EMAILS.owner)).accessToken;
}

describe("sessions", () => {
  it.each([
    ["GET", "/api/v1/auth/me"],
    ["GET", "/api/v1/organizations/list"],
    ["POST", "/api/v1/organizations/switch"],
    ["GET", "/api/v1/shop/customers"],
  ])("refuses %s %s without a token with 401", async (method, path) => {
    const answer = await call(path, { method, organizationId: FIXTURE_IDS.testTraders, body: method === "POST" ? {} : undefined });
    expect(answer.status).toBe(401);
    expect(errorCode(answer.body)).toBe("UNAUTHORIZED");
  });

  it("accepts a token until it expires, then answers 401", async () => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner, 60);
    const before = await call("/api/v1/auth/me", { token: accessToken });
    expect(dataOf(sessionUserSchema, before.body).email).toBe(FIXTURE_EMAILS.owner);
    await stub.advanceClock(61_000);
    expect((await call("/api/v1/auth/me", { token: accessToken })).status).toBe(401);
  });

  it("signs in with a password and answers the user with native tokens", async () => {
    const answer = await call("/api/v1/auth/login", {
      method: "POST",
      body: { email: ` ${FIXTURE_EMAILS.owner.toUpperCase()} `, password: FIXTURE_PASSWORD },
    });
    expect(answer.status).toBe(200);
    const signedIn = dataOf(loginSignedInAnswerSchema, answer.body);
    expect(signedIn.user.organizationMembers.map((member) => member.organization.name)).toEqual(["Test Traders"]);
    const me = await call("/api/v1/auth/me", { token: signedIn.native?.accessToken });
    expect(me.status).toBe(200);
  });

  it("refuses a wrong password with INVALID_CREDENTIALS", async () => {
    const answer = await call("/api/v1/auth/login", {
      method: "POST",
      body: { email: FIXTURE_EMAILS.owner, password: "wrong" },
    });
    expect(answer.status).toBe(401);
    expect(errorCode(answer.body)).toBe("INVALID_CREDENTIALS");
  });

  it("asks the authenticator user for a code and signs in only with the right one", async () => {
    const first = await call("/api/v1/auth/login", {
      method: "POST",
      body: { email: FIXTURE_EMAILS.partner, password: FIXTURE_PASSWORD },
    });
    const { mfaToken } = dataOf(loginCodeStepAnswerSchema, first.body);

    const wrongCode = await call("/api/v1/auth/login", { method: "POST", body: { mfaToken, totpCode: "000000" } });
    expect(wrongCode.status).toBe(401);
    expect(errorCode(wrongCode.body)).toBe("INVALID_TOTP");

    const code = await stub.totp(FIXTURE_EMAILS.partner);
    const second = await call("/api/v1/auth/login", { method: "POST", body: { mfaToken, totpCode: code } });
    expect(loginAnswerSchema.safeParse(dataOf(loginSignedInAnswerSchema, second.body)).success).toBe(true);

    // The step is used up once it succeeded.
    const replay = await call("/api/v1/auth/login", { method: "POST", body: { mfaToken, totpCode: code } });
    expect(errorCode(replay.body)).toBe("MFA_TOKEN_EXPIRED");
  });

  it("refreshes once per refresh token", async () => {
    const { refreshToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const first = await call("/api/v1/auth/refresh", { method: "POST", body: { refreshToken } });
    const renewed = dataOf(nativeTokensSchema, first.body);
    expect((await call("/api/v1/auth/me", { token: renewed.accessToken })).status).toBe(200);
    const again = await call("/api/v1/auth/refresh", { method: "POST", body: { refreshToken } });
    expect(again.status).toBe(401);
    expect(errorCode(again.body)).toBe("INVALID_REFRESH");
  });

  it("answers a body that fails validation with the issues as details", async () => {
    const answer = await call("/api/v1/auth/login", { method: "POST", body: { email: FIXTURE_EMAILS.owner } });
    expect(answer.status).toBe(400);
    const { error } = apiFailureEnvelopeSchema.parse(answer.body);
    expect(error.code).toBe("VALIDATION_ERROR");
    expect(error.details).toEqual(
      expect.arrayContaining([expect.objectContaining({ path: ["password"], received: "undefined" })]),
    );
  });
});

describe("organisations and branches", () => {
  it("lists the user's organisations and switches only to one of them", async () => {
    const token = await ownerToken();
    const list = dataOf(organizationListAnswerSchema, (await call("/api/v1/organizations/list", { token })).body);
    expect(list.organizations.map((organization) => organization.id)).toEqual([FIXTURE_IDS.testTraders]);
    expect(list.activeOrganizationId).toBe(FIXTURE_IDS.testTraders);

    const switched = await call("/api/v1/organizations/switch", {
      method: "POST",
      token,
      body: { organizationId: FIXTURE_IDS.testTraders, returnTo: "//elsewhere.example" },
    });
    expect(dataOf(organizationSwitchAnswerSchema, switched.body).redirectTo).toBe("/dashboard");

    const refused = await call("/api/v1/organizations/switch", {
      method: "POST",
      token,
      body: { organizationId: FIXTURE_IDS.rivalWholesale },
    });
    expect(refused.status).toBe(403);
  });

  it("refuses a member of another organisation with 403", async () => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.rivalOwner);
    const answer = await call("/api/v1/shop/customers", { token: accessToken, organizationId: FIXTURE_IDS.testTraders });
    expect(answer.status).toBe(403);
    expect(errorCode(answer.body)).toBe("FORBIDDEN");
  });

  it.each([
    ["no organisation header", undefined, undefined, 400, "ORG_REQUIRED"],
    ["a branch of another organisation", FIXTURE_IDS.testTraders, FIXTURE_IDS.rivalBranch, 403, "INVALID_BRANCH"],
    ["a branch outside the cashier's", FIXTURE_IDS.testTraders, FIXTURE_IDS.godownBranch, 403, "INVALID_BRANCH"],
    ["every branch for a one-branch cashier", FIXTURE_IDS.testTraders, "all", 403, "INVALID_BRANCH"],
  ])("refuses a cashier with %s", async (_case, organizationId, branchId, status, code) => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.cashier);
    const answer = await call("/api/v1/shop/customers", { token: accessToken, organizationId, branchId });
    expect(answer.status).toBe(status);
    expect(errorCode(answer.body)).toBe(code);
  });

  it("serves the cashier's own branch", async () => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.cashier);
    const answer = await call("/api/v1/shop/customers", {
      token: accessToken,
      organizationId: FIXTURE_IDS.testTraders,
      branchId: FIXTURE_IDS.mainBranch,
    });
    expect(answer.status).toBe(200);
  });
});

describe("idempotent writes", () => {
  async function createCustomer(token: string, idempotencyKey: string, name: string) {
    return call("/api/v1/shop/customers", {
      method: "POST",
      token,
      organizationId: FIXTURE_IDS.testTraders,
      idempotencyKey,
      body: { name },
    });
  }

  async function customerNames(token: string): Promise<string[]> {
    const list = await call("/api/v1/shop/customers", { token, organizationId: FIXTURE_IDS.testTraders });
    const page = (list.body as { data: { items: Array<{ name: string }> } }).data;
    return page.items.map((customer) => customer.name);
  }

  it("answers a repeated key with the first record and creates it once", async () => {
    const token = await ownerToken();
    const first = await createCustomer(token, "key-1", "Verma Traders");
    const repeat = await createCustomer(token, "key-1", "Verma Traders");
    expect(first.status).toBe(201);
    expect(repeat.status).toBe(201);
    expect(repeat.body).toEqual(first.body);
    expect(repeat.headers.get(IDEMPOTENT_REPLAY_HEADER)).toBe("true");
    expect((await customerNames(token)).filter((name) => name === "Verma Traders")).toHaveLength(1);
  });

  it("creates a record per distinct key", async () => {
    const token = await ownerToken();
    await createCustomer(token, "key-1", "Verma Traders");
    await createCustomer(token, "key-2", "Verma Traders");
    expect((await customerNames(token)).filter((name) => name === "Verma Traders")).toHaveLength(2);
  });

  it("does not remember a refused write", async () => {
    const token = await ownerToken();
    expect((await createCustomer(token, "key-1", "V")).status).toBe(400);
    expect((await createCustomer(token, "key-1", "Verma Traders")).status).toBe(201);
  });
});

describe("CORS", () => {
  const shellPageOrigin = `${EMBEDDED_PAGE_SCHEME}://${EMBEDDED_PAGE_HOST}`;

  async function preflight(origin: string): Promise<Response> {
    return fetch(`${stub.origin}/api/v1/shop/customers`, {
      method: "OPTIONS",
      headers: {
        Origin: origin,
        "Access-Control-Request-Method": "POST",
        "Access-Control-Request-Headers": "authorization, content-type, x-organization-id, idempotency-key",
      },
    });
  }

  it.each([shellPageOrigin, "http://127.0.0.1:3000"])("admits the page origin %s with credentials", async (origin) => {
    const answer = await preflight(origin);
    expect(answer.status).toBe(204);
    expect(answer.headers.get("access-control-allow-origin")).toBe(origin);
    expect(answer.headers.get("access-control-allow-credentials")).toBe("true");
    const allowed = (answer.headers.get("access-control-allow-headers") ?? "").toLowerCase();
    for (const header of ["authorization", "x-organization-id", "x-branch-id", "x-vantrel-client", "idempotency-key"]) {
      expect(allowed).toContain(header);
    }
  });

  it("refuses other origins", async () => {
    const answer = await preflight("https://elsewhere.example");
    expect(answer.status).toBe(403);
    expect(answer.headers.get("access-control-allow-origin")).toBeNull();
    const health = await call("/api/v1/health", { origin: "https://elsewhere.example" });
    expect(errorCode(health.body)).toBe("CORS_FORBIDDEN");
  });

  it("marks answers to the shell's page for its origin", async () => {
    const answer = await call("/api/v1/health", { origin: shellPageOrigin });
    expect(answer.headers.get("access-control-allow-origin")).toBe(shellPageOrigin);
    expect(healthAnswerSchema.parse(dataOf(healthAnswerSchema, answer.body)).timestamp).toMatch(/^\d{4}-\d\d-\d\dT/);
  });
});

describe("desktop updates", () => {
  it("answers 204 without a newer version and the manifest with one", async () => {
    const path = "/api/desktop-updates/linux/x86_64/1.0.2";
    expect((await call(path)).status).toBe(204);
    const update = { version: "1.0.3", url: "https://downloads.example/vantrel-1.0.3", signature: "sig" };
    await fetch(`${stub.origin}/__test/desktop-update`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ update }),
    });
    const answer = await call(path);
    expect(answer.status).toBe(200);
    expect(answer.body).toEqual(update);
    expect((await call("/api/desktop-updates/linux/x86_64/1.0.10")).status).toBe(204);
  });
});

const exportDir = fileURLToPath(new URL("../out", import.meta.url));

describe.skipIf(!existsSync(exportDir))("the web export", () => {
  let staticStub: RunningStub;
  beforeAll(async () => {
    staticStub = await startStub({ staticDir: exportDir });
  });
  afterAll(async () => {
    await staticStub.close();
  });

  it.each([
    ["/login/", 200, "text/html"],
    ["/login", 308, null],
    ["/%2e%2e/package.json", 404, null],
    ["/no-such-page/", 404, "text/html"],
  ])("answers %s with %i", async (path, status, contentType) => {
    const answer = await fetch(`${staticStub.origin}${path}`, { redirect: "manual" });
    expect(answer.status).toBe(status);
    if (contentType) expect(answer.headers.get("content-type")).toContain(contentType);
  });
});
