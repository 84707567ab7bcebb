import { describe, expect, it } from "vitest";

import { STATIC_SEGMENT, staticParams } from "./static-params";

describe("staticParams", () => {
  it.each(["id", "token", "branchKey"])("exports the %s segment once, as the placeholder", (segmentName) => {
    expect(staticParams(segmentName)).toEqual([{ [segmentName]: "_" }]);
  });

  it("hands out a fresh list each time, so no page can change another's", () => {
    const first = staticParams("id");
    first.push({ id: STATIC_SEGMENT });
    expect(staticParams("id")).toHaveLength(1);
  });
});
