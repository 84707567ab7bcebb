import { describe, expect, it } from "vitest";

import { warehouseText } from "./warehouse-texts";
import {
  addScanLocally,
  boardSlips,
  burstSummary,
  lineShort,
  refusalBeforeOpening,
  cartonBoardStatusOf,
  formatPackDay,
  isSlipLineFullMessage,
  mergeSessions,
  normaliseBoardOrder,
  normaliseCarton,
  openSessionForProduct,
  NO_BOARD_FILTERS,
  packageKeyOf,
  packedLinesOf,
  removeScanLocally,
  routeScan,
  scanProductKey,
  sessionStrip,
  sessionSummary,
  sessionTitle,
  slipBarSummary,
  sortSlipLines,
  splitScanCodes,
  type BoardOrder,
  type BoardOrderLine,
  type WarehouseCarton,
  type WarehouseScanResult,
} from "./pack-board";
import {
  pendingCartonIds,
  readOutbox,
  replayOutbox,
  replayOutcome,
  WAREHOUSE_OUTBOX_KEY,
  type WarehouseOutboxItem,
} from "./pack-outbox";

const BRAKE = "item-brake";
const OIL = "item-oil";

function line(productName: string, bundleCount: number, qtyPcs: number, inventoryItemId: string | null): WarehouseCarton["packedLines"][number] {
  return { productName, bundleCount, qtyPcs, inventoryItemId };
}

function carton(id: string, overrides: Partial<WarehouseCarton> = {}): WarehouseCarton {
  return { id, code: `PKG-${id}`, boardStatus: "OPEN", staffId: null, staffName: null, openedBy: null, scans: [], packedLines: [], ...overrides };
}

const brakePack = carton("a", { scans: ["B1"], packedLines: [line("Brake Pad Set", 1, 5, BRAKE)] });
const oilPack = carton("b", { scans: ["O1"], packedLines: [line("Engine Oil 1L", 1, 3, OIL)] });
const mixedPack = carton("m", { scans: ["B9", "O9"], packedLines: [line("Brake Pad Set", 1, 5, BRAKE), line("Engine Oil 1L", 1, 3, OIL)] });

function scan(kind: WarehouseScanResult["kind"], inventoryItemId: string | null, productName: string | null, code = "X1", qtyPcs: number | null = 5): WarehouseScanResult {
  return { kind, code, productName, qtyPcs, inventoryItemId, supplierName: null, printedAt: null, manufacturingDate: null };
}

describe("normalising the board", () => {
  it("builds packed lines per product from bundle and generic entries, sorted by name", () => {
    const normalised = normaliseCarton({
      id: "12345678-aaaa",
      boardStatus: "WEIRD",
      packedAt: "2025-01-01T00:00:00Z",
      items: [
        { bundle: { bundleCode: "B1", qtyPcs: 5, inventoryItemId: BRAKE, inventoryItem: { name: " Brake Pad Set " } } },
        { bundle: { bundleCode: "B2", qtyPcs: 0, inventoryItemId: BRAKE, inventoryItem: { name: "Brake Pad Set" } } },
        { bundle: { bundleCode: "", qtyPcs: 2 } },
      ],
      genericItems: [{ inventoryItemId: OIL, genericPackLot: { packCode: "GP-1", packSize: 12 } }],
    });
    expect(normalised).toMatchObject({ code: "", boardStatus: "FILLED", scans: ["B1", "B2", "GP-1"], openedBy: null });
    expect(normaliseCarton({ id: "c", openedByUserId: "user-2" }).openedBy).toBe("user-2");
    expect(normalised.packedLines).toEqual([
      line("Brake Pad Set", 2, 6, BRAKE),
      line("Generic pack", 1, 12, OIL),
      line("Product", 1, 2, null),
    ]);
  });

  it.each([
    [{ boardStatus: "HOLD" }, "HOLD"],
    [{ loadedAt: "x", packedAt: "y" }, "LOADED"],
    [{ packedAt: "y" }, "FILLED"],
    [{}, "OPEN"],
  ])("board status of %j is %s", (raw, status) => {
    expect(cartonBoardStatusOf(raw)).toBe(status);
  });

  it("missing numbers of a board order become 0", () => {
    const order = normaliseBoardOrder({ id: "o", status: "OPEN", lines: [{ id: "l", productName: "P" }], cartons: [{ id: "c", cartonCode: { code: "PKG-1" } }] });
    expect(order).toMatchObject({ requiredQtyPcs: 0, loadedQtyPcs: 0, lines: [{ requiredQtyPcs: 0, packedQtyPcs: 0 }], cartons: [{ code: "PKG-1" }] });
  });

  it("counts an entry of no quantity as one piece and groups by name without an id", () => {
    expect(packedLinesOf([{ productName: "Z", qtyPcs: -1, inventoryItemId: null }, { productName: "A", qtyPcs: 2, inventoryItemId: null }, { productName: "Z", qtyPcs: 3, inventoryItemId: null }])).toEqual([
      line("A", 1, 2, null),
      line("Z", 2, 4, null),
    ]);
  });
});

describe("product keys, titles and summaries", () => {
  it.each([
    [carton("e"), null],
    [brakePack, `id:${BRAKE}`],
    [carton("n", { packedLines: [line(" Oil ", 1, 1, null)] }), "name:oil"],
    [mixedPack, "mixed"],
  ])("package key %#", (pack, key) => {
    expect(packageKeyOf(pack)).toBe(key);
  });

  it.each([
    [scan("BUNDLE", BRAKE, "Brake"), `id:${BRAKE}`],
    [scan("PRODUCT", null, " Engine OIL "), "name:engine oil"],
    [scan("UNKNOWN", null, null), null],
  ])("scan key %#", (result, key) => {
    expect(scanProductKey(result)).toBe(key);
  });

  it.each([
    [carton("x", { code: "pkg-00001" }), "New pack session", "Empty"],
    [carton("x", { code: "LOT-7" }), "LOT-7", "Empty"],
    [carton("x", { code: "" }), "Pack session", "Empty"],
    [carton("x", { scans: ["1", "2"] }), "New pack session", "2 bundle(s)"],
    [brakePack, "Brake Pad Set", "1 product · 1 bundle(s) · 5 pcs"],
    [mixedPack, "Brake Pad Set, Engine Oil 1L", "Mixed PKG — use + New pack · 2 bundle(s) · 8 pcs"],
    [carton("x", { packedLines: [line("A", 1, 1, "1"), line("B", 1, 1, "2"), line("C", 2, 2, "3")] }), "A +2 more", "Mixed PKG — use + New pack · 4 bundle(s) · 4 pcs"],
  ])("title and summary %#", (pack, title, summary) => {
    expect(sessionTitle(pack)).toBe(title);
    expect(sessionSummary(pack)).toBe(summary);
  });
});

describe("routing a scan", () => {
  const brakeScan = scan("BUNDLE", BRAKE, "Brake Pad Set");
  const oilScan = scan("BUNDLE", OIL, "Engine Oil 1L");
  it.each([
    ["a CTN code is refused", [brakePack], "a", scan("CARTON", null, null), { kind: "refuse", text: "scanCartonCode" }],
    ["same product stays", [brakePack, oilPack], "a", brakeScan, { kind: "use", cartonId: "a", notice: null }],
    ["product switch goes to that product's pack", [brakePack, oilPack], "a", oilScan, { kind: "use", cartonId: "b", notice: "switchedProduct" }],
    ["product switch without its pack forces a new one", [brakePack], "a", oilScan, { kind: "open", forced: true, notice: "switchedProduct" }],
    ["an empty active pack gives way to the product's pack", [carton("e"), oilPack], "e", oilScan, { kind: "use", cartonId: "b", notice: "switchedProduct" }],
    ["a full pack selected routes to the open one", [carton("f", { boardStatus: "FILLED", scans: ["B0"], packedLines: [line("Brake Pad Set", 1, 5, BRAKE)] }), brakePack], "f", brakeScan, { kind: "use", cartonId: "a", notice: "switchedProduct" }],
    ["a loaded pack selected, no open pack: open one and say so", [carton("l", { boardStatus: "LOADED", scans: ["B0"] })], "l", brakeScan, { kind: "open", forced: false, notice: "routedToOpenPack" }],
    ["nothing active and no pack: open one quietly", [], null, brakeScan, { kind: "open", forced: false, notice: null }],
    ["a mixed active pack is never used", [mixedPack], "m", scan("UNKNOWN", null, null), { kind: "open", forced: true, notice: "switchedProduct" }],
    ["an unknown code goes to the active open pack", [brakePack], "a", scan("UNKNOWN", null, null), { kind: "open", forced: true, notice: "switchedProduct" }],
    ["an unknown code into an empty pack", [carton("e")], "e", scan("UNKNOWN", null, null), { kind: "use", cartonId: "e", notice: null }],
  ] as const)("%s", (_name, cartons, active, result, expected) => {
    expect(routeScan(cartons, active, result)).toEqual(expected);
  });

  // Two scanners on one slip: each fills packs of their own, whatever the other has on screen.
  const theirsEmpty = carton("t", { openedBy: "them" });
  const theirsBrake = carton("tb", { openedBy: "them", scans: ["B7"], packedLines: [line("Brake Pad Set", 1, 5, BRAKE)] });
  const mineBrake = carton("mb", { openedBy: "me", scans: ["B8"], packedLines: [line("Brake Pad Set", 1, 5, BRAKE)] });
  it.each([
    ["another user's new empty pack is not used, even when active", [theirsEmpty], "t", oilScan, { kind: "open", forced: false, notice: null }],
    ["another user's pack of the same product gives way to mine", [theirsBrake, mineBrake], "tb", brakeScan, { kind: "use", cartonId: "mb", notice: null }],
    ["my own empty pack is used", [theirsEmpty, carton("e", { openedBy: "me" })], "t", oilScan, { kind: "use", cartonId: "e", notice: null }],
    ["a pack nobody is named for is anyone's", [carton("e")], "e", oilScan, { kind: "use", cartonId: "e", notice: null }],
  ] as const)("%s", (_name, cartons, active, result, expected) => {
    expect(routeScan(cartons, active, result, "me")).toEqual(expected);
  });

  it("finds the open pack for a product among the user's own packs only", () => {
    expect(openSessionForProduct([theirsBrake, theirsEmpty], `id:${BRAKE}`, "me")).toBeNull();
    expect(openSessionForProduct([theirsBrake, mineBrake], `id:${BRAKE}`, "me")?.id).toBe("mb");
    expect(openSessionForProduct([theirsBrake, mineBrake], `id:${BRAKE}`, "them")?.id).toBe("tb");
  });
});

describe("local changes", () => {
  it("adds a code once, counts it into its product line and refuses another product", () => {
    const first = addScanLocally(carton("e"), " B1 ", scan("BUNDLE", BRAKE, "Brake Pad Set", "B1"));
    const again = addScanLocally(first, "B1", scan("BUNDLE", BRAKE, "Brake Pad Set", "B1"));
    expect(again).toBe(first);
    const second = addScanLocally(first, "B2", scan("BUNDLE", BRAKE, "Brake Pad Set", "B2"));
    expect(second.packedLines).toEqual([line("Brake Pad Set", 2, 10, BRAKE)]);
    expect(addScanLocally(second, "O1", scan("BUNDLE", OIL, "Engine Oil 1L", "O1"))).toBe(second);
    const removed = removeScanLocally(second, "b1", scan("BUNDLE", BRAKE, "Brake Pad Set", "B1"));
    expect(removed).toMatchObject({ scans: ["B2"], packedLines: [line("Brake Pad Set", 1, 5, BRAKE)] });
    expect(removeScanLocally(removed, "B2", scan("BUNDLE", BRAKE, "Brake Pad Set", "B2")).packedLines).toEqual([]);
  });

  it("splits a submission at line breaks, commas and semicolons", () => {
    expect(splitScanCodes("a1b2 c3,D4E5;F6\r\n\n ,")).toEqual(["a1b2c3", "D4E5", "F6"]);
  });

  it.each([
    ["SLIP_LINE_FULL", true],
    [" Extra saman — slip se zyada ho jayega ", true],
    ["This item is ALREADY COMPLETE ON THE SLIP.", true],
    ["ye item slip par poora ho chuka hai", true],
    ["Extra quantity beyond the slip", true],
    ["Extra saman", false],
    ["Galat saman — ye item is slip par nahi hai", false],
  ])("slip line full: %s", (message, full) => {
    expect(isSlipLineFullMessage(message)).toBe(full);
  });
});

describe("the strip and the slip lines", () => {
  it("shows up to four not-loaded sessions, active first, empties only when active", () => {
    const cartons = [
      carton("1", { code: "PKG-1", scans: ["x"] }),
      carton("2", { code: "PKG-2", boardStatus: "HOLD", scans: ["x"] }),
      carton("3", { code: "PKG-3", scans: ["x"] }),
      carton("4", { code: "PKG-4" }),
      carton("5", { code: "PKG-5" }),
      carton("6", { code: "PKG-6", boardStatus: "LOADED", scans: ["x"] }),
      carton("7", { code: "PKG-7", boardStatus: "FILLED", scans: ["x"] }),
      carton("8", { code: "PKG-8", scans: ["x"] }),
    ];
    const strip = sessionStrip(cartons, "4");
    expect(strip.shown.map((pack) => pack.id)).toEqual(["4", "8", "3", "1"]);
    expect(strip).toMatchObject({ more: 2, loaded: 1, emptyHidden: 1 });
  });

  const slipLine = (productName: string, requiredQtyPcs: number, packedQtyPcs: number, loadedQtyPcs: number): BoardOrderLine => ({
    id: productName,
    productName,
    requiredQtyPcs,
    packedQtyPcs,
    loadedQtyPcs,
  });
  const lines = [
    slipLine("Oil — 1L", 10, 10, 10),
    slipLine("Brake — front", 10, 0, 0),
    slipLine("Brake — rear", 10, 5, 5),
    slipLine("Axle", 4, 6, 6),
    slipLine("Clutch", 10, 12, 2),
  ];
  it.each([
    // Equal extra, neither short (packed pieces count): the mode decides.
    ["name", "", ["Axle", "Clutch", "Brake — front", "Brake — rear", "Oil — 1L"]],
    ["progress", "", ["Clutch", "Axle", "Brake — front", "Brake — rear", "Oil — 1L"]],
    ["category", "", ["Axle", "Clutch", "Brake — front", "Brake — rear", "Oil — 1L"]],
    ["name", "BRAKE", ["Brake — front", "Brake — rear"]],
  ] as const)("sort by %s, search %j", (mode, search, names) => {
    expect(sortSlipLines(lines, mode, search).map((entry) => entry.productName)).toEqual(names);
  });

  it("puts the first line with extra or short pieces on the small-screen bar, with the slip's totals", () => {
    expect(slipBarSummary(lines)).toMatchObject({ line: { productName: "Axle" }, extra: 4, short: 15 });
    expect(slipBarSummary([slipLine("Done", 5, 5, 5)])).toEqual({ line: null, extra: 0, short: 0 });
  });

  it("sorts equal extra and short by the mode", () => {
    const even = [slipLine("B — x", 10, 5, 5), slipLine("A — y", 10, 5, 5), slipLine("C", 20, 10, 15)];
    expect(sortSlipLines(even, "progress").map((entry) => entry.productName)).toEqual(["A — y", "B — x", "C"]);
    expect(sortSlipLines(even, "name").map((entry) => entry.productName)).toEqual(["A — y", "B — x", "C"]);
  });
});

describe("short pieces and bursts of codes", () => {
  it.each([
    // required, packed, loaded, short
    [10, 0, 0, 10],
    [10, 8, 2, 2],
    [10, 12, 2, 0],
    [10, 3, 7, 3],
    [10, 10, 10, 0],
  ])("a line of %i required, %i packed, %i loaded is %i short", (required, packed, loaded, short) => {
    expect(lineShort({ id: "l", productName: "P", requiredQtyPcs: required, packedQtyPcs: packed, loadedQtyPcs: loaded })).toBe(short);
  });

  it.each([
    ["all added", { codes: 3, ok: 3, duplicates: 0, waiting: 0, refusal: null, offline: false }, { kind: "added" }],
    ["all queued offline", { codes: 2, ok: 2, duplicates: 0, waiting: 0, refusal: null, offline: true }, { kind: "offline" }],
    ["one duplicate", { codes: 1, ok: 1, duplicates: 1, waiting: 0, refusal: null, offline: false }, { kind: "duplicate" }],
    ["a full line in the middle", { codes: 3, ok: 2, duplicates: 0, waiting: 1, refusal: null, offline: false }, { kind: "partial", reason: "full" }],
    ["a full line and a refusal", { codes: 4, ok: 2, duplicates: 0, waiting: 1, refusal: "Bundle not found", offline: false }, { kind: "partial", reason: "Bundle not found" }],
    ["only full lines", { codes: 2, ok: 0, duplicates: 0, waiting: 2, refusal: null, offline: false }, { kind: "waiting" }],
    ["only refusals: the last one stays", { codes: 2, ok: 0, duplicates: 0, waiting: 0, refusal: "x", offline: false }, { kind: "keep" }],
  ] as const)("reports every code of a burst: %s", (_name, tally, summary) => {
    expect(burstSummary(tally)).toEqual(summary);
  });

  it.each([
    ["BUNDLE", null, null],
    ["PRODUCT", null, null],
    ["UNKNOWN", "Barcode not recognized — check bundle label or generic pack stock.", "Barcode pehchana nahi gaya — bundle label ya generic pack stock check karo."],
    ["ORDER", "This is an order slip code, not a product scan.", "Ye order slip ka code hai, saman ka scan nahi."],
    ["RECEIVE_UNIT", "This is a receiving label. Open Receive Stock to scan it into inventory.", "Ye receiving label hai. Stock mein lene ke liye Receive Stock kholo."],
  ] as const)("opens no pack for a %s code unless it is a bundle or a product, and says why in the floor's language", (kind, en, hinglish) => {
    const key = refusalBeforeOpening(kind);
    expect(key === null ? null : warehouseText("en", key)).toBe(en);
    expect(key === null ? null : warehouseText("hinglish", key)).toBe(hinglish);
  });
});

describe("pack days", () => {
  it.each([
    ["2026-03-11T20:00:00Z", "Asia/Kolkata", "12 Mar 2026"],
    ["2026-03-11T20:00:00Z", null, "12 Mar 2026"],
    ["2026-03-11T20:00:00Z", "UTC", "11 Mar 2026"],
    [null, "Asia/Kolkata", ""],
    ["not a date", "Asia/Kolkata", ""],
  ])("%s on %s's clock reads %j", (value, timeZone, expected) => {
    expect(formatPackDay(value, timeZone)).toBe(expected);
  });
});

describe("the loading board", () => {
  const order = (id: string, overrides: Partial<BoardOrder>): BoardOrder => ({
    ...normaliseBoardOrder({ id, orderNumber: `PO-${id}`, partyName: "Party", status: "OPEN" }),
    ...overrides,
  });
  const orders = [
    order("1", { updatedAt: "2025-03-10T20:00:00Z", interStateSupply: false }), // 11 March in Kolkata
    order("2", { updatedAt: "2025-03-07T06:00:00Z", isUrgent: true, interStateSupply: true, partyPhone: "9876543210" }),
    order("3", { createdAt: "2025-03-01T06:00:00Z", lines: [{ id: "l", productName: "Spark Plug", requiredQtyPcs: 1, packedQtyPcs: 0, loadedQtyPcs: 0 }] }),
    // A draft the office is still typing stays off the board; a floor draft (no lines yet) and a draft being packed are on it.
    order("4", { status: "DRAFT", lines: [{ id: "l4", productName: "Spark Plug", requiredQtyPcs: 4, packedQtyPcs: 0, loadedQtyPcs: 0 }] }),
    order("5", { status: "COMPLETED" }),
    order("6", {}),
    order("7", { status: "DRAFT" }),
    order("8", {
      status: "DRAFT",
      lines: [{ id: "l8", productName: "Clutch Plate", requiredQtyPcs: 5, packedQtyPcs: 5, loadedQtyPcs: 0 }],
      cartons: [normaliseCarton({ id: "p8", code: "PKG-00008" })],
    }),
  ];
  it.each([
    [{}, ["1", "2", "3", "6", "7", "8"]],
    [{ date: "today" }, ["1"]],
    [{ date: "five" }, ["1", "2"]],
    [{ date: "range", from: "2025-03-07", to: "2025-03-01" }, ["2", "3"]],
    [{ date: "range", from: "2025-03-07", to: "" }, []],
    [{ state: "same" }, ["1"]],
    [{ state: "other", urgentOnly: true }, ["2"]],
    [{ search: "spark" }, ["3"]],
    [{ search: "43210" }, ["2"]],
  ] as const)("filters %j", (filters, ids) => {
    expect(boardSlips(orders, { ...NO_BOARD_FILTERS, ...filters }, "2025-03-11", "").map((entry) => entry.id)).toEqual(ids);
  });
});

describe("merging a reload", () => {
  const server = [carton("a", { scans: ["B1"], packedLines: [line("Brake Pad Set", 1, 5, BRAKE)] }), carton("c", { boardStatus: "LOADED" })];
  const localA = carton("a", { scans: ["B1", "B2"], packedLines: [line("Brake Pad Set", 2, 10, BRAKE)] });
  const localOnly = carton("z");
  it.each([
    ["keeps local scans while their actions are queued", true, new Set(["a"]), "a", false, ["B1", "B2"], ["a", "c", "z"], "a"],
    ["takes the server's count once nothing is queued", true, new Set<string>(), "a", false, ["B1"], ["a", "c", "z"], "a"],
    ["starts from the server for another slip", false, new Set(["a"]), "z", false, ["B1"], ["a", "c"], "a"],
    ["no active session while a new pack is asked for", true, new Set<string>(), "a", true, ["B1"], ["a", "c", "z"], null],
  ] as const)("%s", (_name, sameSlip, pending, activeId, newPack, scans, ids, active) => {
    const merged = mergeSessions({ local: [localA, localOnly], server, sameSlip, activeId, newPackRequested: newPack, pendingCartonIds: pending });
    expect(merged.cartons.find((pack) => pack.id === "a")?.scans).toEqual(scans);
    expect(merged.cartons.map((pack) => pack.id)).toEqual(ids);
    expect(merged.activeId).toBe(active);
  });

  it("makes one of the user's own packs active when the active one is gone", () => {
    const packs = [carton("t", { openedBy: "them" }), carton("m", { openedBy: "me" })];
    const merged = mergeSessions({ local: [], server: packs, sameSlip: false, activeId: null, newPackRequested: false, pendingCartonIds: new Set(), userId: "me" });
    expect(merged.activeId).toBe("m");
  });
});

describe("the offline queue", () => {
  const owner = { organizationId: "org-1", userId: "user-1" };
  const item = (eventId: string, organizationId = "org-1", cartonId = "a"): WarehouseOutboxItem => ({
    eventId,
    payload: { action: "add_bundle", eventId, cartonId, bundleCode: eventId },
    createdAt: "2025-01-01T00:00:00.000Z",
    organizationId,
    userId: "user-1",
  });

  it.each([
    [200, "synced"],
    [409, "synced"],
    [400, "refused"],
    [403, "refused"],
    [404, "refused"],
    [408, "kept"],
    [429, "kept"],
    [503, "kept"],
    [null, "kept"],
  ] as const)("a replay answered %s is %s", (status, outcome) => {
    expect(replayOutcome(status)).toBe(outcome);
  });

  it("replays only the current owner's items, in order, and keeps what could not be delivered", async () => {
    const posted: string[] = [];
    const answers: Record<string, number | null> = { e1: 200, e2: 404, e3: null, e5: 409 };
    const report = await replayOutbox([item("e1"), item("e2"), item("e3"), item("e4", "org-2"), item("e5")], owner, async (payload) => {
      posted.push(payload.eventId);
      return { status: payload.eventId in answers ? (answers[payload.eventId] ?? null) : 200, message: payload.eventId === "e2" ? "Bundle not found" : null };
    });
    expect(posted).toEqual(["e1", "e2", "e3", "e5"]);
    expect(report.ok).toBe(2);
    expect(report.pending).toBe(1);
    expect(report.refused.map((entry) => [entry.item.eventId, entry.message])).toEqual([["e2", "Bundle not found"]]);
    expect(report.queue.map((entry) => entry.eventId)).toEqual(["e3", "e4"]);
    expect(pendingCartonIds([item("e1", "org-1", "a"), item("e2", "org-2", "b")], owner)).toEqual(new Set(["a"]));
  });

  it("reads unreadable storage as empty", () => {
    const storage = (value: string | null) => ({ getItem: (key: string) => (key === WAREHOUSE_OUTBOX_KEY ? value : null), setItem: () => undefined });
    expect(readOutbox(storage("{nope"))).toEqual([]);
    expect(readOutbox(storage('{"a":1}'))).toEqual([]);
    expect(readOutbox(storage(JSON.stringify([item("e1"), { eventId: "x" }])))).toHaveLength(1);
  });
});
