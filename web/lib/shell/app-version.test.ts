import { describe, expect, it } from "vitest";

import { formatAppVersion } from "./app-version";

describe("formatAppVersion", () => {
  it.each([
    { version: "1.0.2", label: "v1.0.2" },
    { version: "v1.3.0", label: "v1.3.0" },
    { version: " V2.0.0 ", label: "v2.0.0" },
    { version: "", label: "v—" },
    { version: "v", label: "v—" },
    { version: null, label: "v—" },
  ])("$version", ({ version, label }) => {
    expect(formatAppVersion(version)).toBe(label);
  });
});
