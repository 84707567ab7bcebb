import { describe, expect, it } from "vitest";

import {
  BUSINESS_TYPE_CONFIG,
  BUSINESS_TYPES,
  businessTypeConfig,
  isShopBusinessType,
  isWholesaleBusinessType,
} from "./business-types";

describe("business types", () => {
  it("reads an unknown type as CONTRACTOR", () => {
    expect(businessTypeConfig("BAKERY")).toBe(BUSINESS_TYPE_CONFIG.CONTRACTOR);
    expect(businessTypeConfig(null).label).toBe("Contractor");
    expect(businessTypeConfig("SHOPKEEPER").label).toBe("Retail Store Management");
  });

  it.each([
    ["SHOPKEEPER", true, false],
    ["SERVICE", true, false],
    ["WHOLESALE", false, true],
    ["ARCHITECT", false, false],
    [undefined, false, false],
  ])("%s: shop %s, wholesale %s", (type, shop, wholesale) => {
    expect(isShopBusinessType(type)).toBe(shop);
    expect(isWholesaleBusinessType(type)).toBe(wholesale);
  });

  it("gives shops the shop expense list and services their own", () => {
    expect(BUSINESS_TYPE_CONFIG.SHOPKEEPER.expenseCategories).toEqual([
      "Purchase",
      "Inventory",
      "Rent",
      "Utilities",
      "Packaging",
      "Delivery",
      "Staff wages",
      "Marketing",
      "Maintenance",
      "Miscellaneous",
    ]);
    expect(BUSINESS_TYPE_CONFIG.WHOLESALE.expenseCategories).toEqual(BUSINESS_TYPE_CONFIG.SHOPKEEPER.expenseCategories);
    expect(BUSINESS_TYPE_CONFIG.SERVICE.teamHint).toBe(BUSINESS_TYPE_CONFIG.SHOPKEEPER.teamHint);
    expect(BUSINESS_TYPE_CONFIG.CONTRACTOR.expenseCategories).toHaveLength(12);
  });

  it("hides upload and manual creation only for services", () => {
    for (const type of BUSINESS_TYPES) {
      const config = BUSINESS_TYPE_CONFIG[type];
      const shown = type !== "SERVICE";
      expect([config.showDocumentUpload, config.showManualCreate, config.showPartners]).toEqual([shown, shown, true]);
    }
  });
});
