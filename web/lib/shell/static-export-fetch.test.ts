import { describe, expect, it, vi } from "vitest";

import { staticExportFetch, staticHostRedirectTarget } from "./static-export-fetch";

const origin = "http://127.0.0.1:8787";
const uuid = "3f2b8c1e-9a4d-4b7e-8c21-5d6e7f8a9b0c";

type FetchMock = ReturnType<typeof fetchMock>;

function fetchMock() {
  return vi.fn(async (_input: string | URL | Request, _init?: RequestInit) => new Response("ok"));
}

function requestedUrl(original: FetchMock): string {
  const input = original.mock.calls[0]![0];
  return typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
}

describe("staticExportFetch", () => {
  it.each([
    { case: "page data of a branch page", input: "/shop/b/main/invoices/index.txt", sent: "/shop/b/_/invoices/index.txt" },
    {
      case: "page data of a record page",
      input: `${origin}/wholesale/orders/${uuid}/index.txt?_rsc=1`,
      sent: `${origin}/wholesale/orders/_/index.txt?_rsc=1&nativeId=PyuMHppNS36MIV1uf4qbDA`,
    },
    { case: "an API route on the same origin", input: `/api/v1/shop/customers/${uuid}`, sent: `/api/v1/shop/customers/${uuid}` },
    { case: "another origin", input: `https://api.example/shop/b/main/x`, sent: `https://api.example/shop/b/main/x` },
    { case: "an unchanged route", input: "/dashboard/index.txt", sent: "/dashboard/index.txt" },
  ])("$case", async ({ input, sent }) => {
    const original = fetchMock();
    await staticExportFetch(original, origin)(input, { method: "GET" });
    expect(requestedUrl(original)).toBe(sent);
    expect(original.mock.calls[0]?.[1]).toEqual({ method: "GET" });
  });

  it("rebuilds a Request aimed at a page", async () => {
    const original = fetchMock();
    await staticExportFetch(original, origin)(new Request(`${origin}/shop/b/godown/customers/index.txt`, { headers: { RSC: "1" } }));
    const sent = original.mock.calls[0]![0] as Request;
    expect(sent.url).toBe(`${origin}/shop/b/_/customers/index.txt`);
    expect(sent.headers.get("RSC")).toBe("1");
  });
});

describe("staticHostRedirectTarget", () => {
  const serverPage = { shell: true, staticExportHost: false, hostname: "www.vantrel.example", pathname: "/dashboard/", search: "?x=1" };

  it.each([
    { case: "a server page in the shell", facts: serverPage, target: { path: "/dashboard", query: "?x=1" } },
    { case: "the server's root", facts: { ...serverPage, pathname: "/", search: "" }, target: { path: "/login", query: "" } },
    { case: "the Google sign-in return", facts: { ...serverPage, pathname: "/auth/google/native/done" }, target: null },
    { case: "a browser on the server", facts: { ...serverPage, shell: false }, target: null },
    { case: "the built-in pages", facts: { ...serverPage, staticExportHost: true }, target: null },
    { case: "a host that is not the maker's", facts: { ...serverPage, hostname: "evil.example" }, target: null },
  ])("$case", ({ facts, target }) => {
    expect(staticHostRedirectTarget(facts)).toEqual(target);
  });
});
