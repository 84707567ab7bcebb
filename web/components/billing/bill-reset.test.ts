import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";

import { queryKeys } from "@/lib/api/query-keys";

import { clearBillCustomerCaches } from "./bill-reset";

describe("the bill reset's cache clearing", () => {
  it("drops the organisation's customer and engagement lookups and nothing else", () => {
    const client = new QueryClient();
    const keys: { key: readonly unknown[]; dropped: boolean }[] = [
      { key: queryKeys.modules.shop.customerByPhone("org-1", "9876543210"), dropped: true },
      { key: queryKeys.modules.shop.customers("org-1", { q: "sha", limit: 10 }), dropped: true },
      { key: queryKeys.modules.shop.engagement("org-1", { customerId: "c-1" }), dropped: true },
      { key: queryKeys.modules.shop.membershipPreview("org-1", { customerId: "c-1" }), dropped: true },
      { key: ["customers", "org-1", "lookup", "9876543210"], dropped: true },
      { key: ["engagement", "org-1", "c-1"], dropped: true },
      { key: queryKeys.modules.shop.customerByPhone("org-2", "9876543210"), dropped: false },
      { key: ["engagement", "org-2", "c-1"], dropped: false },
      { key: queryKeys.modules.shop.inventory("org-1", "billing"), dropped: false },
      { key: queryKeys.modules.shop.heldBills("org-1", { branchId: "b-1" }), dropped: false },
    ];
    for (const { key } of keys) client.setQueryData(key, { cached: true });
    clearBillCustomerCaches(client, "org-1");
    expect(keys.map(({ key }) => client.getQueryData(key) === undefined)).toEqual(keys.map(({ dropped }) => dropped));
  });
});
