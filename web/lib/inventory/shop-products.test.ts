import { describe, expect, it } from "vitest";

import { addSizesBody, pricePreview, productEditBody, productFormOf, steppedQuantity, variantEditBody, variantFormOf } from "./inventory-edits";
import { priceSearchText, quickPricesAllowed } from "@/lib/invoices/item-texts";
import { formatPaise } from "@/lib/money/money";

import { productListEntry, productListPage, productListQueryOf, productListSearch } from "./product-list";
import {
  cardCode,
  cardStockText,
  cardVariantStockText,
  cardVariantTitle,
  categoryChips,
  categoryLookup,
  emptyState,
  listCounters,
  metaLine,
  NO_PRODUCT_QUERY,
  partIdentity,
  priceText,
  subCategoryChips,
  type ProductListQuery,
  type ShopProduct,
  type ShopVariant,
} from "./shop-products";

function variant(id: string, fields: Partial<ShopVariant> = {}): ShopVariant {
  return {
    id,
    size: null,
    color: null,
    variantLabel: null,
    sku: null,
    barcode: `B-${id}`,
    unit: "pcs",
    sellPaise: null,
    costPaise: null,
    quantity: 5,
    reorderLevel: 0,
    ...fields,
  };
}

function product(key: string, name: string, variants: ShopVariant[], fields: Partial<ShopProduct> = {}): ShopProduct {
  return {
    key,
    id: key,
    name,
    brand: null,
    description: null,
    categoryKey: null,
    subCategoryKey: null,
    supplierName: null,
    unit: "pcs",
    hasVariants: variants.length > 1,
    variantAxis: "size",
    isLegacy: false,
    discountKind: null,
    discountValue: null,
    gstRatePercent: null,
    totalQuantity: variants.reduce((sum, entry) => sum + entry.quantity, 0),
    lowStockCount: 0,
    variants,
    ...fields,
  };
}

const PRODUCTS: ShopProduct[] = [
  product("p1", "Zari Saree", [variant("v1", { sellPaise: "250000" })], { categoryKey: "custom-silk", brand: "Nalli" }),
  product("p2", "Cotton Shirt", [variant("v3", { size: "M", sellPaise: "99900" }), variant("v2", { size: "L", sellPaise: "99900" }), variant("v4", { size: "S", sellPaise: "abc" })], {
    categoryKey: "custom-shirts",
    subCategoryKey: "formal",
    supplierName: " Ravi Mills ",
    lowStockCount: 1,
  }),
  product("p3", "Apron", [variant("v5", { barcode: null })]),
  product("p4", "Belt", [variant("v6", { sellPaise: "99900", color: "Brown" })], { brand: "Nalli" }),
];

const CATEGORIES = [
  { key: "custom-silk", label: "Silk" },
  { key: "custom-shirts", label: "Shirts", subcategories: [{ key: "formal", label: "Formal" }] },
  { key: "custom-empty", label: "Empty" },
];

describe("the stock list", () => {
  const lookup = categoryLookup(CATEGORIES);
  const entries = PRODUCTS.map((entry) => productListEntry(entry, lookup));
  const page = (changes: Partial<ProductListQuery> = {}) => productListPage(entries, { ...NO_PRODUCT_QUERY, ...changes });
  const names = (changes: Partial<ProductListQuery> = {}) => page(changes).items.map((entry) => entry.name);

  it("orders products by lowest price with ties by name and unpriced last; variants by price, size, id", () => {
    expect(names()).toEqual(["Belt", "Cotton Shirt", "Zari Saree", "Apron"]);
    expect(page().items[1]?.variants.map((entry) => entry.id)).toEqual(["v2", "v3", "v4"]);
  });

  it.each([
    ["nalli", ["Belt", "Zari Saree"]],
    ["shirt formal", ["Cotton Shirt"]],
    ["ravi", ["Cotton Shirt"]],
    ["₹999", ["Belt", "Cotton Shirt"]],
    ["silk", ["Zari Saree"]],
    ["brown belt", ["Belt"]],
    ["brown saree", []],
  ])("search %s", (q, found) => {
    expect(names({ q })).toEqual(found);
  });

  it.each([
    ["all", 4],
    ["variants", 1],
    ["low", 1],
    ["no-barcode", 1],
  ] as const)("quick filter %s", (quick, count) => {
    expect(page({ quick }).matched).toBe(count);
  });

  // [the page asked, the names it holds, the cursor it gives]
  it.each([
    [{ limit: 2 }, ["Belt", "Cotton Shirt"], "p2"],
    [{ limit: 2, cursor: "p2" }, ["Zari Saree", "Apron"], null],
    [{ limit: 2, cursor: "p3" }, [], null],
    [{ limit: 1, cursor: "gone" }, [], null],
    [{ limit: 1, brand: "Nalli" }, ["Belt"], "p4"],
    [{ limit: 5, category: "custom-shirts", subCategory: "formal" }, ["Cotton Shirt"], null],
    [{ limit: 5, category: "" }, ["Belt", "Apron"], null],
    [{ limit: 5, supplier: "Ravi Mills" }, ["Cotton Shirt"], null],
  ] as const)("the page %j", (changes, found, cursor) => {
    const answer = page(changes);
    expect(answer.items.map((entry) => entry.name)).toEqual(found);
    expect([answer.nextCursor, answer.hasMore]).toEqual([cursor, cursor !== null]);
  });

  it("reads a page's query back as it was written, with what is out of range at its default", () => {
    const query: ProductListQuery = { ...NO_PRODUCT_QUERY, q: "blue shirt", quick: "low", category: "", subCategory: "formal", brand: "Nalli", supplier: "Ravi", cursor: "p2", limit: 30 };
    expect(productListQueryOf(new URLSearchParams(productListSearch(query)))).toEqual(query);
    expect(productListQueryOf(new URLSearchParams("limit=9000&quick=odd"))).toEqual({ ...NO_PRODUCT_QUERY, limit: 500 });
    expect(productListQueryOf(new URLSearchParams("limit=0"))).toEqual({ ...NO_PRODUCT_QUERY, limit: 1 });
  });

  it("hides chips with no products unless selected, and counts what the other filters leave", () => {
    const chips = (changes: Partial<ProductListQuery>) => {
      const query = { ...NO_PRODUCT_QUERY, ...changes };
      return categoryChips(productListPage(entries, query).summary, query, lookup).map((chip) => chip.label);
    };
    expect(chips({})).toEqual(["All (4)", "Shirts (1)", "Silk (1)", "Uncategorized (2)"]);
    expect(chips({ quick: "low" })).toEqual(["All (1)", "Shirts (1)"]);
    expect(chips({ quick: "low", category: "custom-silk" })).toEqual(["All (1)", "Shirts (1)", "Silk (0)"]);
    const query = { ...NO_PRODUCT_QUERY, category: "custom-shirts" };
    expect(subCategoryChips(productListPage(entries, query).summary, query, lookup).map((chip) => chip.label)).toEqual(["All in Shirts", "Formal (1)"]);
  });

  it("counts products, variants, low stock and missing barcodes; lists brands and suppliers trimmed", () => {
    const { summary, matched } = page({ q: "nalli" });
    expect(listCounters(summary, matched)).toEqual(["Showing 2 of 4 products", "6 variants total", "1 low stock", "1 missing barcode"]);
    expect(summary.brands).toEqual(["Nalli"]);
    expect(summary.suppliers).toEqual(["Ravi Mills"]);
    expect(emptyState(summary, 0)?.title).toBe("No product matches your search");
    expect(emptyState(productListPage([], NO_PRODUCT_QUERY).summary, 0)?.title).toBe("No products yet");
  });

  it("shows one price, a range, or a dash", () => {
    expect(page().items.map((entry) => priceText(entry))).toEqual(["₹999", "₹999", "₹2,500", "—"]);
    const range = product("r", "R", [variant("a", { sellPaise: "10000" }), variant("b", { sellPaise: "25050" })]);
    expect(priceText(range)).toBe("₹100 – ₹250.5");
  });
});

describe("prices in the search text", () => {
  it("finds prices by the same words the money formatter writes", () => {
    // The quick digit work is what runs here, so the comparison below checks it.
    expect(quickPricesAllowed()).toBe(true);
    const edges = ["0", "5", "50", "99", "100", "105", "110", "99900", "100000", "1234567", "10000000", "123456789", "9999999999999", "007"];
    // A fixed-seed walk over many sizes of price, so a grouping slip anywhere shows.
    let seed = 7;
    const walk = Array.from({ length: 2000 }, () => {
      seed = (seed * 48271) % 2147483647;
      return String(seed % 10 ** (1 + (seed % 13)));
    });
    for (const paise of [...edges, ...walk]) {
      const rupees = Number(paise) / 100;
      expect(priceSearchText(paise), paise).toBe(`${paise} ${formatPaise(paise)} ${rupees.toFixed(2)} ${String(rupees)}`);
    }
    for (const paise of ["-500", "12.5", "1e3", "12345678901234567"]) {
      const rupees = Number(paise) / 100;
      expect(priceSearchText(paise), paise).toBe(`${paise} ${formatPaise(paise)} ${rupees.toFixed(2)} ${String(rupees)}`);
    }
    expect(priceSearchText("abc")).toBe("");
    expect(priceSearchText(null)).toBe("");
  });
});

describe("narrow-screen cards", () => {
  it.each([
    ["the first variant's barcode", [variant("a", { barcode: "890123" }), variant("b", { barcode: "890124" })], "890123"],
    ["its SKU when it has no barcode", [variant("a", { barcode: " ", sku: "KUR-M" })], "KUR-M"],
    ["the words when it has neither", [variant("a", { barcode: null })], "No barcode"],
    ["the words for a product without variants", [], "No barcode"],
  ])("name %s under the product", (_case, variants, text) => {
    expect(cardCode(product("p", "Kurta", variants))).toBe(text);
  });

  it.each([
    ["the total with its unit", [variant("a", { quantity: 3 }), variant("b", { quantity: 9 })], "Stock: 12 pcs"],
    ["the total of the limited ones beside an unlimited one", [variant("a", { quantity: 3 }), variant("b", { quantity: 9999 })], "Stock: 3 pcs"],
    ["Unlimited when every variant is", [variant("a", { quantity: 9999 }), variant("b", { quantity: 0, isUnlimited: true })], "Stock: Unlimited"],
  ])("show %s as the product's stock", (_case, variants, text) => {
    const limited = variants.filter((entry) => entry.quantity < 9999 && !entry.isUnlimited);
    expect(cardStockText(product("p", "Kurta", variants, { totalQuantity: limited.reduce((sum, entry) => sum + entry.quantity, 0) }))).toBe(text);
  });

  it("names each variant by colour and size, else its display name, and shows its own stock", () => {
    const shirt = product("p", "Shirt", []);
    expect(cardVariantTitle(variant("a", { color: "Blue", size: "M" }), shirt)).toBe("Blue • M");
    expect(cardVariantTitle(variant("a", { size: "XL" }), shirt)).toBe("XL");
    expect(cardVariantTitle(variant("a", { displayName: "Shirt 500 ml" }), shirt)).toBe("Shirt 500 ml");
    expect(cardVariantTitle(variant("a", { variantLabel: "dixy" }), shirt)).toBe("dixy");
    expect(cardVariantStockText(variant("a", { quantity: 7 }))).toBe("Stock: 7 pcs");
    expect(cardVariantStockText(variant("a", { quantity: 10000 }))).toBe("Stock: Unlimited");
  });
});

describe("part identity", () => {
  it.each([
    [{ attributes: { partNumber: " KLB09 " }, barcode: "890", sku: "X" }, "KLB09"],
    [{ barcode: "890123", sku: "KLB07" }, "890123"],
    [{ barcode: null, sku: "KLB07" }, "KLB07"],
    [{ barcode: null, sku: "A-B-07" }, null],
    [{ barcode: null, sku: "SHIRT-M-BLUE" }, "SHIRT-M-BLUE"],
    [{ barcode: null, sku: "AB-07" }, "AB-07"],
    [{ barcode: "", sku: "" }, null],
  ])("%j", (source, expected) => {
    expect(partIdentity(source)).toBe(expected);
  });
});

describe("dialog bodies", () => {
  it("sends non-standard sizes as labels on a size axis", () => {
    const result = addSizesBody(
      { values: "XL, dixy\n\n32", color: " Red ", supplierName: "", batchNo: "", quantity: "", reorderLevel: "", sellRupees: "499", costRupees: "" },
      "size",
    );
    expect(result).toEqual({
      ok: true,
      body: {
        variants: [
          { size: "XL", color: "Red", supplierName: null, batchNo: null, quantity: 0, sellRupees: 499, costRupees: null },
          { variantLabel: "dixy", color: "Red", supplierName: null, batchNo: null, quantity: 0, sellRupees: 499, costRupees: null },
          { size: "32", color: "Red", supplierName: null, batchNo: null, quantity: 0, sellRupees: 499, costRupees: null },
        ],
      },
    });
    expect(addSizesBody({ values: " , ", color: "", supplierName: "", batchNo: "", quantity: "", reorderLevel: "", sellRupees: "", costRupees: "" }, "size")).toEqual({
      ok: false,
      error: "Enter at least one size",
    });
  });

  it("sends the variant's quantity only when the stock field changed, and own rules only when custom", () => {
    const source = variant("v9", { sellPaise: "12050", quantity: 7, discountKind: "FIXED", discountValue: 10, barcode: "AB 12" });
    const initial = variantFormOf(source);
    const priceOnly = variantEditBody("v9", { ...initial, sellRupees: "130" }, initial);
    expect(priceOnly).not.toHaveProperty("quantity");
    expect(priceOnly).toMatchObject({ sellRupees: 130, barcode: "AB12", discountKind: "FIXED", discountValue: 10, useProductGst: true });
    expect(priceOnly).not.toHaveProperty("gstRatePercent");
    const stock = variantEditBody("v9", { ...initial, quantity: "", useProductDiscount: true, useProductGst: false }, initial);
    expect(stock).toMatchObject({ quantity: 0, gstRatePercent: 18 });
    expect(stock).not.toHaveProperty("discountKind");
    expect(initial.sellRupees).toBe("120.5");
  });

  it("builds the product body with blanks as null and no value without a kind", () => {
    const form = { ...productFormOf(PRODUCTS[0] as ShopProduct), name: "  Saree ", brand: " ", discountValue: "5" };
    expect(productEditBody(form)).toEqual({
      name: "Saree",
      brand: null,
      description: null,
      categoryKey: "custom-silk",
      subCategoryKey: null,
      discountKind: null,
      discountValue: null,
      defaultGstRatePercent: null,
      applyCatalogToInheritingVariants: true,
    });
  });

  const previews: Array<[number, "PERCENT" | "FIXED", number, string[][]]> = [
    [100, "PERCENT", 150, [["List price (per unit)", "₹100"], ["Product discount (150%)", "− ₹100"], ["Price after discount", "₹0"]]],
    [100, "FIXED", 30, [["List price (per unit)", "₹100"], ["Product discount (per unit)", "− ₹30"], ["Price after discount", "₹70"]]],
  ];
  it.each(previews)("price preview %s %s %s", (price, kind, value, lines) => {
    const preview = pricePreview(price, kind, value);
    expect(preview).toEqual({ kind: "preview", lines: lines.map(([label, text]) => ({ label, value: text })) });
  });

  it("asks for a price before previewing, and steps never below zero", () => {
    expect(pricePreview(null, "PERCENT", 10)).toEqual({ kind: "empty", text: "Enter sell price above to see price after discount." });
    expect([steppedQuantity(0, -1), steppedQuantity(4, 1), steppedQuantity(4, -1)]).toEqual([0, 5, 3]);
  });
});

describe("words on an inventory row", () => {
  it.each([
    { title: "a category the list names by its key", categories: [{ key: "spare-parts", label: "spare-parts" }], key: "spare-parts", word: "Spare parts" },
    { title: "a built-in category the list leaves out", categories: [], key: "lubricants", word: "Lubricants & fluids" },
    { title: "the shop's own category", categories: [{ key: "custom-silk", label: "Silk" }], key: "custom-silk", word: "Silk" },
  ])("shows $title as $word", ({ categories, key, word }) => {
    const entry = product("p", "Oil", [variant("v")], { categoryKey: key });
    expect(metaLine(entry, categoryLookup(categories), true)).toEqual([word]);
  });

  it.each([
    { title: "size variants of a product once given the colour axis", axis: "colour", variants: [{ size: "16 inch" }, { size: "20 inch" }], word: "2 sizes" },
    { title: "colour variants", axis: "Size", variants: [{ color: "Red" }, { color: "Blue" }, { color: "Green" }], word: "3 colours" },
    { title: "variants named on the product's own axis", axis: "Model", variants: [{ variantLabel: "X1" }, { variantLabel: "X2" }], word: "2 models" },
    { title: "sizes in two colours", axis: "size", variants: [{ size: "M", color: "Red" }, { size: "L", color: "Blue" }], word: "2 sizes" },
  ])("counts $title as $word", ({ axis, variants, word }) => {
    const entry = product("p", "Cycle", variants.map((fields, index) => variant(`v${index}`, fields)), { variantAxis: axis, categoryKey: "custom-silk" });
    expect(metaLine(entry, categoryLookup([{ key: "custom-silk", label: "Silk" }]), false)).toEqual(["Silk", word]);
  });
});
