import { describe, expect, it } from "vitest";

import { staffWorkspaceFlags } from "./staff-workspace";

describe("staff workspace switches", () => {
  it.each([
    [null, { attendance: true, payroll: true }],
    [{ staffWorkspace: { attendance: false } }, { attendance: false, payroll: true }],
    [{ staffWorkspace: { attendance: "no", payroll: false } }, { attendance: true, payroll: false }],
  ])("%j", (settings, flags) => {
    expect(staffWorkspaceFlags(settings)).toEqual(flags);
  });
});
