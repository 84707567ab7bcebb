import { describe, expect, it } from "vitest";

import { ApiClientError, FetchTimeoutError } from "./api-errors";
import { nativeShellReachabilityMessage } from "./shell-reachability";

const origin = "https://api.vantrel.example";

describe("nativeShellReachabilityMessage", () => {
  it.each<[string, unknown, string]>([
    ["a fetch time-out", new FetchTimeoutError(), `Request timed out reaching ${origin}. Check Wi\u2011Fi or mobile data, then try again.`],
    ["a request time-out answer", new ApiClientError(408, "REQUEST_TIMEOUT", "x"), `Request timed out reaching ${origin}. Check Wi\u2011Fi or mobile data, then try again.`],
    [
      "a network failure",
      new TypeError("Failed to fetch"),
      `Could not reach ${origin}. Check internet connection, then try again. If this persists, reinstall the latest app build from Orvane.`,
    ],
    [
      "a network failure given as text",
      "NetworkError when attempting to fetch resource.",
      `Could not reach ${origin}. Check internet connection, then try again. If this persists, reinstall the latest app build from Orvane.`,
    ],
    ["any other error", new Error("Invoice not found."), "Invoice not found."],
    ["an error without a message", new Error("  "), "Could not reach the server. Check your internet connection."],
    ["nothing", undefined, "Could not reach the server. Check your internet connection."],
  ])("%s", (_, error, expected) => {
    expect(nativeShellReachabilityMessage(error, origin)).toBe(expected);
  });

  it("names the API origin by default", () => {
    expect(nativeShellReachabilityMessage(new TypeError("Failed to fetch"))).toMatch(/^Could not reach https?:\/\/\S+\. /);
  });
});
