import { describe, expect, it } from "vitest";

import {
  isRetailDevModeOffered,
  moveHighlight,
  paletteBaseEntries,
  paletteResults,
  searchAnswerEntries,
  searchPath,
  startsGroup,
  type PaletteEntry,
  type PaletteNavigation,
} from "./command-palette";

const WHOLESALE_NAVIGATION: PaletteNavigation = {
  core: [{ key: "dashboard", label: "Dashboard", href: "/dashboard" }],
  modules: [
    { key: "wholesale_orders", label: "Party orders", href: "/wholesale/orders" },
    { key: "staff", label: "Staff", href: "/staff" },
  ],
  tools: [
    { key: "notifications", label: "Notifications", href: "/notifications" },
    { key: "settings", label: "Settings", href: "/settings/profile" },
  ],
  showProjects: false,
};

const base = paletteBaseEntries({ navigation: WHOLESALE_NAVIGATION, businessType: "WHOLESALE", branchKey: "main" });

function labels(entries: readonly PaletteEntry[]): string[] {
  return entries.map((entry) => `${entry.group}: ${entry.label}`);
}

describe("the palette before a query", () => {
  it("offers the actions, every navigation entry, then the settings", () => {
    expect(labels(base)).toEqual([
      "Actions: Keyboard shortcuts",
      "Navigate: Dashboard",
      "Navigate: Party orders",
      "Navigate: Staff",
      "Navigate: Notifications",
      "Navigate: Settings",
      "Settings: Invoice settings",
      "Settings: Organization settings",
      "Settings: Members",
      "Settings: Keyboard shortcuts",
    ]);
    expect(base.find((entry) => entry.label === "Invoice settings")?.href).toBe("/shop/b/_/invoices/settings");
  });

  it("adds the project actions in the business's words where projects show", () => {
    const projects = paletteBaseEntries({
      navigation: { ...WHOLESALE_NAVIGATION, showProjects: true },
      businessType: "ARCHITECT",
      branchKey: "main",
    });
    expect(projects.filter((entry) => entry.group === "Actions").map((entry) => [entry.label, entry.href])).toEqual([
      ["Keyboard shortcuts", "/shortcuts"],
      ["New Expense", "/expenses/new"],
      ["New Project", "/work-orders/new"],
    ]);
  });
});

describe("searching", () => {
  const server = searchAnswerEntries(
    { projects: [{ id: "p 1", name: "Staff quarters" }], vendors: [{ id: "v1", name: "Staffing Co" }] },
    "ARCHITECT",
  );

  it("ranks Developer Mode, then actions, then pages and settings, then the server's matches", () => {
    const results = paletteResults({ query: "  SHORTCUTS ", base, devModeOffered: false, serverEntries: [] });
    expect(labels(results)).toEqual(["Actions: Keyboard shortcuts", "Settings: Keyboard shortcuts"]);
    expect(labels(paletteResults({ query: "staff", base, devModeOffered: false, serverEntries: server }))).toEqual([
      "Navigate: Staff",
      "Projects: Staff quarters",
      "Vendors: Staffing Co",
    ]);
  });

  it.each([
    ["dev", true, true],
    ["developer", true, true],
    ["open devmode", true, true],
    ["dev mode", false, false],
    ["devel", true, false],
    ["settings", true, false],
  ] as const)("%j with Developer Mode offered %s shows it first: %s", (query, offered, shown) => {
    const results = paletteResults({ query, base, devModeOffered: offered, serverEntries: [] });
    expect(results[0]?.kind === "dev-mode").toBe(shown);
  });

  it("leaves an empty query with the full list and a miss with nothing", () => {
    expect(paletteResults({ query: "   ", base, devModeOffered: true, serverEntries: server })).toEqual(base);
    expect(paletteResults({ query: "zzz", base, devModeOffered: false, serverEntries: [] })).toEqual([]);
  });

  it("links projects by id and vendors to the project list, and encodes the query", () => {
    expect(server.map((entry) => entry.href)).toEqual(["/projects/p%201", "/projects"]);
    expect(searchPath("a&b c")).toBe("/api/v1/search?q=a%26b%20c");
  });

  it("reads the Developer Mode offer from the shop settings only when it is true", () => {
    expect(isRetailDevModeOffered({ shop: { retailDevModeOffered: true } })).toBe(true);
    expect(isRetailDevModeOffered({ shop: { retailDevModeOffered: "true" } })).toBe(false);
    expect(isRetailDevModeOffered({ retailDevModeOffered: true })).toBe(false);
    expect(isRetailDevModeOffered(null)).toBe(false);
  });
});

describe("the highlight", () => {
  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [1, -1, 3, 0],
    [0, 1, 0, 0],
  ] as const)("from %i by %i in %i entries -> %i", (current, delta, count, next) => {
    expect(moveHighlight(current, delta, count)).toBe(next);
  });

  it("draws a heading where the group changes", () => {
    expect(base.map((_entry, index) => startsGroup(base, index))).toEqual([true, true, false, false, false, false, true, false, false, false]);
  });
});
