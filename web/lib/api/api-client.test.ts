// The API client against the stub server, from a page of the desktop shell.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  installBrowserLikeFetch,
  installPageHost,
  SHELL_USER_AGENT,
  type PageHost,
} from "@/tests/support/page-host";
import { FIXTURE_EMAILS, FIXTURE_IDS, type RunningStub, useStub } from "@/tests/support/stub-server";

import type * as ApiClient from "./api-client";
import type * as ApiErrors from "./api-errors";
import { healthAnswerSchema } from "../contract/server-contract";

// The client asks these stand-ins for the session's token and Developer Mode
// code, which the tests set.
const handoffs = vi.hoisted(() => ({ accessToken: null as string | null, devModeCode: null as string | null }));
vi.mock("./api-handoffs", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./api-handoffs")>()),
  getValidAccessToken: async () => handoffs.accessToken,
  getDevModeCode: () => handoffs.devModeCode,
  // These tests drive the network path from a shell page; the local API, which
  // the shell would use for shop writes, is tested with the local store.
  isLocalSyncHub: () => false,
  shouldUseLocalApi: () => false,
  shouldRetryLocalApi: () => false,
}));

const SHELL_PAGE = "vantrel://app.localhost/dashboard/index.html";
const GENERIC = "Something went wrong. Please try again.";

const stub = useStub();
let client: typeof ApiClient;
let errors: typeof ApiErrors;
let page: PageHost;

// The server origin is compiled in when the modules load, and the active
// organisation lives in module memory: each test loads them afresh.
beforeEach(async () => {
  handoffs.accessToken = (await stub.tokens(FIXTURE_EMAILS.owner)).accessToken;
  handoffs.devModeCode = null;
  vi.stubEnv("NEXT_PUBLIC_SERVER_ORIGIN", stub.origin);
  vi.resetModules();
  page = installPageHost({
    url: SHELL_PAGE,
    userAgent: SHELL_USER_AGENT,
    shellInvoke: async () => null,
  });
  installBrowserLikeFetch();
  client = await import("./api-client");
  errors = await import("./api-errors");
  client.setActiveOrganizationId(FIXTURE_IDS.testTraders);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

async function rejectionOf(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  throw new Error("expected the call to fail");
}

describe("withQueryParams", () => {
  it.each<[Record<string, string | number | boolean | null | undefined>, string | undefined, string]>([
    [{ q: "", limit: 0, s: null }, "c9", "/p?limit=0&cursor=c9"],
    [{ q: "", s: undefined }, undefined, "/p"],
    [{ q: "brake pad", all: true, page: 2 }, "", "/p?q=brake+pad&all=true&page=2"],
  ])("withQueryParams(/p, %j, %j) is %s", (params, cursor, expected) => {
    expect(client.withQueryParams("/p", params, cursor)).toBe(expected);
  });
});

describe("active organisation and branch", () => {
  it("keeps the organisation in memory and storage; null forgets it", () => {
    expect(page.localStorage.getItem("activeOrganizationId")).toBe(FIXTURE_IDS.testTraders);
    client.setActiveOrganizationId(null);
    expect([client.getActiveOrganizationId(), page.localStorage.getItem("activeOrganizationId")]).toEqual([null, null]);
  });

  it("reads a stored organisation in a fresh page", async () => {
    vi.resetModules();
    const fresh = await import("./api-client");
    expect(fresh.getActiveOrganizationId()).toBe(FIXTURE_IDS.testTraders);
    expect(fresh.readStoredOrganizationId()).toBe(FIXTURE_IDS.testTraders);
  });

  it("forgets the branch code with the branch, and with every-branch view", () => {
    client.setActiveBranchId(FIXTURE_IDS.godownBranch);
    client.setActiveBranchCode("  GoDown ");
    expect([client.getActiveBranchId(), client.getActiveBranchCode()]).toEqual([FIXTURE_IDS.godownBranch, "godown"]);
    client.setActiveBranchId("all");
    expect([client.getActiveBranchId(), client.getActiveBranchCode()]).toEqual(["all", null]);
    client.setActiveBranchCode("main");
    client.setActiveBranchId(null);
    expect([client.getActiveBranchId(), page.localStorage.getItem("activeBranchId"), client.getActiveBranchCode()]).toEqual([
      null,
      null,
      null,
    ]);
    client.setActiveBranchCode("ALL");
    expect(client.getActiveBranchCode()).toBeNull();
  });
});

describe("apiFetch", () => {
  it("sends the session, organisation, branch, client and unlock headers", async () => {
    client.setActiveBranchId(FIXTURE_IDS.mainBranch);
    handoffs.devModeCode = "DEV42";
    const created = await client.apiFetch<{ name: string }>("/api/v1/shop/customers", {
      method: "post",
      body: JSON.stringify({ name: "Verma Traders" }),
    });
    expect(created.name).toBe("Verma Traders");
    await client.apiFetch("/api/v1/shop/customers?limit=5");

    const [post, get] = await stub.requests();
    expect(post?.method).toBe("POST");
    expect(post?.headers).toMatchObject({
      authorization: `Bearer ${handoffs.accessToken}`,
      "x-organization-id": FIXTURE_IDS.testTraders,
      "x-branch-id": FIXTURE_IDS.mainBranch,
      "x-vantrel-client": "native",
      "x-retail-unlock-code": "DEV42",
      "content-type": "application/json",
    });
    expect(get?.query).toBe("?limit=5");
    expect(get?.headers["content-type"]).toBeUndefined();
    expect(get?.headers.authorization).toBe(`Bearer ${handoffs.accessToken}`);
  });

  it("keeps the caller's own Authorization and unlock code", async () => {
    handoffs.devModeCode = "DEV42";
    await rejectionOf(
      client.apiFetch("/api/v1/auth/me", { headers: { Authorization: "Bearer mine", "X-Retail-Unlock-Code": "OWN" } }),
    );
    const [request] = await stub.requests();
    expect([request?.headers.authorization, request?.headers["x-retail-unlock-code"]]).toEqual(["Bearer mine", "OWN"]);
  });

  it("marks sign-in calls of the warehouse app", async () => {
    page.localStorage.setItem("tovani:warehouse-app", "1");
    await rejectionOf(client.apiFetch("/api/v1/auth/login", { method: "POST", body: JSON.stringify({ email: "x", password: "y" }) }));
    await client.apiFetch("/api/v1/auth/me");
    const [login, me] = await stub.requests();
    expect([login?.headers["x-warehouse-app"], me?.headers["x-warehouse-app"]]).toEqual(["1", undefined]);
  });

  it("answers the envelope's data", async () => {
    const health = healthAnswerSchema.parse(await client.apiFetch("/api/v1/health"));
    expect(Date.parse(health.timestamp)).not.toBeNaN();
  });

  it("turns a GET that times out twice into 408 REQUEST_TIMEOUT", async () => {
    await stub.fault({ method: "GET", path: "/api/v1/health", delayMs: 400 });
    const error = await rejectionOf(client.apiFetch("/api/v1/health", { timeoutMs: 100 }));
    expect(error).toBeInstanceOf(errors.ApiClientError);
    expect(error).toMatchObject({
      status: 408,
      code: "REQUEST_TIMEOUT",
      message: "Request timed out — check your connection and try again.",
    });
    expect(await stub.requests()).toHaveLength(2);
  });

  it("repeats a GET that timed out once and answers the repeat", async () => {
    // A time-out far above a loopback answer, so only the delayed first try can miss it.
    await stub.fault({ method: "GET", path: "/api/v1/health", delayMs: 3000, times: 1 });
    await expect(client.apiFetch("/api/v1/health", { timeoutMs: 1000 })).resolves.toHaveProperty("timestamp");
    expect(await stub.requests()).toHaveLength(2);
  });

  it("repeats a GET that failed on the network once", async () => {
    await stub.fault({ method: "GET", path: "/api/v1/health", drop: true, times: 1 });
    await expect(client.apiFetch("/api/v1/health")).resolves.toHaveProperty("timestamp");
    await stub.fault({ method: "GET", path: "/api/v1/health", drop: true });
    const error = await rejectionOf(client.apiFetch("/api/v1/health"));
    expect(error).toBeInstanceOf(TypeError);
    expect(await stub.requests()).toHaveLength(4);
  });

  it("does not repeat a GET while the browser is offline", async () => {
    page.setOnline(false);
    await stub.fault({ method: "GET", path: "/api/v1/health", drop: true });
    await rejectionOf(client.apiFetch("/api/v1/health"));
    expect(await stub.requests()).toHaveLength(1);
  });

  it("sends a POST that failed on the network once", async () => {
    await stub.fault({ method: "POST", path: "/api/v1/shop/customers", drop: true });
    const error = await rejectionOf(
      client.apiFetch("/api/v1/shop/customers", { method: "POST", body: JSON.stringify({ name: "Verma Traders" }) }),
    );
    expect(error).toBeInstanceOf(TypeError);
    expect((error as Error).message).toBe("Failed to fetch");
    expect(await stub.requests()).toHaveLength(1);
  });

  it("sends a POST that timed out once and reports the time-out", async () => {
    await stub.fault({ method: "POST", path: "/api/v1/shop/customers", delayMs: 400 });
    const error = await rejectionOf(
      client.apiFetch("/api/v1/shop/customers", {
        method: "POST",
        body: JSON.stringify({ name: "Verma Traders" }),
        timeoutMs: 100,
      }),
    );
    expect(error).toMatchObject({ status: 408, code: "REQUEST_TIMEOUT" });
    expect(await stub.requests()).toHaveLength(1);
  });

  it.each<[string, Parameters<RunningStub["fault"]>[0], number, string, string]>([
    [
      "a 500 with a body that is not JSON",
      { path: "/api/v1/health", status: 500, body: "<html>Bad gateway</html>", contentType: "text/html" },
      500,
      "UNKNOWN",
      GENERIC,
    ],
    [
      "RATE_LIMITED with 1 second to wait",
      { path: "/api/v1/health", status: 429, code: "RATE_LIMITED", message: "Slow down", details: { retryAfterSec: 1 } },
      429,
      "RATE_LIMITED",
      "Too many attempts. Try again in 1 second.",
    ],
    [
      "RATE_LIMITED with 61 seconds to wait",
      { path: "/api/v1/health", status: 429, code: "RATE_LIMITED", message: "Slow down", details: { retryAfterSec: 61 } },
      429,
      "RATE_LIMITED",
      "Too many attempts. Try again in 2 minutes.",
    ],
    [
      "a server message with its own user text",
      { path: "/api/v1/health", status: 403, code: "FORBIDDEN", message: "Owner access required" },
      403,
      "FORBIDDEN",
      "Only the business owner can do this.",
    ],
  ])("turns %s into an ApiClientError", async (_case, fault, status, code, message) => {
    await stub.fault(fault);
    const error = await rejectionOf(client.apiFetch("/api/v1/health"));
    expect(error).toBeInstanceOf(errors.ApiClientError);
    expect(error).toMatchObject({ name: "ApiClientError", status, code, message });
  });

  it("passes the server's refusals on with their user texts", async () => {
    handoffs.accessToken = null;
    expect(await rejectionOf(client.apiFetch("/api/v1/auth/me"))).toMatchObject({
      status: 401,
      code: "UNAUTHORIZED",
      message: "Please sign in to continue.",
    });
    handoffs.accessToken = (await stub.tokens(FIXTURE_EMAILS.rivalOwner)).accessToken;
    expect(await rejectionOf(client.apiFetch("/api/v1/shop/customers"))).toMatchObject({
      status: 403,
      code: "FORBIDDEN",
      message: "You're not a member of this business.",
    });
  });

  it("gives the server's validation details their user text", async () => {
    const error = await rejectionOf(
      client.apiFetch("/api/v1/shop/customers", { method: "POST", body: JSON.stringify({ phone: "98" }) }),
    );
    expect(error).toMatchObject({ status: 400, code: "VALIDATION_ERROR", message: "Please fill in name" });
  });
});

describe("the other entry points", () => {
  it("apiFetchEnvelope answers the whole envelope", async () => {
    const envelope = await client.apiFetchEnvelope<{ hasMore: boolean }>("/api/v1/shop/customers?limit=1");
    expect(envelope.data?.hasMore).toBe(true);
    const [request] = await stub.requests();
    expect(request?.headers["x-organization-id"]).toBe(FIXTURE_IDS.testTraders);
  });

  it("apiFetchEnvelope maps a failure like apiFetch", async () => {
    await stub.fault({ path: "/api/v1/shop/customers", status: 503, code: "DATABASE_BUSY", message: "database is locked" });
    expect(await rejectionOf(client.apiFetchEnvelope("/api/v1/shop/customers"))).toMatchObject({
      status: 503,
      code: "DATABASE_BUSY",
      message: "The system is busy saving data. Wait a moment and try again.",
    });
  });

  it.each(["apiFetch", "apiFetchEnvelope"] as const)(
    "%s takes an answer cut off mid-body for no answer, never for an empty one",
    async (entry) => {
      const pageFetch = globalThis.fetch;
      let sent = 0;
      vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
        if (!String(input).includes("/api/v1/shop/inventory")) return pageFetch(input, init);
        sent += 1;
        const body = new ReadableStream<Uint8Array>({
          start(controller) {
            controller.enqueue(new TextEncoder().encode('{"data":[{"id":"i-1"}'));
            controller.error(new TypeError("terminated"));
          },
        });
        return new Response(body, { status: 200, headers: { "Content-Type": "application/json" } });
      });
      const heard: boolean[] = [];
      (await import("./api-handoffs")).registerApiHandoffs({ noteServerReachable: (reachable) => heard.push(reachable) });

      const error = await rejectionOf(client[entry]("/api/v1/shop/inventory?for=billing"));

      expect(error).toMatchObject({ name: "TypeError", message: "Failed to fetch" });
      // A read is asked once more, as any read that got no answer.
      expect(sent).toBe(entry === "apiFetch" ? 2 : 1);
      expect(heard).toEqual([false]);
    },
  );

  it("counts a body that stops coming against the time-out, as an answer that never came", async () => {
    const pageFetch = globalThis.fetch;
    let sent = 0;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      if (!String(input).includes("/api/v1/sync/pull")) return pageFetch(input, init);
      sent += 1;
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(new TextEncoder().encode('{"data":{"sales":['));
          init?.signal?.addEventListener("abort", () => controller.error(new DOMException("aborted", "AbortError")));
        },
      });
      return new Response(body, { status: 200, headers: { "Content-Type": "application/json" } });
    });

    const error = await rejectionOf(client.apiFetch("/api/v1/sync/pull", { timeoutMs: 100 }));

    expect(error).toMatchObject({ status: 408, code: "REQUEST_TIMEOUT" });
    expect(sent).toBe(2);
  });

  it("apiFetchResponse and apiFetchRaw answer the raw response with the client's headers", async () => {
    await stub.fault({ path: "/api/v1/health", status: 500, body: "oops" });
    const raw = await client.apiFetchRaw("/api/v1/health");
    expect([raw.status, await raw.text()]).toEqual([500, "oops"]);
    const response = await client.apiFetchResponse("/api/v1/shop/customers");
    expect(response.status).toBe(200);
    const requests = await stub.requests();
    expect(requests.map((request) => request.headers["x-vantrel-client"])).toEqual(["native", "native"]);
  });

  it("apiFetchResponse times out with FetchTimeoutError", async () => {
    await stub.fault({ path: "/api/v1/health", delayMs: 400 });
    const error = await rejectionOf(client.apiFetchResponse("/api/v1/health", { timeoutMs: 100 }));
    expect(error).toBeInstanceOf(errors.FetchTimeoutError);
    expect(await stub.requests()).toHaveLength(1);
  });

  it.each([
    ["a plain-text refusal", { status: 404, body: "Export not ready" }, "Export not ready"],
    ["an empty refusal", { status: 500, body: "" }, "Download failed"],
    ["an enveloped refusal", { status: 403, code: "FORBIDDEN", message: "Owner access required" }, "Only the business owner can do this."],
    ["a stack trace", { status: 500, body: `Error: boom\n${"    at frame (file.js:1:1)\n".repeat(10)}` }, GENERIC],
  ])("apiFetchBlob reports %s as DOWNLOAD_FAILED", async (_case, fault, message) => {
    await stub.fault({ path: "/api/v1/user/data-export", ...fault });
    const error = await rejectionOf(client.apiFetchBlob("/api/v1/user/data-export", { method: "POST" }));
    expect(error).toMatchObject({ code: "DOWNLOAD_FAILED", status: fault.status, message });
  });

  it("apiFetchBlob answers the file", async () => {
    await stub.fault({ path: "/api/v1/user/data-export", status: 200, body: "PK-zip", contentType: "application/zip" });
    const blob = await client.apiFetchBlob("/api/v1/user/data-export", { method: "POST" });
    expect([blob.type, await blob.text()]).toEqual(["application/zip", "PK-zip"]);
  });
});

describe("reachability", () => {
  it("notes the cloud reachable when the browser comes back online", async () => {
    const pageEvents = new EventTarget();
    const added = vi.spyOn(pageEvents, "addEventListener");
    Object.assign(window, { addEventListener: pageEvents.addEventListener.bind(pageEvents) });
    vi.resetModules();
    const fresh = await import("./api-client");

    expect(added.mock.calls.filter(([type]) => type === "online")).toEqual([["online", fresh.noteCloudReachable]]);
    expect(() => pageEvents.dispatchEvent(new Event("online"))).not.toThrow();
  });

  it("tells the frame from the first request the server did not answer, write or read, until one it answers", async () => {
    const heard: boolean[] = [];
    (await import("./api-handoffs")).registerApiHandoffs({ noteServerReachable: (reachable) => heard.push(reachable) });
    await stub.fault({ path: "/api/*", drop: true, times: 3 });
    await rejectionOf(client.apiFetch("/api/v1/shop/expenses", { method: "POST", body: "{}" }));
    expect(heard).toEqual([false]);
    await rejectionOf(client.apiFetchEnvelope("/api/v1/health"));
    expect(heard).toEqual([false, false]);
    await client.apiFetch("/api/v1/health");
    expect(heard.at(-1)).toBe(true);
    // A read the server answers with its own failure (a proxy before a server that is down).
    await stub.fault({ path: "/api/v1/health", status: 503, times: 1 });
    await rejectionOf(client.apiFetchEnvelope("/api/v1/health"));
    expect(heard.at(-1)).toBe(false);
  });

  it("says nothing of the server for a request cut off while the page is going", async () => {
    const heard: boolean[] = [];
    (await import("./api-handoffs")).registerApiHandoffs({ noteServerReachable: (reachable) => heard.push(reachable) });
    (await import("../shell/page-leaving")).notePageLeaving();
    await stub.fault({ path: "/api/*", drop: true, times: 3 });
    await rejectionOf(client.apiFetch("/api/v1/shop/expenses", { method: "POST", body: "{}" }));
    await rejectionOf(client.apiFetchEnvelope("/api/v1/health"));
    expect(heard).toEqual([]);
    expect((await import("./page-carry")).carriedServerReachable()).toBe(true);
  });

  it("hears the raw entry points too, so no page keeps saying all is well after a request failed", async () => {
    const heard: boolean[] = [];
    (await import("./api-handoffs")).registerApiHandoffs({ noteServerReachable: (reachable) => heard.push(reachable) });
    await stub.fault({ path: "/api/*", drop: true, times: 2 });
    await rejectionOf(client.apiFetchRaw("/api/v1/books/status"));
    await rejectionOf(client.apiFetchResponse("/api/v1/health"));
    expect(heard).toEqual([false, false]);
    // A refusal is an answer: the server is there.
    await stub.fault({ path: "/api/v1/health", status: 404, body: "" });
    await client.apiFetchRaw("/api/v1/health");
    expect(heard.at(-1)).toBe(true);
  });

  it("loads without a page to listen on (a server render)", async () => {
    vi.stubGlobal("window", undefined);
    vi.resetModules();
    await expect(import("./api-client")).resolves.toHaveProperty("noteCloudReachable");
  });
});
