// The stub's party ledgers, maker-checker, month locks, certification and
// tax tools: a payment attempt records once, a large journal from a member
// who may not approve it waits for an approver, a hard-locked month takes no
// journal, and the rollout follows the certification.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, useStub } from "./support/stub-server";

const stub = useStub();

type Data = Record<string, unknown>;

interface ReplyBody {
  data?: Data;
  error?: { code: string; message: string };
}

async function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<{ status: number; data: Data; error?: { code: string; message: string } }> {
  const reply = await callAs<ReplyBody>(stub, { method, path, body, email });
  return { status: reply.status, data: (reply.body.data ?? {}) as Data, error: reply.body.error };
}

const journal = (narration: string, lines: { code: string; debitRupees?: number; creditRupees?: number }[], extra: Record<string, unknown> = {}) => ({ narration, lines, ...extra });

async function trialRows(): Promise<[string, string, string][]> {
  const { data } = await call("GET", "/api/v1/books/reports?report=trial-balance");
  return (data.rows as { code: string; debitPaise: string; creditPaise: string }[]).map((row) => [row.code, row.debitPaise, row.creditPaise]);
}

describe("the books' ledgers on the stub", () => {
  it("records a payment attempt once and refuses paying more than the bill", async () => {
    await call("POST", "/api/v1/books/journals", journal("Bill RT-1", [{ code: "PURCHASE", debitRupees: 1000 }, { code: "AP:Ravi Textiles", creditRupees: 1000 }]));
    const [party] = (await call("GET", "/api/v1/accounting/parties/ledger-summary?role=SUPPLIER")).data as unknown as { partyId: string; balancePaise: string; openItemCount: number }[];
    expect(party).toMatchObject({ balancePaise: "100000", openItemCount: 1 });
    const ledger = (await call("GET", `/api/v1/accounting/parties/${party!.partyId}/ledger`)).data as { openItems: { id: string }[] };
    const allocate = (amountPaise: string, settlementSourceId: string) =>
      call("POST", `/api/v1/accounting/parties/${party!.partyId}/allocate`, { openItemId: ledger.openItems[0]!.id, amountPaise, settlementSourceType: "MANUAL_PAYMENT", settlementSourceId });
    const first = await allocate("15025", "manual:1");
    const again = await allocate("15025", "manual:1");
    expect(first.status).toBe(201);
    expect(again.data.allocationId).toBe(first.data.allocationId);
    expect((await allocate("100000", "manual:2")).status).toBe(400);
    const after = (await call("GET", `/api/v1/accounting/parties/${party!.partyId}/ledger`)).data as { balancePaise: string; openItems: { status: string; balancePaise: string }[]; lines: unknown[] };
    expect(after).toMatchObject({ balancePaise: "84975", openItems: [{ status: "PARTIAL", balancePaise: "84975" }] });
    expect(after.lines).toHaveLength(2);
  });

  it("holds an accountant's journal above the threshold until an approver decides", async () => {
    const { email } = (await (await fetch(`${stub.origin}/__test/books-accountant`, { method: "POST" })).json()).data as { email: string };
    const held = await call("POST", "/api/v1/books/journals", journal("Capital brought in", [{ code: "CASH", debitRupees: 60000 }, { code: "CAPITAL", creditRupees: 60000 }]), email);
    expect([held.status, held.data.status]).toEqual([202, "PENDING_APPROVAL"]);
    const small = await call("POST", "/api/v1/books/journals", journal("Till", [{ code: "CASH", debitRupees: 100 }, { code: "CAPITAL", creditRupees: 100 }]), email);
    expect(small.status).toBe(201);
    expect(await trialRows()).toEqual([
      ["CASH", "10000", "0"],
      ["CAPITAL", "0", "10000"],
    ]);
    const requestId = held.data.approvalRequestId;
    expect((await call("POST", "/api/v1/accounting/approvals", { action: "approve", requestId }, email)).status).toBe(403);
    expect((await call("POST", "/api/v1/accounting/approvals", { action: "reject", requestId, note: "no" })).status).toBe(400);
    expect((await call("POST", "/api/v1/accounting/approvals", { action: "approve", requestId })).status).toBe(200);
    expect((await call("POST", "/api/v1/accounting/approvals", { action: "approve", requestId })).status).toBe(409);
    expect(await trialRows()).toEqual([
      ["CASH", "6010000", "0"],
      ["CAPITAL", "0", "6010000"],
    ]);
  });

  it("keeps a hard-locked month closed to journals and to other locks", async () => {
    const { data: periods } = await call("GET", "/api/v1/accounting/periods");
    expect(periods).toHaveLength(12);
    const today = new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 7);
    expect((await call("POST", "/api/v1/accounting/periods", { periodKey: today, lockKind: "HARD" })).status).toBe(200);
    expect((await call("POST", "/api/v1/accounting/periods", { periodKey: today, lockKind: "SOFT" })).status).toBe(409);
    const refused = await call("POST", "/api/v1/books/journals", journal("Late", [{ code: "CASH", debitRupees: 1 }, { code: "CAPITAL", creditRupees: 1 }]));
    expect([refused.status, refused.error?.code]).toEqual([409, "PERIOD_LOCKED"]);
  });

  it("promotes the rollout only after a certification run, to production only on a pass", async () => {
    expect((await call("POST", "/api/v1/books/certification", { action: "promote", targetStage: "CANARY" })).status).toBe(409);
    expect(((await call("POST", "/api/v1/books/certification", { action: "run" })).data.latest as { status: string }).status).toBe("PASS");
    expect((await call("POST", "/api/v1/books/certification", { action: "promote", targetStage: "PRODUCTION" })).status).toBe(400);
    expect((await call("POST", "/api/v1/books/certification", { action: "promote", targetStage: "CANARY" })).data).toEqual({ rollout: { stage: "CANARY" } });
    expect((await call("POST", "/api/v1/books/certification", { action: "run" }, FIXTURE_EMAILS.partner)).status).toBe(403);
  });

  it("posts a TDS event's liability and saves only valid HSN codes on the item", async () => {
    const event = await call("POST", "/api/v1/tds", { action: "record", sectionCode: "194J", basePaise: "3000000", eventDate: new Date().toISOString(), postJournal: true });
    expect(event.data).toMatchObject({ kind: "TDS", amountPaise: "300000", status: "POSTED" });
    expect(await trialRows()).toEqual([
      ["AP", "300000", "0"],
      ["TDS_PAYABLE", "0", "300000"],
    ]);
    const decision = (newCode: string) => call("POST", "/api/v1/gst/hsn-sac", { action: "decision", entityType: "inventory_item", entityId: "d1000000-0000-4000-8000-000000000001", decisionAction: "CHANGE", newCode });
    expect((await decision("123")).status).toBe(400);
    expect((await decision("610910")).data).toMatchObject({ hsnSac: "610910" });
  });
});
