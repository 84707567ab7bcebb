import { describe, expect, it } from "vitest";

import {
  customerListPath,
  customerStateName,
  DEFAULT_CUSTOMER_FILTERS,
  emptyListTexts,
  memberBadge,
  stateFilterOptions,
  type CustomerListFilters,
} from "./customer-list";

function query(path: string): Record<string, string> {
  return Object.fromEntries(new URL(path, "http://x").searchParams);
}

describe("the list query", () => {
  it.each<[string, Partial<CustomerListFilters>, string, string | null, boolean, Record<string, string>]>([
    ["no search asks for the whole registry", {}, "", null, false, { all: "1", limit: "25", sort: "lastSale", sortDir: "desc", spend: "all" }],
    ["spaces alone are no search", {}, "   ", null, false, { all: "1", limit: "25", sort: "lastSale", sortDir: "desc", spend: "all" }],
    ["a search is sent trimmed, without all", {}, "  sharma ", null, false, { q: "sharma", limit: "25", sort: "lastSale", sortDir: "desc", spend: "all" }],
    [
      "each filter and a later page",
      { state: "27", spend: "with_bills", sort: "amount", sortDir: "asc" },
      "",
      "c-9",
      false,
      { all: "1", limit: "25", sort: "amount", sortDir: "asc", spend: "with_bills", state: "27", cursor: "c-9" },
    ],
    ["membership only with the module", { membership: "lifetime" }, "", null, true, { all: "1", limit: "25", sort: "lastSale", sortDir: "desc", spend: "all", membership: "lifetime" }],
    ["no membership without the module", { membership: "lifetime" }, "", null, false, { all: "1", limit: "25", sort: "lastSale", sortDir: "desc", spend: "all" }],
  ])("%s", (_case, changes, search, cursor, membershipOn, expected) => {
    const path = customerListPath({ ...DEFAULT_CUSTOMER_FILTERS, ...changes }, search, cursor, membershipOn);
    expect(path.startsWith("/api/v1/shop/customers?")).toBe(true);
    expect(query(path)).toEqual(expected);
  });
});

describe("row texts", () => {
  it.each([
    ["27AAPFU0939F1ZV", "Maharashtra"],
    ["29ABCDE1234F1Z5", "Karnataka"],
    [null, "—"],
    ["", "—"],
    ["99XXXXX", "—"],
  ])("GSTIN %s is in %s", (gstin, state) => {
    expect(customerStateName(gstin)).toBe(state);
  });

  it("names members' badges and lists every state after the two fixed choices", () => {
    expect(memberBadge({ type: "LIFETIME", membershipNumber: "1001" })).toEqual({ label: "Exclusive", number: "#1001" });
    expect(memberBadge({ type: "YEARLY", membershipNumber: "" })).toEqual({ label: "Yearly", number: null });
    expect(memberBadge(null)).toBeNull();
    const options = stateFilterOptions();
    expect(options.slice(0, 3)).toEqual([
      { value: "", label: "All states" },
      { value: "none", label: "No GSTIN / state" },
      { value: "01", label: "01 · Jammu and Kashmir" },
    ]);
  });

  it("tells an empty search from an empty registry", () => {
    expect(emptyListTexts(" x ").title).toBe("No customers match your search");
    expect(emptyListTexts("  ")).toEqual({ title: "No customers yet", hint: "Customers appear here when you bill someone with a name." });
  });
});
