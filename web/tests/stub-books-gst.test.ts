// The stub's GST area: a TAX sale posted to the ledger reaches the GSTR-1
// register once the tax register is synced; preparations move DRAFT ->
// REVIEWED -> FROZEN -> filed, once, with the ARN of the filing; return
// downloads are refused over pre-flight findings until acknowledged, and the
// JSON, XLSX and PDF files carry the register's own figures.
import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";

import { readPdf } from "./support/pdf-reader";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply<Data> {
  status: number;
  body: { data: Data; error?: { code: string; message: string } };
}

function call<Data>(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply<Data>> {
  return callAs<Reply<Data>["body"]>(stub, { method, path, body, email }) as Promise<Reply<Data>>;
}

async function pushTaxSale(id: string): Promise<void> {
  const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
  const response = await fetch(`${stub.origin}/api/v1/sync/push`, {
    method: "POST",
    headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": FIXTURE_IDS.testTraders, "X-Branch-Id": FIXTURE_IDS.mainBranch },
    body: JSON.stringify({
      items: [
        {
          id,
          kind: "sale.create",
          payload: {
            clientId: id,
            invoiceKind: "TAX",
            paymentMethod: "UPI",
            totalRupees: 1250,
            items: [{ name: "Brake Pad Set", qty: 1, priceRupees: 1250, inventoryItemId: "d0000000-0000-4000-8000-000000000001" }],
            pricingJson: { subtotalRupees: 1250, taxableRupees: 1059.32, cgstRupees: 95.34, sgstRupees: 95.34, roundOffRupees: 0 },
          },
        },
      ],
    }),
  });
  expect(response.status).toBe(200);
}

type Row = { id: string; label: string; count: number; taxablePaise: string; cgstPaise: string; sgstPaise: string; totalTaxPaise: string; invoiceValuePaise: string };
type Summary = { returnType: string; rows: Row[]; meta: { dataSource: string; taxDocumentCount: number } };
type Prep = { id: string; artifactType: string; status: string; filedAt: string | null; filedAckJson: { arn: string; sandbox: boolean } | null };

async function currentPeriodKey(): Promise<string> {
  const status = (await call<{ currentPeriod: string }>("GET", "/api/v1/books/status")).body.data;
  const gst = status.currentPeriod;
  return `${gst.slice(2)}-${gst.slice(0, 2)}`;
}

async function postedSaleMonth(): Promise<string> {
  await pushTaxSale("gst-sale-1");
  // Every other unposted fixture bill is imported too, so the pre-flight has nothing to warn about.
  const imported = await call<{ salesPosted: number }>("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" });
  expect(imported.body.data.salesPosted).toBeGreaterThan(0);
  return currentPeriodKey();
}

describe("the stub's GST register and returns", () => {
  it("builds the GSTR-1 summary from the synced tax register, to the paisa", async () => {
    const key = await postedSaleMonth();
    const summary = async () => (await call<Summary>("GET", `/api/v1/gst/registers?periodKey=${key}&register=gstr1-summary`)).body.data;
    const before = await summary();
    expect(before.meta).toEqual({ dataSource: "shop_invoices", taxDocumentCount: 0 });

    const synced = await call<{ salesSynced: number; purchasesSynced: number }>("POST", "/api/v1/accounting/integration");
    expect(synced.body.data.salesSynced).toBeGreaterThanOrEqual(1);
    expect((await call<{ salesSynced: number }>("POST", "/api/v1/accounting/integration")).body.data.salesSynced).toBe(0);

    const after = await summary();
    expect(after.meta.dataSource).toBe("tax_register");
    const total = after.rows.find((row) => row.id === "total")!;
    const b2c = after.rows.find((row) => row.id === "b2c")!;
    // The pushed bill is among the documents; its heads are in the total.
    expect(BigInt(total.cgstPaise)).toBeGreaterThanOrEqual(9534n);
    expect(BigInt(total.totalTaxPaise)).toBe(BigInt(total.cgstPaise) + BigInt(total.sgstPaise));
    expect(b2c.count + after.rows.find((row) => row.id === "b2b")!.count).toBe(total.count);

    const full = (await call<{ summary: { liability: { CGST: string }; outwardTaxablePaise: string } }>("GET", `/api/v1/gst/registers?periodKey=${key}&register=full`)).body.data;
    expect(full.summary.liability.CGST).toBe(total.cgstPaise);
    expect(full.summary.outwardTaxablePaise).toBe(total.taxablePaise);
    const settlement = (await call<{ cashRequiredPaise: { CGST: string } }>("GET", `/api/v1/gst/settlement?periodKey=${key}`)).body.data;
    expect(settlement.cashRequiredPaise.CGST).toBe(total.cgstPaise);
  });

  it("moves a preparation through draft, review and freeze; a filing files it once, with its ARN", async () => {
    const key = await postedSaleMonth();
    const prep = (action: string, extra: Record<string, unknown> = {}, artifactType = "GSTR1") =>
      call<{ preparation: Prep }>("POST", "/api/v1/compliance/preparation", { action, periodKey: key, artifactType, ...extra });
    expect((await prep("freeze")).status).toBe(409);
    expect((await prep("draft")).body.data.preparation.status).toBe("DRAFT");
    expect((await prep("review")).body.data.preparation.status).toBe("REVIEWED");
    expect((await prep("review")).status).toBe(409);
    expect((await prep("freeze")).body.data.preparation.status).toBe("FROZEN");

    const file = () => call<{ arn: string; sandbox: boolean }>("POST", "/api/v1/gst/filing", { action: "submit", periodKey: key, artifactType: "GSTR1" });
    const filed = await file();
    expect(filed.body.data.sandbox).toBe(true);
    const listed = async () => (await call<{ preparations: Prep[] }>("GET", `/api/v1/compliance/applicability?periodKey=${key}`)).body.data.preparations;
    const filedPrep = { status: "FILED_RECORD", filedAt: expect.any(String), filedAckJson: { arn: filed.body.data.arn, sandbox: true } };
    expect((await listed()).find((entry) => entry.artifactType === "GSTR1")).toMatchObject(filedPrep);

    // A second press, a re-draft or a recorded acknowledgement leave the filing as it is.
    const again = await file();
    expect([again.status, again.body.error?.message]).toEqual([409, `GSTR-1 for this period is already filed (ARN ${filed.body.data.arn})`]);
    expect((await prep("draft")).status).toBe(409);
    expect((await prep("record-filed", { ack: { arn: "AA2704250012345" } })).status).toBe(409);
    expect((await listed()).find((entry) => entry.artifactType === "GSTR1")).toMatchObject(filedPrep);
    const attempts = (await call<{ status: string; sandbox: boolean }[]>("GET", `/api/v1/gst/filing?periodKey=${key}`)).body.data;
    expect(attempts).toEqual([expect.objectContaining({ status: "SUBMITTED", sandbox: true })]);

    // A return filed elsewhere is recorded with the portal's acknowledgement.
    expect((await prep("draft", {}, "GSTR3B")).status).toBe(200);
    await prep("freeze", {}, "GSTR3B");
    expect((await prep("record-filed", { ack: {} }, "GSTR3B")).status).toBe(400);
    const recorded = await prep("record-filed", { ack: { arn: "AA2704250012345" } }, "GSTR3B");
    expect(recorded.body.data.preparation).toMatchObject({ status: "FILED_RECORD", filedAckJson: { arn: "AA2704250012345", sandbox: false } });
  });

  it("refuses a draft with blockers to freeze and a GSTR-3B download with warnings until acknowledged", async () => {
    const key = await currentPeriodKey();
    const organization = stub.server.state.data.organizations.find((org) => org.id === FIXTURE_IDS.testTraders)!;
    const shop = organization.settings.shop as { taxInvoice: { gstin: string } };
    const gstin = shop.taxInvoice.gstin;
    shop.taxInvoice.gstin = "";
    try {
      const draft = await call<{ preparation: Prep & { validationIssuesJson: { severity: string }[] } }>("POST", "/api/v1/compliance/preparation", { action: "draft", periodKey: key, artifactType: "GSTR3B" });
      expect(draft.body.data.preparation.validationIssuesJson.some((issue) => issue.severity === "BLOCKER")).toBe(true);
      const freeze = await call("POST", "/api/v1/compliance/preparation", { action: "freeze", periodKey: key, artifactType: "GSTR3B" });
      expect([freeze.status, freeze.body.error?.code]).toEqual([409, "GST_COMPLIANCE_BLOCKED"]);
      const blocked = await call("POST", "/api/v1/books/gst-returns", { period: key, returnType: "GSTR1" });
      expect(blocked.body.error?.code).toBe("GST_COMPLIANCE_BLOCKED");
    } finally {
      shop.taxInvoice.gstin = gstin;
    }
    const plain = await call("POST", "/api/v1/books/gst-returns", { period: key, returnType: "GSTR3B" });
    expect([plain.status, plain.body.error?.code]).toEqual([422, "GST_COMPLIANCE_WARNINGS"]);
    const acknowledged = await call<{ complianceWarnings: unknown[] }>("POST", "/api/v1/books/gst-returns", { period: key, returnType: "GSTR3B", acknowledgeComplianceWarnings: true });
    expect(acknowledged.status).toBe(200);
    expect(acknowledged.body.data.complianceWarnings.length).toBeGreaterThan(0);
  });

  it("hands out the GSTR-1 file in the portal's return format, as JSON, a sheet per section and a PDF, adding up to the register's totals", async () => {
    const key = await postedSaleMonth();
    await call("POST", "/api/v1/accounting/integration");
    const total = (await call<Summary>("GET", `/api/v1/gst/registers?periodKey=${key}&register=gstr1-summary`)).body.data.rows.find((row) => row.id === "total")!;
    const period = `${key.slice(5)}${key.slice(0, 4)}`;
    type Item = { itm_det: { txval: number; camt: number; samt: number; iamt: number } };
    type Gstr1 = { gstin: string; fp: string; b2b?: { inv: { itms: Item[] }[] }[]; b2cs?: { txval: number; camt: number; samt: number; iamt: number }[] };
    type FileAnswer = { id: string; gstin: string; payload: Gstr1; fileBase64: string | null };
    const download = async (format: string) => (await call<FileAnswer>("POST", "/api/v1/books/gst-returns", { period, returnType: "GSTR1", format })).body.data;

    const json = await download("JSON");
    expect([json.gstin, json.payload.gstin, json.payload.fp]).toEqual(["27AAPFU0939F1ZV", "27AAPFU0939F1ZV", period]);
    // Every section together holds the register's figures (no credit notes this month).
    const rows = [...(json.payload.b2b ?? []).flatMap((party) => party.inv.flatMap((inv) => inv.itms.map((item) => item.itm_det))), ...(json.payload.b2cs ?? [])];
    const sum = (pick: (row: (typeof rows)[number]) => number) => Math.round(rows.reduce((total, row) => total + pick(row) * 100, 0));
    expect([sum((row) => row.txval), sum((row) => row.camt), sum((row) => row.samt)]).toEqual([Number(total.taxablePaise), Number(total.cgstPaise), Number(total.sgstPaise)]);
    const stored = (await call<{ payloadJson: unknown }>("GET", `/api/v1/books/gst-returns/${json.id}`)).body.data.payloadJson;
    expect(JSON.parse(JSON.stringify(stored))).toEqual(json.payload);

    const xlsx = await download("XLSX");
    const workbook = new ExcelJS.Workbook();
    await workbook.xlsx.load(Buffer.from(xlsx.fileBase64!, "base64") as unknown as ArrayBuffer);
    expect(workbook.worksheets.map((sheet) => sheet.name)).toEqual(["b2b", "b2cl", "b2cs", "cdnr", "cdnur", "hsn"]);
    const b2cs = workbook.getWorksheet("b2cs")!;
    expect((b2cs.getRow(1).values as unknown[]).slice(1)).toEqual(["Type", "Place Of Supply", "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount", "E-Commerce GSTIN"]);
    let b2csTaxable = 0;
    b2cs.eachRow((row, index) => {
      if (index > 1) b2csTaxable += Number(row.getCell(5).value) * 100;
    });
    expect(Math.round(b2csTaxable)).toBe(Math.round(sum((row) => ("rt" in row ? row.txval : 0))));

    const march = (await call<FileAnswer>("POST", "/api/v1/books/gst-returns", { period: "032026", returnType: "GSTR1", format: "XLSX", acknowledgeComplianceWarnings: true })).body.data;
    const marchBook = new ExcelJS.Workbook();
    await marchBook.xlsx.load(Buffer.from(march.fileBase64!, "base64") as unknown as ArrayBuffer);
    expect(marchBook.worksheets.map((sheet) => sheet.rowCount)).toEqual([1, 1, 1, 1, 1, 1]);

    const pdf = Buffer.from((await download("PDF")).fileBase64!, "base64");
    expect(pdf.subarray(0, 4).toString("latin1")).toBe("%PDF");
    const text = (await readPdf(pdf)).pages[0]!.text;
    expect(text).toContain(`GSTR-1 · 27AAPFU0939F1ZV · ${period}`);
    expect(text).toContain(`fp: ${period}`);

    const recent = (await call<{ exports: { returnType: string; format: string }[] }>("GET", "/api/v1/books/gst-returns")).body.data.exports;
    expect(recent.map((entry) => entry.format)).toEqual(["PDF", "XLSX", "XLSX", "JSON"]);
  });

  it("keeps return writes to accounts.gst_export", async () => {
    const key = await currentPeriodKey();
    const cashier = await call("POST", "/api/v1/compliance/preparation", { action: "draft", periodKey: key, artifactType: "GSTR1" }, FIXTURE_EMAILS.cashier);
    expect(cashier.status).toBe(403);
  });
});
