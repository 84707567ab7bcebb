import { describe, expect, it } from "vitest";

import { moreLinks, partyOrderChip, partyOrderCounters, quickTiles, salesTiles, showsSalesTiles, showsSetupCard, type PartyOrder } from "./dashboard-rules";

const shopPath = (sub: string) => `/shop/b/_${sub}`;
const modules = (...on: string[]) => (key: string) => on.includes(key);

function order(status: string): PartyOrder {
  return { id: status, orderNumber: "PO", partyName: "P", status, packedQtyPcs: 0, loadedQtyPcs: 0, requiredQtyPcs: 0 };
}

describe("party orders", () => {
  it("counts open, at-godown and loaded orders", () => {
    const orders = ["DRAFT", "OPEN", "PACKED", "LOADED", "COMPLETED", "CANCELLED"].map(order);
    expect(partyOrderCounters(orders)).toEqual({ open: 4, atGodown: 2, loaded: 1 });
  });

  it.each([
    ["DRAFT", "Draft"],
    ["OPEN", "Godown"],
    ["PACKED", "Packing"],
    ["LOADED", "Loaded"],
    ["COMPLETED", "Done"],
    ["ON_HOLD", "ON HOLD"],
  ])("%s reads %s", (status, chip) => {
    expect(partyOrderChip(status)).toBe(chip);
  });
});

describe("tiles by module and permission", () => {
  it.each([
    ["OWNER", modules("wholesale_orders", "shop_sales", "wholesale_inventory"), ["new-order", "new-bill", "add-stock", "warehouse"]],
    ["VIEWER", modules("wholesale_orders", "shop_sales"), ["new-order", "warehouse"]],
    ["OWNER", modules(), ["warehouse"]],
  ])("%s quick tiles %#", (role, moduleOn, ids) => {
    expect(quickTiles({ role, moduleOn, shopPath }).map((tile) => tile.id)).toEqual(ids);
  });

  it("offers only the tiles and links whose pages the member may open", () => {
    // The viewer of a wholesale business: the route guard opens none of these pages to it.
    const closed = ["/wholesale/orders", "/shop/b/_/inventory", "/warehouse", "/warehouse/trace", "/wholesale/reports", "/shop/b/_/invoices"];
    const mayOpen = (path: string) => !closed.some((base) => path === base || path.startsWith(`${base}#`) || path.startsWith(`${base}/`));
    const access = { role: "VIEWER", moduleOn: modules("wholesale_orders", "wholesale_inventory", "staff", "wholesale_reports"), shopPath, mayOpen };
    expect(quickTiles(access)).toEqual([]);
    expect(moreLinks(access, { attendance: true, payroll: false }).map((link) => link.id)).toEqual(["staff"]);
    const tiles = salesTiles({ salesPaise: "100" }, false, shopPath, mayOpen);
    expect(tiles.map((tile) => [tile.id, tile.href])).toEqual([
      ["sales", null],
      ["profit", null],
      ["low-stock", null],
      ["owed", null],
    ]);
  });

  it("asks only those who run the organisation to finish its set-up", () => {
    const status = { items: [{ id: "s", label: "Step", complete: false, optional: false, href: "/settings/organization" }], requiredComplete: false, onboardingCompleteAt: null };
    expect([showsSetupCard(status, false, true), showsSetupCard(status, false, false)]).toEqual([true, false]);
  });

  it("names staff by the workspace switches and adds the always-on links", () => {
    const access = { role: "OWNER", moduleOn: modules("shop_sales", "staff", "accounts", "wholesale_reports"), shopPath };
    expect(moreLinks(access, { attendance: true, payroll: false }).map((link) => link.label)).toEqual(["Parties", "Staff", "Books", "Reports", "Trace"]);
    expect(moreLinks(access, { attendance: false, payroll: false })[1]).toEqual({ id: "staff", label: "People", href: "/staff" });
    expect(moreLinks({ ...access, role: "CASHIER" }, { attendance: true, payroll: true }).map((link) => link.id)).toEqual(["reports", "trace"]);
  });

  it("shows sales tiles for sellers or an inventory module, with their figures", () => {
    expect(showsSalesTiles({ role: "VIEWER", moduleOn: modules(), shopPath })).toBe(false);
    expect(showsSalesTiles({ role: "VIEWER", moduleOn: modules("shop_inventory"), shopPath })).toBe(true);
    const tiles = salesTiles({ salesPaise: "150000", profitPaise: "-2500", netProfitPaise: "-3000", lowStockCount: 2 }, false, shopPath);
    expect(tiles.map((tile) => [tile.value, tile.hint, tile.negative, tile.alert])).toEqual([
      ["₹1,500", null, false, false],
      ["-₹25", "Net -₹30", true, false],
      ["2", "Items to reorder", false, true],
      ["₹0", "Outstanding", false, false],
    ]);
    expect(tiles[0]?.href).toBe("/shop/b/_/invoices");
    expect(salesTiles(undefined, true, shopPath).map((tile) => tile.value)).toEqual(["…", "…", "…", "…"]);
    // A device answering offline without the goods' cost says so instead of a figure.
    const unknown = salesTiles({ salesPaise: "1605200", profitPaise: null, netProfitPaise: null }, false, shopPath)[1];
    expect([unknown?.value, unknown?.hint]).toEqual(["Not known offline", null]);
  });

  it.each([
    { title: "every step ticked", items: [true, true], shown: false },
    { title: "an optional step open", items: [true, false], shown: true },
  ])("shows the set-up card with $title: $shown", ({ items, shown }) => {
    const status = {
      items: items.map((complete, index) => ({ id: `s${index}`, label: `Step ${index}`, complete, optional: index > 0, href: null })),
      requiredComplete: true,
      onboardingCompleteAt: null,
    };
    expect(showsSetupCard(status, false)).toBe(shown);
  });

  it("shows the set-up card only for a loaded, unfinished checklist", () => {
    const status = { items: [], requiredComplete: true, onboardingCompleteAt: null };
    expect([showsSetupCard(status, false), showsSetupCard({ ...status, onboardingCompleteAt: "2026-01-01" }, false), showsSetupCard(undefined, false), showsSetupCard(status, true)]).toEqual([
      true,
      false,
      false,
      false,
    ]);
  });
});
