import { describe, expect, it } from "vitest";

import { EMBEDDED_PAGE_SCHEME } from "../shell/shell-constants";

import { localApiWaitsForFirstCall } from "./app-handoffs";

describe("when the local API's code loads", () => {
  it.each([
    [`${EMBEDDED_PAGE_SCHEME}:`, true],
    ["http:", false],
    ["https:", false],
    ["asset:", false],
    ["file:", false],
  ])("a page on %s waits for the first call: %s", (protocol, waits) => {
    expect(localApiWaitsForFirstCall(protocol)).toBe(waits);
  });
});
