// Bills priced on the device, sent to the stub as the checkout posts them and
// as a device's outbox pushes them after working offline: the stub keeps the
// device's figures. The bill as the stub hands it back reads the device's
// taxable value, halves, IGST and total; the books post exactly those heads,
// and the GST register adds exactly those up.
import { describe, expect, it } from "vitest";

import { EDITOR_BILLS, editorSale, type EditorSale } from "@/lib/invoices/editor-bill-fixtures";
import { invoiceDocFromSale } from "@/lib/invoices/invoice-doc";
import { rupeesToPaise } from "@/lib/money/money";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

async function owner<Data>(method: string, path: string, body?: unknown, branchId?: string): Promise<{ status: number; data: Data }> {
  const reply = await callAs<{ data: Data }>(stub, { method, path, body, email: FIXTURE_EMAILS.owner, ...(branchId ? { branchId } : {}) });
  return { status: reply.status, data: reply.body.data };
}

/** The body without the editor's test item ids, which the stub's catalogue does not hold (no stock moves). */
function stubBody(sale: EditorSale): Record<string, unknown> {
  const items = (sale.body.items as Record<string, unknown>[]).map(({ inventoryItemId: _id, ...line }) => line);
  return { ...sale.body, items };
}

interface Heads {
  taxable: bigint;
  cgst: bigint;
  sgst: bigint;
  igst: bigint;
}

const HEAD_CODES = { taxable: "SALES", cgst: "GST_OUT_CGST", sgst: "GST_OUT_SGST", igst: "GST_OUT_IGST" } as const;

function recordHeads(sale: EditorSale): Heads {
  const { record } = sale;
  return {
    taxable: rupeesToPaise(record.taxableRupees),
    cgst: rupeesToPaise(record.cgstRupees),
    sgst: rupeesToPaise(record.sgstRupees),
    igst: rupeesToPaise(record.igstRupees),
  };
}

/** What the books credited to each head for one bill. */
async function postedHeads(billNumber: string): Promise<Heads> {
  const heads: Heads = { taxable: 0n, cgst: 0n, sgst: 0n, igst: 0n };
  for (const [head, code] of Object.entries(HEAD_CODES) as [keyof Heads, string][]) {
    const ledger = (await owner<{ lines: { narration: string; creditPaise: string; debitPaise: string }[] }>("GET", `/api/v1/books/reports?report=ledger&code=${code}`)).data;
    for (const line of ledger.lines) {
      if (line.narration === `Sale ${billNumber}`) heads[head] += BigInt(line.creditPaise) - BigInt(line.debitPaise);
    }
  }
  return heads;
}

type SummaryRow = { id: string; taxablePaise: string; cgstPaise: string; sgstPaise: string; igstPaise?: string };

async function registerTotal(periodKey: string): Promise<Heads> {
  const rows = (await owner<{ rows: SummaryRow[] }>("GET", `/api/v1/gst/registers?periodKey=${periodKey}&register=gstr1-summary`)).data.rows;
  const total = rows.find((row) => row.id === "total")!;
  return { taxable: BigInt(total.taxablePaise), cgst: BigInt(total.cgstPaise), sgst: BigInt(total.sgstPaise), igst: BigInt(total.igstPaise ?? "0") };
}

describe("bills priced on the device keep their figures on the stub", () => {
  it("in the bill it hands back, the books and the GST register, posted or pushed", async () => {
    // The fixture's own bills go into the books and the register first.
    await owner("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" });
    await owner("POST", "/api/v1/accounting/integration");
    const status = (await owner<{ currentPeriod: string }>("GET", "/api/v1/books/status")).data;
    const periodKey = `${status.currentPeriod.slice(2)}-${status.currentPeriod.slice(0, 2)}`;
    const before = await registerTotal(periodKey);

    const sent: { name: string; sale: EditorSale; id: string; billNumber: string }[] = [];
    for (const [index, [name, bill]] of EDITOR_BILLS.entries()) {
      const sale = editorSale(bill, `device-bill-${index}`);
      const body = stubBody(sale);
      let id: string;
      if (index % 2 === 0) {
        const posted = await owner<{ id: string }>("POST", "/api/v1/shop/tax-invoices", body, FIXTURE_IDS.mainBranch);
        expect(posted.status, name).toBe(201);
        id = posted.data.id;
      } else {
        id = `device-bill-${index}`;
        const pushed = await owner<{ results: { status: string }[] }>("POST", "/api/v1/sync/push", { items: [{ id, kind: "sale.create", payload: body }] }, FIXTURE_IDS.mainBranch);
        expect(pushed.data.results?.[0]?.status ?? pushed.data, name).toBe("applied");
      }
      const stored = (await owner<{ sale: Record<string, unknown> }>("GET", `/api/v1/shop/tax-invoices/${id}`)).data.sale;
      const doc = invoiceDocFromSale(stored);
      expect({ name, taxable: doc.pricing?.taxableRupees, cgst: doc.pricing?.cgstRupees, sgst: doc.pricing?.sgstRupees, igst: doc.pricing?.igstRupees, totalPaise: doc.totalPaise }).toEqual({
        name,
        taxable: sale.record.taxableRupees,
        cgst: sale.record.cgstRupees,
        sgst: sale.record.sgstRupees,
        igst: sale.record.igstRupees,
        totalPaise: String(rupeesToPaise(sale.totalRupees)),
      });
      sent.push({ name, sale, id, billNumber: String(stored.billNumber) });
    }

    const posting = (await owner<{ salesPosted: number; errors: string[] }>("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" })).data;
    expect(posting.errors).toEqual([]);
    expect(posting.salesPosted).toBe(sent.length);
    const expected: Heads = { taxable: 0n, cgst: 0n, sgst: 0n, igst: 0n };
    for (const { name, sale, billNumber } of sent) {
      const heads = recordHeads(sale);
      expect({ name, ...(await postedHeads(billNumber)) }).toEqual({ name, ...heads });
      for (const head of Object.keys(expected) as (keyof Heads)[]) expected[head] += heads[head];
    }

    await owner("POST", "/api/v1/accounting/integration");
    const after = await registerTotal(periodKey);
    expect({
      taxable: after.taxable - before.taxable,
      cgst: after.cgst - before.cgst,
      sgst: after.sgst - before.sgst,
      igst: after.igst - before.igst,
    }).toEqual(expected);
  });
});
