import { describe, expect, it } from "vitest";

import { canEditPackCodes, filterPackers, packCodeInput, packCodeText, packCodeToSave, packerRoleText } from "./packers";

describe("the pack code as saved", () => {
  it.each([
    ["pk1", { code: "PK1" }],
    ["  pk1  ", { code: "PK1" }],
    ["", { code: null }],
    ["   ", { code: null }],
    ["pk 1", { refused: "Use letters and numbers only" }],
    ["PK-1", { refused: "Use letters and numbers only" }],
    ["ABCDEFGHIJ", { code: "ABCDEFGHIJ" }],
    ["ABCDEFGHIJK", { refused: "Pack code is at most 10 characters" }],
  ])("%j", (typed, outcome) => {
    expect(packCodeToSave(typed)).toEqual(outcome);
  });

  it("the field upper-cases as typed and stops at 10", () => {
    expect(packCodeInput("abcdefghijkl")).toBe("ABCDEFGHIJ");
  });
});

describe("the packers table", () => {
  const packers = [
    { id: "1", name: "Suresh Yadav", roleKey: "PACKER", packerCode: "pk1" },
    { id: "2", name: "Mohan Das", roleKey: "MANAGER", packerCode: null },
    { id: "3", name: "Ravi", roleKey: null, packerCode: null },
  ];

  it("searches names and codes, reads roles and codes", () => {
    expect(filterPackers(packers, " PK1").map((packer) => packer.id)).toEqual(["1"]);
    expect(filterPackers(packers, "mohan").map((packer) => packer.id)).toEqual(["2"]);
    expect(filterPackers(packers, "").length).toBe(3);
    expect(packers.map((packer) => [packerRoleText(packer.roleKey), packCodeText(packer.packerCode)])).toEqual([
      ["Packer", "PK1"],
      ["Manager", "—"],
      ["—", "—"],
    ]);
  });

  it.each([
    ["OWNER", true],
    ["PARTNER", true],
    ["CASHIER", false],
    ["VIEWER", false],
  ])("%s may edit: %s", (role, allowed) => {
    expect(canEditPackCodes(role)).toBe(allowed);
  });
});
