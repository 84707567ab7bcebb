import { describe, expect, it } from "vitest";

import { EMBEDDED_PAGE_HOST, EMBEDDED_PAGE_SCHEME, SHELL_BRIDGE_GLOBALS } from "./shell-constants";

// The shell builds page addresses from the same file, so a value that does not
// survive URL parsing unchanged would break both sides at once.
describe("shell constants", () => {
  it("form a page address that parses back to the same scheme and host", () => {
    const pageUrl = new URL(`${EMBEDDED_PAGE_SCHEME}://${EMBEDDED_PAGE_HOST}/login/index.html`);
    expect(pageUrl.protocol).toBe(`${EMBEDDED_PAGE_SCHEME}:`);
    expect(pageUrl.hostname).toBe(EMBEDDED_PAGE_HOST);
    expect(pageUrl.pathname).toBe("/login/index.html");
  });

  it("name distinct bridge globals that are plain identifiers", () => {
    expect(SHELL_BRIDGE_GLOBALS.length).toBeGreaterThan(0);
    expect(new Set(SHELL_BRIDGE_GLOBALS).size).toBe(SHELL_BRIDGE_GLOBALS.length);
    for (const globalName of SHELL_BRIDGE_GLOBALS) expect(globalName).toMatch(/^[A-Za-z_$][\w$]*$/);
  });
});
