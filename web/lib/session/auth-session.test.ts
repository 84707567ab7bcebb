import { describe, expect, it } from "vitest";

import { keepUnchangedFields, sameData } from "./auth-session";

describe("sameData", () => {
  it.each([
    ["equal primitives", 1, 1, true],
    ["different primitives", "a", "b", false],
    ["null and an object", null, {}, false],
    ["nested records in another key order", { a: 1, b: { c: [1, 2] } }, { b: { c: [1, 2] }, a: 1 }, true],
    ["a nested difference", { a: { b: [1, 2] } }, { a: { b: [1, 3] } }, false],
    ["an array and a record", [1], { 0: 1 }, false],
    ["arrays of other lengths", [1, 2], [1, 2, 3], false],
    ["an undefined field and a missing one", { a: 1, b: undefined }, { a: 1 }, true],
    ["a field more", { a: 1 }, { a: 1, b: null }, false],
  ])("%s", (_case, left, right, same) => {
    expect(sameData(left, right)).toBe(same);
    expect(sameData(right, left)).toBe(same);
  });
});

describe("keepUnchangedFields", () => {
  it("keeps the current object of each field with the same data, and takes the new value of each that changed", () => {
    const current = { settings: { shop: { name: "A" } }, modules: { books: true }, name: "A", user: { id: "" } };
    const next = { settings: { shop: { name: "A" } }, modules: { books: false }, name: "A", user: { id: "u1" } };
    const kept = keepUnchangedFields(current, next);
    expect(kept.settings).toBe(current.settings);
    expect(kept.modules).toBe(next.modules);
    expect(kept.user).toBe(next.user);
    expect(kept).toEqual(next);
  });

  it("takes a field the current state lacks as it comes", () => {
    const next = { a: { b: 1 } };
    expect(keepUnchangedFields<{ a: { b: number } }>({}, next).a).toBe(next.a);
  });
});
