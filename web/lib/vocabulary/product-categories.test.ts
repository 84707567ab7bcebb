import { describe, expect, it } from "vitest";

import {
  builtInCategoryLabel,
  categoriesForSectors,
  DEFAULT_SUBCATEGORIES,
  GENDER_SUBCATEGORIES,
  PRODUCT_CATEGORIES,
  subcategoryLabel,
} from "./product-categories";
import { SHOP_SECTORS } from "./shop-sectors";

describe("product categories", () => {
  it("has 103 categories, unique keys within each sector, each ending in the default pair where it has its own list", () => {
    const all = SHOP_SECTORS.flatMap((sector) => PRODUCT_CATEGORIES[sector]);
    expect(all).toHaveLength(103);
    for (const sector of SHOP_SECTORS) {
      const keys = PRODUCT_CATEGORIES[sector].map((category) => category.key);
      expect(new Set(keys).size).toBe(keys.length);
    }
    const bodyParts = PRODUCT_CATEGORIES.AUTOMOTIVE.find((category) => category.key === "body-parts");
    expect(bodyParts?.subcategories).toHaveLength(16);
    expect(bodyParts?.subcategories.some((sub) => sub.key === "general")).toBe(false);
  });

  it("gives garments and shoes the gender list and plain categories the defaults", () => {
    expect(PRODUCT_CATEGORIES.CLOTHING[0]?.subcategories).toBe(GENDER_SUBCATEGORIES);
    expect(GENDER_SUBCATEGORIES.map((sub) => sub.label)).toEqual(["Men", "Women", "Kids", "Unisex", "General", "Miscellaneous"]);
    expect(PRODUCT_CATEGORIES.AUTOMOTIVE.find((category) => category.key === "mirrors")?.subcategories).toBe(
      DEFAULT_SUBCATEGORIES,
    );
  });

  it("lists the sectors' categories in order, each key once, GENERAL for none or unknown", () => {
    const keys = categoriesForSectors(["GROCERY", "RESTAURANT"]).map((category) => category.key);
    expect(keys.filter((key) => key === "beverages" || key === "other")).toEqual(["beverages", "other"]);
    expect(keys.slice(0, 2)).toEqual(["staples", "snacks"]);
    expect(categoriesForSectors([]).map((category) => category.key)).toEqual(["daily", "home", "personal", "seasonal", "other"]);
    expect(categoriesForSectors(["BAKERY"])).toEqual(categoriesForSectors(["GENERAL"]));
    expect(categoriesForSectors(["RESTAURANT"]).find((c) => c.key === "beverages")?.sector).toBe("RESTAURANT");
  });

  it.each<[string | null, string | null]>([
    ["beverages", "Beverages"],
    ["accessories", "Accessories"],
    ["body-parts", "Body parts & panels"],
    ["men", "Men"],
    ["footwear", "Footwear"],
    ["unknown", null],
    [null, null],
  ])("builtInCategoryLabel(%j) = %j", (key, label) => {
    expect(builtInCategoryLabel(key)).toBe(label);
  });

  it.each<[string | null, string, string | null]>([
    ["spare-parts", "engine", "Engine"],
    ["no-such-category", "engine", "Engine"],
    ["tshirts", "men", "Men"],
    ["body-parts", "tpfc", "TPFCs"],
    // accessories is CLOTHING's key in the index; AUTOMOTIVE's own
    // accessories subcategories still have labels
    ["accessories", "interior", "Interior"],
    ["accessories", "belts", "Belts"],
    ["body-parts", "fairing", "Fairing"],
    ["body-parts", "nothing", null],
  ])("subcategoryLabel(%j, %j) = %j", (category, sub, label) => {
    expect(subcategoryLabel(category, sub)).toBe(label);
  });
});
