import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";

import { ORDER_VERSION_CONFLICT_CODE } from "./order-client";
import {
  AUTOSAVE_DELAY_MS,
  AUTOSAVE_RETRY_MS,
  OrderAutosave,
  OrderDraftSession,
  type AutosaveStatus,
  type DraftSessionApi,
  type DraftSessionForm,
  type SaveOutcome,
} from "./order-draft-session";
import {
  addOrderLine,
  catalogCategoryLabel,
  catalogSubcategoryLabel,
  challanFileName,
  emptyOrderParty,
  ORDER_EDITOR_TEXTS,
  orderPartyPayload,
  opensInForm,
  ordersWithUnsentSlip,
  parseOrderEntryDraft,
  unsentOfficeSlip,
  requestLines,
  withPartyPick,
  type OrderPartyDraft,
} from "./order-editor";
import type { WholesaleCatalogProfile, WholesaleOrder } from "./order-model";

const party = (overrides: Partial<OrderPartyDraft>): OrderPartyDraft => ({ ...emptyOrderParty(), ...overrides });

describe("orderPartyPayload", () => {
  it.each([
    ["empty", party({}), { partyName: "", partyPhone: null, partySiteAddress: null, shipStateCode: null, interStateSupply: null, isUrgent: false }],
    [
      "home state",
      party({ displayName: "  Sharma Motors ", phone: "98765-43210", siteAddress: " Plot 4 ", shipStateCode: "07", isUrgent: true }),
      { partyName: "Sharma Motors", partyPhone: "9876543210", partySiteAddress: "Plot 4", shipStateCode: "07", interStateSupply: false, isUrgent: true },
    ],
    [
      "other state; GSTIN never sent",
      party({ displayName: "Gupta", gstin: "27AAPFU0939F1ZV", shipStateCode: "27 Maharashtra" }),
      { partyName: "Gupta", partyPhone: null, partySiteAddress: null, shipStateCode: "27", interStateSupply: true, isUrgent: false },
    ],
  ])("%s", (_name, given, expected) => {
    const payload = orderPartyPayload(given);
    expect(payload).toMatchObject(expected);
    expect(payload).not.toHaveProperty("gstin");
  });

  it("a pick keeps the form's phone and state when it has none", () => {
    const form = party({ displayName: "x", phone: "9876543210", shipStateCode: "07" });
    expect(withPartyPick(form, { displayName: "Gupta", partyId: "p1", shopCustomerId: null, phone: null, gstin: null, stateCode: null })).toMatchObject({
      displayName: "Gupta",
      partyId: "p1",
      phone: "9876543210",
      shipStateCode: "07",
    });
    expect(withPartyPick(form, { displayName: "S", partyId: null, shopCustomerId: "c1", phone: null, gstin: "27AAPFU0939F1ZV", stateCode: null }).shipStateCode).toBe("27");
  });
});

function profile(id: string, name: string, quantity: number): WholesaleCatalogProfile {
  return {
    productId: null,
    productName: name,
    categoryKey: null,
    subCategoryKey: null,
    brand: null,
    supplierName: null,
    variantLabel: null,
    partNumber: null,
    genericCode: null,
    defaultBundleQty: null,
    inventoryItem: { id, name, quantity, unit: "pc", sellPaise: 100 },
  };
}

describe("lines", () => {
  it("adds the same item to its line and keeps lines the catalogue no longer lists", () => {
    let lines = addOrderLine([], { productKey: "a", itemId: "i1", qty: "100" });
    lines = addOrderLine(lines, { productKey: "a", itemId: "i1", qty: "50" });
    lines = addOrderLine([...lines, { productKey: "b", itemId: "old", qty: "7", productName: "Old Hose" }], { productKey: "c", itemId: "i2", qty: "x" });
    expect(requestLines(lines, [profile("i1", "Brake Pad", 5), profile("i2", "Oil", 5)])).toEqual([
      { inventoryItemId: "i1", productName: "Brake Pad", requiredQtyPcs: 150 },
      { inventoryItemId: "old", productName: "Old Hose", requiredQtyPcs: 7 },
      { inventoryItemId: "i2", productName: "Oil", requiredQtyPcs: 1 },
    ]);
  });

  it("reads a stored entry draft, and reports unreadable text", () => {
    expect(parseOrderEntryDraft("{not json")).toBe("unreadable");
    expect(parseOrderEntryDraft(JSON.stringify({ mode: "floor", officeLines: [{ productKey: "a", itemId: "i1", qty: 5 }], officeParty: { displayName: "S", isUrgent: true } }))).toMatchObject({
      mode: "floor",
      officeLines: [{ productKey: "a", itemId: "i1", qty: "5" }],
      officeParty: { displayName: "S", isUrgent: true, phone: "" },
    });
  });

  // What waits for the server: an unsent slip with a name and a line; nothing else is sent or counted.
  const stored = (fields: Record<string, unknown>) =>
    parseOrderEntryDraft(JSON.stringify({ officeParty: { displayName: "Away Traders" }, officeLines: [{ productKey: "a", itemId: "i1", qty: "30" }], unsaved: true, ...fields }));
  it.each([
    ["an unsent slip", stored({}), "Away Traders"],
    ["a slip the server has", stored({ unsaved: false }), null],
    ["an unsent slip without a name", stored({ officeParty: { displayName: "  " } }), null],
    ["an unsent slip without lines", stored({ officeLines: [] }), null],
    ["unreadable text", parseOrderEntryDraft("{"), null],
    ["nothing stored", parseOrderEntryDraft(null), null],
  ] as const)("unsent office slip: %s", (_case, entry, party) => {
    expect(unsentOfficeSlip(entry)?.party.displayName ?? null).toBe(party);
  });

  it.each([
    [{ id: "d1", status: "DRAFT" }, "d1", true],
    [{ id: "d1", status: "OPEN" }, "d1", false],
    [{ id: "d2", status: "DRAFT" }, "d1", false],
    [{ id: "d1", status: "DRAFT" }, null, false],
  ] as const)("the row of %j with held draft %s opens the form: %s", (order, held, opens) => {
    expect(opensInForm(order, held)).toBe(opens);
  });

  // The list's row of the held draft shows the slip's unsent edit: 80 pieces, not the server's 95.
  const listed = (id: string, status: string, qty: number) =>
    ({
      id,
      status,
      partyName: "Old Name",
      requiredQtyPcs: qty,
      packedQtyPcs: 0,
      loadedQtyPcs: 0,
      lines: [{ id: `${id}-l1`, wholesaleOrderId: id, inventoryItemId: "i1", productName: "Brake Pad", requiredQtyPcs: qty, packedQtyPcs: 0, loadedQtyPcs: 0 }],
    }) as unknown as WholesaleOrder;
  const unsent = unsentOfficeSlip(stored({ officeLines: [{ productKey: "a", itemId: "i1", qty: "80" }] }));
  it.each([
    ["the held draft shows the unsent edit, even without the catalogue", "d1", unsent, [], [80, "Away Traders", 95]],
    ["with the catalogue as well", "d1", unsent, [profile("i1", "Brake Pad", 1)], [80, "Away Traders", 95]],
    ["no unsent edit", "d1", null, [], [95, "Old Name", 95]],
    ["another draft held", "d9", unsent, [], [95, "Old Name", 95]],
  ] as const)("list with the unsent slip: %s", (_case, held, slip, profiles, [draftPcs, draftParty, otherPcs]) => {
    const shown = ordersWithUnsentSlip([listed("d1", "DRAFT", 95), listed("o2", "OPEN", 95)], held, slip, profiles);
    expect([shown[0]?.requiredQtyPcs, shown[0]?.lines[0]?.requiredQtyPcs, shown[0]?.partyName, shown[1]?.requiredQtyPcs]).toEqual([draftPcs, draftPcs, draftParty, otherPcs]);
  });

  it.each([
    [{ orderNumber: "DR-0001-ABCD", shopSale: { id: "s", billNumber: "GST/24-25/0007", branch: null } }, "challan-GST_24-25_0007.xlsx"],
    [{ orderNumber: "ORD 12 (urgent)", shopSale: null }, "challan-ORD_12_urgent_.xlsx"],
  ])("challan file of %j", (order, name) => {
    expect(challanFileName(order)).toBe(name);
  });
});

function fakeOrder(id: string, status = "DRAFT", version = 1): WholesaleOrder {
  return { id, status, version, orderNumber: "DR-0001-ABCD" } as WholesaleOrder;
}

function session(form: Partial<DraftSessionForm>, api: Partial<DraftSessionApi> = {}) {
  const calls = { create: 0, draft: [] as unknown[], edit: [] as unknown[] };
  const fullApi: DraftSessionApi = {
    createDraft: api.createDraft ?? (async () => (calls.create++, fakeOrder("d1"))),
    saveDraft: api.saveDraft ?? (async (_id, body) => (calls.draft.push(body), fakeOrder("d1", "DRAFT", 2))),
    editOrder: api.editOrder ?? (async (id, body) => (calls.edit.push(body), fakeOrder(id, "OPEN", 5))),
  };
  const current: DraftSessionForm = {
    orgId: "org",
    party: party({ displayName: "Sharma" }),
    lines: [{ productKey: "a", itemId: "i1", qty: "3" }],
    profiles: [profile("i1", "Brake Pad", 1)],
    editing: null,
    ...form,
  };
  return { calls, session: new OrderDraftSession(fullApi, () => current, null), form: current };
}

describe("draft saves", () => {
  it("two saves at once make one draft request and share its result", async () => {
    const { calls, session: s } = session({});
    const [first, second] = await Promise.all([s.save(), s.save()]);
    expect(first).toBe(second);
    expect([calls.create, calls.draft.length]).toEqual([1, 1]);
    expect(calls.draft[0]).toMatchObject({ stockShortageAtCreate: "Brake Pad: 2 pcs short (1 in stock)", expectedVersion: 1 });
  });

  it("sends a form changed while a save runs once that save has ended, not taking the older save for it", async () => {
    let release: () => void = () => {};
    const first = new Promise<void>((resolve) => (release = resolve));
    const sent: unknown[] = [];
    const { session: s, form } = session({}, {
      saveDraft: async (_id, body) => {
        sent.push(body.lines);
        if (sent.length === 1) await first;
        return fakeOrder("d1", "DRAFT", sent.length + 1);
      },
    });
    const older = s.save();
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    form.lines = [...form.lines, { productKey: "b", itemId: "i2", qty: "4" }];
    form.profiles = [...(form.profiles ?? []), profile("i2", "Clutch Plate", 9)];
    const [newer, alsoNewer] = [s.save(), s.save()];
    release();
    await Promise.all([older, newer, alsoNewer]);
    expect(sent.map((lines) => (lines as unknown[]).length)).toEqual([1, 2]);
    expect(await newer).toBe(await alsoNewer);
  });

  it("gives up without a request on a bad phone or without a name", async () => {
    for (const form of [{ party: party({ displayName: "S", phone: "12345" }) }, { party: party({ displayName: " " }) }]) {
      const { calls, session: s } = session(form);
      expect((await s.save()).kind).toBe("failed");
      expect(calls.create + calls.draft.length).toBe(0);
    }
  });

  it("an order past draft is saved through /edit, and not at all without lines", async () => {
    const editing = { id: "o1", status: "OPEN" };
    const withLines = session({ editing });
    expect((await withLines.session.save()).kind).toBe("saved");
    expect(withLines.calls.edit).toHaveLength(1);
    const empty = session({ editing, lines: [] });
    expect(await empty.session.save()).toEqual({ kind: "saved", order: null });
    expect(empty.calls.edit).toHaveLength(0);
  });

  it("refuses an edit while the catalogue is not loaded", async () => {
    const { calls, session: s } = session({ editing: { id: "o1", status: "OPEN" }, profiles: null });
    const outcome = await s.save();
    expect(outcome.kind === "failed" && (outcome.error as Error).message).toBe(ORDER_EDITOR_TEXTS.catalogueMissing);
    expect(calls.edit).toHaveLength(0);
  });

  it("reports a stale version as a conflict", async () => {
    const conflict = new ApiClientError(409, ORDER_VERSION_CONFLICT_CODE, "changed");
    const { session: s } = session({}, { saveDraft: async () => Promise.reject(conflict) });
    expect(await s.save()).toEqual({ kind: "conflict", error: conflict });
  });
});

describe("autosave", () => {
  let statuses: AutosaveStatus[];
  let outcomes: SaveOutcome["kind"][];
  let saves: number;
  let conflicts: number;

  function autosave(): OrderAutosave {
    return new OrderAutosave({
      save: async () => {
        saves += 1;
        const kind = outcomes.shift() ?? "saved";
        return kind === "saved" ? { kind, order: null } : { kind, error: null };
      },
      onStatus: (status) => statuses.push(status),
      onConflict: () => {
        conflicts += 1;
      },
    });
  }

  beforeEach(() => {
    vi.useFakeTimers();
    statuses = [];
    outcomes = [];
    saves = 0;
    conflicts = 0;
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("two quick edits 500 ms apart make one save, 900 ms after the second", async () => {
    const auto = autosave();
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(500);
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 1);
    expect(saves).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect([saves, auto.currentStatus]).toEqual([1, "saved"]);
  });

  it("nothing to save is idle", async () => {
    const auto = autosave();
    auto.changed(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect([saves, statuses]).toEqual([0, ["idle"]]);
  });

  it("five failures in a row: four retried once after 2 s, then error at once", async () => {
    const auto = autosave();
    outcomes = Array<SaveOutcome["kind"]>(20).fill("failed");
    for (let round = 1; round <= 4; round += 1) {
      auto.changed(true);
      await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
      expect(auto.currentStatus).toBe("pending");
      await vi.advanceTimersByTimeAsync(AUTOSAVE_RETRY_MS);
      expect(auto.currentStatus).toBe("error");
    }
    expect(saves).toBe(8);
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect([auto.currentStatus, saves]).toEqual(["error", 9]);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_RETRY_MS * 2);
    expect(saves).toBe(9);
    outcomes = ["saved"];
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect([auto.currentStatus, auto.failureCount]).toEqual(["saved", 0]);
  });

  it("a failed save is tried again when the server is back, and the status says saved once that retry saves", async () => {
    const auto = autosave();
    outcomes = ["failed", "failed"];
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS + AUTOSAVE_RETRY_MS);
    expect([auto.currentStatus, saves]).toEqual(["error", 2]);
    // Time alone sends nothing more; the server coming back does.
    await vi.advanceTimersByTimeAsync(AUTOSAVE_RETRY_MS * 5);
    expect(saves).toBe(2);
    auto.serverBack();
    await vi.advanceTimersByTimeAsync(0);
    expect([auto.currentStatus, saves, auto.failureCount]).toEqual(["saved", 3, 0]);
    // Saved, or a conflict waiting for the user: the server coming back sends nothing.
    auto.serverBack();
    outcomes = ["conflict"];
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    auto.serverBack();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_RETRY_MS);
    expect([saves, conflicts, auto.currentStatus]).toEqual([4, 1, "error"]);
  });

  it("a save waiting for its retry goes at once when the server is back", async () => {
    const auto = autosave();
    outcomes = ["failed"];
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(auto.currentStatus).toBe("pending");
    auto.serverBack();
    await vi.advanceTimersByTimeAsync(0);
    expect([auto.currentStatus, saves]).toEqual(["saved", 2]);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_RETRY_MS);
    expect(saves).toBe(2);
  });

  it("a conflict is reported once and not retried", async () => {
    const auto = autosave();
    outcomes = ["conflict"];
    auto.changed(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS + AUTOSAVE_RETRY_MS * 3);
    expect([saves, conflicts, auto.currentStatus]).toEqual([1, 1, "error"]);
  });

  it("stopping cancels the timer", async () => {
    const auto = autosave();
    auto.changed(true);
    auto.stop();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect([saves, auto.currentStatus]).toEqual([0, "idle"]);
  });
});

describe("category labels in the lines picker", () => {
  const labels = new Map([
    ["spare-parts", "spare-parts"],
    ["custom-hubs", "Hubs & bearings"],
  ]);
  it.each([
    ["a key the list only repeats", "spare-parts", "Spare parts"],
    ["the shop's own label", "custom-hubs", "Hubs & bearings"],
    ["a built-in key the list lacks", "lubricants", "Lubricants & fluids"],
    ["an unknown key", "odd-key", "odd-key"],
    ["no key", null, "Uncategorized"],
  ])("%s", (_name, key, label) => {
    expect(catalogCategoryLabel(key, labels)).toBe(label);
  });

  it("names a sub-category within its category, else by its key", () => {
    expect(catalogSubcategoryLabel("spare-parts", "brake")).toBe("Brake");
    expect(catalogSubcategoryLabel("spare-parts", "odd-sub")).toBe("odd-sub");
  });
});
