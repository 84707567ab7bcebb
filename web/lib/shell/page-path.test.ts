import { describe, expect, it } from "vitest";

import { pageRoute } from "./page-path";

describe("pageRoute", () => {
  it.each([
    ["/dashboard/index.html", "/dashboard"],
    ["/dashboard/", "/dashboard"],
    ["/dashboard", "/dashboard"],
    ["/shop/b/_/invoices/new/index.html", "/shop/b/_/invoices/new"],
    ["/index.html", "/"],
    ["/", "/"],
    ["/docs/index.htmlx", "/docs/index.htmlx"],
  ])("%s -> %s", (pathname, route) => {
    expect(pageRoute(pathname)).toBe(route);
  });
});
