// The stub's notifications: per organisation, newest first, marked read one
// at a time, counted, and put in by tests through /__test/notifications.
import { describe, expect, it } from "vitest";

import { notificationListAnswerSchema } from "@/lib/contract/notification-contract";

import { FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

async function seed(body: unknown): Promise<{ status: number; data: { ids?: string[] } }> {
  const response = await fetch(`${stub.origin}/__test/notifications`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: response.status, data: ((await response.json()) as { data: { ids?: string[] } }).data };
}

async function call(method: string, path: string, options: { email?: string; orgId?: string; body?: unknown } = {}) {
  const { accessToken } = await stub.tokens(options.email ?? FIXTURE_EMAILS.owner);
  const response = await fetch(`${stub.origin}${path}`, {
    method,
    headers: {
      Authorization: `Bearer ${accessToken}`,
      "Content-Type": "application/json",
      "X-Organization-Id": options.orgId ?? FIXTURE_IDS.testTraders,
    },
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  });
  return { status: response.status, body: (await response.json()) as { data?: unknown; error?: { code: string; message: string } } };
}

describe("stub notifications", () => {
  it("lists an organisation's notifications newest first, counts the unread and marks one read", async () => {
    const seeded = await seed({
      notifications: [
        { id: "old", type: "shop.inventory.low_stock", title: "Rice is low", createdAt: "2025-04-01T10:00:00.000Z" },
        { id: "read", type: "gst.return.due", title: "GSTR-1 due", readAt: "2025-04-01T11:00:00.000Z", createdAt: "2025-04-01T11:00:00.000Z" },
        { id: "new", type: "shop.inventory.expiring", title: "Milk expires", body: "2 packs\ntomorrow", metadata: { itemIds: ["i1"] }, createdAt: "2025-04-01T12:00:00.000Z" },
      ],
    });
    expect(seeded).toEqual({ status: 201, data: { ids: ["old", "read", "new"] } });

    const list = await call("GET", "/api/v1/notifications");
    expect(list.status).toBe(200);
    const parsed = notificationListAnswerSchema.parse(list.body.data);
    expect(parsed.map((entry) => entry.id)).toEqual(["new", "read", "old"]);
    expect(parsed[0]).toMatchObject({ body: "2 packs\ntomorrow", metadata: { itemIds: ["i1"] }, readAt: null });
    expect((await call("GET", "/api/v1/notifications/unread-count")).body.data).toEqual({ count: 2 });

    const marked = await call("PATCH", "/api/v1/notifications", { body: { id: "new" } });
    expect(marked.status).toBe(200);
    expect((await call("GET", "/api/v1/notifications/unread-count")).body.data).toEqual({ count: 1 });
  });

  it("keeps each organisation's notifications to its members", async () => {
    await seed({ notifications: [{ id: "tt-1", type: "x", title: "Test Traders only" }] });
    await seed({ organizationId: FIXTURE_IDS.rivalWholesale, notifications: [{ id: "rw-1", type: "x", title: "Rival only" }] });
    const rival = await call("GET", "/api/v1/notifications", { email: FIXTURE_EMAILS.rivalOwner, orgId: FIXTURE_IDS.rivalWholesale });
    expect((rival.body.data as Array<{ id: string }>).map((entry) => entry.id)).toEqual(["rw-1"]);
    const intruder = await call("GET", "/api/v1/notifications", { email: FIXTURE_EMAILS.rivalOwner });
    expect(intruder.status).toBe(403);
    const otherOrgsNote = await call("PATCH", "/api/v1/notifications", { email: FIXTURE_EMAILS.rivalOwner, orgId: FIXTURE_IDS.rivalWholesale, body: { id: "tt-1" } });
    expect(otherOrgsNote.status).toBe(404);
  });

  it("refuses a mark without an id, and forgets everything on reset", async () => {
    await seed({ notifications: [{ type: "x", title: "One" }] });
    expect((await call("PATCH", "/api/v1/notifications", { body: {} })).status).toBe(400);
    await stub.reset();
    expect((await call("GET", "/api/v1/notifications")).body.data).toEqual([]);
  });
});
