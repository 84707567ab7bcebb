import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";

import { compareKeys } from "./local-db-shell-changes";

describe("the store's key order worked out without a factory", () => {
  const keys: IDBValidKey[] = [
    -1,
    0,
    2.5,
    new Date(0),
    new Date(1000),
    "",
    "a",
    "ab",
    "b",
    "é",
    new Uint8Array([1]),
    new Uint8Array([1, 0]),
    new Uint8Array([2]).buffer,
    [],
    ["org", "shell-changes"],
    ["org", "shell-changes", 3, "sales"],
    ["org", "shell-changes", 10, "a"],
    ["org", "shell-changes", "x"],
    ["org", "shell-changes", []],
    ["org2"],
  ];

  it("answers what the factory's cmp answers for every pair", () => {
    const factory = new IDBFactory();
    for (const left of keys) {
      for (const right of keys) {
        expect([left, right, compareKeys(left, right)]).toEqual([left, right, factory.cmp(left, right)]);
      }
    }
  });
});
