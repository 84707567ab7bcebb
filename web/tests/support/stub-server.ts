// The stub server inside a test process, on a free port, with the /__test
// surface as plain functions.
import { afterAll, beforeAll, beforeEach, expect } from "vitest";

import { createStubServer, type StubServer } from "../../../stub-server/src/server";
import type { LoggedRequest } from "../../../stub-server/src/state";
import type { NativeTokens } from "@/lib/contract/server-contract";

import { FIXTURE_IDS } from "../../../stub-server/src/fixture";

export { FIXTURE_EMAILS, FIXTURE_IDS, FIXTURE_PASSWORD } from "../../../stub-server/src/fixture";

export interface FaultSpec {
  method?: string;
  path: string;
  status?: number;
  code?: string;
  message?: string;
  details?: unknown;
  body?: string;
  contentType?: string;
  delayMs?: number;
  drop?: boolean;
  /** Handle the request (its write is recorded), then hold or drop only the answer. */
  afterHandling?: boolean;
  times?: number;
}

export interface RunningStub {
  origin: string;
  server: StubServer;
  reset(): Promise<void>;
  fault(spec: FaultSpec): Promise<void>;
  requests(): Promise<LoggedRequest[]>;
  /** Tokens for a fixture account without signing in. */
  tokens(email: string, accessExpiresIn?: number): Promise<NativeTokens>;
  totp(email: string): Promise<string>;
  advanceClock(ms: number): Promise<void>;
  close(): Promise<void>;
}

async function testCall<Data>(origin: string, method: string, path: string, body?: unknown): Promise<Data> {
  const response = await fetch(`${origin}/__test${path}`, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const envelope = (await response.json()) as { data?: Data; error?: { message: string } };
  if (!response.ok) throw new Error(`stub ${method} ${path}: ${envelope.error?.message ?? response.status}`);
  return envelope.data as Data;
}

/** A stub server with no web export, listening on a free loopback port. */
export async function startStub(options: { staticDir?: string | null } = {}): Promise<RunningStub> {
  const server = createStubServer({ staticDir: options.staticDir ?? null });
  const origin = await server.listen(0, "127.0.0.1");
  return {
    origin,
    server,
    reset: async () => {
      await testCall(origin, "POST", "/reset");
    },
    fault: async (spec) => {
      await testCall(origin, "POST", "/faults", spec);
    },
    requests: async () => (await testCall<{ requests: LoggedRequest[] }>(origin, "GET", "/requests")).requests,
    tokens: (email, accessExpiresIn) => testCall<NativeTokens>(origin, "POST", "/tokens", { email, accessExpiresIn }),
    totp: async (email) =>
      (await testCall<{ code: string }>(origin, "GET", `/totp?email=${encodeURIComponent(email)}`)).code,
    advanceClock: async (ms) => {
      await testCall(origin, "POST", "/clock", { advanceMs: ms });
    },
    close: () => server.close(),
  };
}

/**
 * One stub server for the test file, started before its tests, put back to its
 * fixture before each test (before the file's own set-up) and closed after them.
 */
export function useStub(): RunningStub {
  let running: RunningStub | undefined;
  const current = (): RunningStub => {
    if (!running) throw new Error("the stub server is used before it has started");
    return running;
  };
  beforeAll(async () => {
    running = await startStub();
  });
  afterAll(async () => {
    await running?.close();
  });
  beforeEach(async () => {
    await current().reset();
  });
  return {
    get origin() {
      return current().origin;
    },
    get server() {
      return current().server;
    },
    reset: () => current().reset(),
    fault: (spec) => current().fault(spec),
    requests: () => current().requests(),
    tokens: (email, accessExpiresIn) => current().tokens(email, accessExpiresIn),
    totp: (email) => current().totp(email),
    advanceClock: (ms) => current().advanceClock(ms),
    close: () => current().close(),
  };
}

/**
 * A JSON call to the stub signed in as a fixture account, in Test Traders (on
 * the branch, when one is given): the status and the answer's body. With
 * `accessToken` the call goes with it instead of asking the stub for one, so
 * that a timed call is the route alone.
 */
export async function callAs<Body>(
  stub: RunningStub,
  request: { method: string; path: string; body?: unknown; email: string; accessToken?: string; branchId?: string; headers?: Record<string, string> },
): Promise<{ status: number; body: Body }> {
  const accessToken = request.accessToken ?? (await stub.tokens(request.email)).accessToken;
  const response = await fetch(`${stub.origin}${request.path}`, {
    method: request.method,
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-Organization-Id": FIXTURE_IDS.testTraders,
      ...(request.branchId === undefined ? {} : { "X-Branch-Id": request.branchId }),
      ...request.headers,
    },
    body: request.body === undefined ? undefined : JSON.stringify(request.body),
  });
  return { status: response.status, body: (await response.json()) as Body };
}

/** A POST to the stub's /__test surface, which must answer 200. */
export async function postTestSurface(stub: RunningStub, path: string, body: unknown): Promise<void> {
  const response = await fetch(`${stub.origin}/__test${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  expect(response.status).toBe(200);
}
