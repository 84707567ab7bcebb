// Slips made on the sync hub: the local API answers the creating calls under
// a client id, and the outbox brings them to the server with every party
// field; a save for a slip the server has not been sent yet pushes it first,
// so the server never holds two drafts for one slip.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type * as ApiClient from "../lib/api/api-client";
import type * as OrderClient from "../lib/wholesale/order-client";
import type * as SyncEngine from "../lib/offline/sync/sync-engine";
import { wholesaleOrdersAnswerSchema } from "../lib/contract/local-routes-contract";
import type { WholesaleOrder } from "../lib/wholesale/order-model";

import type { PageHost } from "./support/page-host";
import { installSyncedShellPage } from "./support/session-page";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const SHELL_PAGE = "vantrel://app.localhost/wholesale/orders/index.html";
const ORG = FIXTURE_IDS.testTraders;
const BRAKE = "d0000000-0000-4000-8000-000000000001";

const stub = useStub();
let page: PageHost;
let client: typeof ApiClient;
let engine: typeof SyncEngine;
let orders: typeof OrderClient;

beforeEach(async () => {
  ({ page, client, engine } = await installSyncedShellPage(stub, SHELL_PAGE));
  orders = await import("../lib/wholesale/order-client");
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

async function serverOrders(): Promise<WholesaleOrder[]> {
  const answer = await callAs<{ data: { orders: WholesaleOrder[] } }>(stub, { method: "GET", path: "/api/v1/wholesale/orders", email: FIXTURE_EMAILS.owner });
  return answer.body.data.orders;
}

const FLOOR_PARTY = {
  partyName: "Bansal Hardware",
  partyId: null,
  shopCustomerId: null,
  partyPhone: "9812300011",
  partySiteAddress: "Gate 3, Okhla",
  shipStateCode: "09",
  interStateSupply: true,
  isUrgent: true,
};

describe("slips made on the hub", () => {
  it("a floor draft made offline reaches the server with its phone, state and urgency", async () => {
    page.setOnline(false);
    const draft = await orders.createDraft(FLOOR_PARTY);
    expect(draft.orderNumber).toMatch(/^DR-OFF-/);
    expect(draft).toMatchObject({ partyPhone: "9812300011", shipStateCode: "09", interStateSupply: true, isUrgent: true });
    page.setOnline(true);
    await engine.runSync(ORG, { force: true });

    const onServer = (await serverOrders()).find((order) => order.id === draft.id);
    expect(onServer).toMatchObject({
      status: "DRAFT",
      partyName: "Bansal Hardware",
      partyPhone: "9812300011",
      partySiteAddress: "Gate 3, Okhla",
      shipStateCode: "09",
      interStateSupply: true,
      isUrgent: true,
    });
    expect(onServer?.orderNumber).toMatch(/^DR-\d{4}-[A-Z0-9]{4}$/);
  });

  it("a save for a slip still in the outbox pushes it first and makes no second draft", async () => {
    page.setOnline(false);
    const draft = await orders.createDraft(FLOOR_PARTY);
    // Back online, but no sync has run: the server has not heard of the slip.
    page.setOnline(true);
    const saved = await orders.saveDraft(ORG, draft.id, {
      ...FLOOR_PARTY,
      lines: [{ inventoryItemId: BRAKE, productName: "Brake Pad Set", requiredQtyPcs: 4 }],
      stockShortageAtCreate: null,
    });
    expect(saved.id).toBe(draft.id);
    const finalized = await orders.finalizeOrder(ORG, draft.id, { stockShortageAtCreate: null });
    expect(finalized.status).toBe("OPEN");
    const bansal = (await serverOrders()).filter((order) => order.partyName === "Bansal Hardware");
    expect(bansal.map((order) => [order.id, order.status, order.lines.length])).toEqual([[draft.id, "OPEN", 1]]);
  });

  it("once synced, the slip is listed offline as the server lists it: its status and lines with it", async () => {
    page.setOnline(false);
    const draft = await orders.createDraft(FLOOR_PARTY);
    page.setOnline(true);
    await orders.saveDraft(ORG, draft.id, {
      ...FLOOR_PARTY,
      lines: [{ inventoryItemId: BRAKE, productName: "Brake Pad Set", requiredQtyPcs: 4 }],
      stockShortageAtCreate: null,
    });
    await engine.runSync(ORG, { force: true });

    page.setOnline(false);
    const listed = await orders.fetchOrders();
    expect(wholesaleOrdersAnswerSchema.safeParse({ orders: listed }).error).toBeUndefined();
    expect(listed.find((order) => order.id === draft.id)).toMatchObject({
      status: "DRAFT",
      partyName: "Bansal Hardware",
      lines: [expect.objectContaining({ inventoryItemId: BRAKE, requiredQtyPcs: 4 })],
    });
  });

  it("a draft saved with the server is listed offline with the lines the server answered, before any pull", async () => {
    const draft = await orders.createDraft(FLOOR_PARTY);
    await engine.runSync(ORG, { force: true });
    const lines = [
      { inventoryItemId: BRAKE, productName: "Brake Pad Set", requiredQtyPcs: 4 },
      { inventoryItemId: "d0000000-0000-4000-8000-000000000002", productName: "Engine Oil 1L", requiredQtyPcs: 6 },
    ];
    await orders.saveDraft(ORG, draft.id, { ...FLOOR_PARTY, lines, stockShortageAtCreate: null });

    page.setOnline(false);
    const listed = (await orders.fetchOrders()).find((order) => order.id === draft.id);
    expect(listed?.lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs])).toEqual(lines.map((line) => [line.inventoryItemId, line.requiredQtyPcs]));
    expect(listed?.requiredQtyPcs).toBe(10);
  });
});
