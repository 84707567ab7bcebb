import { describe, expect, it } from "vitest";

import { ALL_CATALOG_TAB, catalogTabsOf, itemsOfCatalogTab } from "./catalog-tabs";

describe("catalogue tabs", () => {
  it("puts All first and keeps each category once, from either answer shape", () => {
    const tabs = catalogTabsOf({
      categories: [{ key: "Shirts", name: "Shirts" }, { key: "Caps", label: "Headwear" }, { key: "Shirts", name: "Shirts" }, { name: "" }, null],
    });
    expect(tabs).toEqual([
      { key: ALL_CATALOG_TAB, label: "All" },
      { key: "Shirts", label: "Shirts" },
      { key: "Caps", label: "Headwear" },
    ]);
    expect(catalogTabsOf(null)).toEqual([{ key: ALL_CATALOG_TAB, label: "All" }]);
  });

  it("filters the catalogue by the chosen tab, keeping its order and limit", () => {
    const items = [
      { id: "a", category: "Shirts" },
      { id: "b", categoryKey: "Caps" },
      { id: "c", category: " Shirts " },
      { id: "d" },
    ];
    const ids = (tab: string, max?: number) => itemsOfCatalogTab(items, tab, max).map((item) => item.id);
    expect(ids("Shirts")).toEqual(["a", "c"]);
    expect(ids("Caps")).toEqual(["b"]);
    expect(ids(ALL_CATALOG_TAB)).toEqual(["a", "b", "c", "d"]);
    expect(ids(ALL_CATALOG_TAB, 2)).toEqual(["a", "b"]);
    expect(ids("Shoes")).toEqual([]);
  });
});

describe("catalogue tab words", () => {
  it.each([
    { answer: { key: "spare-parts", name: "spare-parts" }, label: "Spare parts" },
    { answer: { key: "lubricants", label: "lubricants" }, label: "Lubricants & fluids" },
    { answer: { key: "custom-silk", name: "Silk" }, label: "Silk" },
    { answer: { key: "own-shelf", name: "own-shelf" }, label: "own-shelf" },
  ])("names $answer.key as $label", ({ answer, label }) => {
    expect(catalogTabsOf({ categories: [answer] })[1]).toEqual({ key: answer.key, label });
  });
});
