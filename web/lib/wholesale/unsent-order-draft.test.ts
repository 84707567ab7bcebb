import { describe, expect, it } from "vitest";

import { unsentDraftStep } from "./unsent-order-draft";

const ORG = "org-1";

describe("what a page does with the unsent office slip", () => {
  it.each([
    // The server in reach: the send reads the slip, whether or not the page read it before.
    [{ orgId: ORG, online: true, serverReachable: true, readFor: null }, "send"],
    [{ orgId: ORG, online: true, serverReachable: true, readFor: ORG }, "send"],
    // Out of reach: read once for the frame's count, never a second time on the same page.
    [{ orgId: ORG, online: false, serverReachable: true, readFor: null }, "read"],
    [{ orgId: ORG, online: true, serverReachable: false, readFor: null }, "read"],
    [{ orgId: ORG, online: true, serverReachable: false, readFor: ORG }, "none"],
    // Another organisation's slip read before does not stand for this one's.
    [{ orgId: ORG, online: false, serverReachable: false, readFor: "org-2" }, "read"],
    [{ orgId: null, online: true, serverReachable: true, readFor: null }, "none"],
  ] as const)("%o -> %s", (facts, step) => {
    expect(unsentDraftStep(facts)).toBe(step);
  });
});
