import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";

import { legacyQueryKey, queryKeys } from "./query-keys";

type KeyBuilder = (...args: string[]) => readonly unknown[];

/** Every key builder of the table, with its dotted name. */
function allBuilders(node: unknown, name = "queryKeys"): Array<[string, KeyBuilder]> {
  if (typeof node === "function") return [[name, node as KeyBuilder]];
  return Object.entries(node as Record<string, unknown>).flatMap(([key, child]) => allBuilders(child, `${name}.${key}`));
}

describe("queryKeys", () => {
  it("starts every key with org and the organisation id", () => {
    const builders = allBuilders(queryKeys);
    expect(builders.length).toBeGreaterThan(80);
    for (const [name, build] of builders) {
      const key = build("org-1", "x-2", "y-3", "z-4");
      expect([name, key.slice(0, 2)]).toEqual([name, ["org", "org-1"]]);
    }
  });

  it("writes an absent filter as default and keeps given ones", () => {
    expect(queryKeys.modules.shop.sales("o")).toEqual(["org", "o", "shop", "sales", "default"]);
    expect(queryKeys.modules.shop.sales("o", { status: "paid" })).toEqual(["org", "o", "shop", "sales", { status: "paid" }]);
    expect(queryKeys.staff.list("o")).toEqual(["org", "o", "staff", "list", "all"]);
    expect(queryKeys.modules.shop.inventoryAnalytics("o")).toEqual(["org", "o", "shop", "inventory-analytics", 30]);
    expect(queryKeys.modules.channels("o")).toEqual(["org", "o", "shop", "channels", "default"]);
  });

  it("lets one removal drop all of one organisation's data and nothing of another's", () => {
    const client = new QueryClient();
    const keys = [
      queryKeys.dashboard("a"),
      queryKeys.modules.shop.customers("a", "search=ra"),
      queryKeys.modules.books.bankLines("a", "acct-1"),
      queryKeys.dashboard("b"),
      queryKeys.modules.shop.customers("b"),
    ];
    for (const key of keys) client.setQueryData(key, 1);

    client.removeQueries({ queryKey: queryKeys.org("a") });
    expect(client.getQueryCache().getAll().map((query) => query.queryKey)).toEqual([
      queryKeys.dashboard("b"),
      queryKeys.modules.shop.customers("b"),
    ]);
    client.removeQueries({ queryKey: ["org"] });
    expect(client.getQueryCache().getAll()).toEqual([]);
  });
});

describe("legacyQueryKey", () => {
  it.each([
    { text: "dashboard", key: ["org", "o", "dashboard"] },
    { text: "projects", key: ["org", "o", "projects"] },
    { text: "projects:merge-list", key: ["org", "o", "projects", "merge-list"] },
    { text: "project:p1:summary", key: ["org", "o", "project", "p1", "summary"] },
    { text: "project:p1:partners-meta", key: ["org", "o", "project", "p1", "partners-meta"] },
    { text: "project:p1:activity", key: ["org", "o", "project", "p1", "activity"] },
    { text: "project:p1:vendor:v9", key: ["org", "o", "project", "p1", "vendor", "v9"] },
    { text: "notifications", key: ["org", "o", "notifications"] },
    { text: "members:list", key: ["org", "o", "members", "list"] },
    { text: "members:invites", key: ["org", "o", "members", "invites"] },
    { text: "project:p1:constructor", key: ["org", "o", "legacy", "project:p1:constructor"] },
    { text: "project:p1:summary:extra", key: ["org", "o", "legacy", "project:p1:summary:extra"] },
    { text: "anything-else", key: ["org", "o", "legacy", "anything-else"] },
  ])("$text", ({ text, key }) => {
    expect(legacyQueryKey("o", text)).toEqual(key);
  });
});
