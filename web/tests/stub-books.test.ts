// The stub's ledger: journals kept in whole paise and refused unless they
// balance, the reports computed from them (trial balance, P&L, balance sheet,
// ledger, day book), the shop-bill import of synced sales from their stored
// pricing, and the rights and module the books routes need.
import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";

import { createFixture } from "../../stub-server/src/fixture";
import { returnsWithoutNote, unpostedSources } from "../../stub-server/src/routes/books";
import { addJournal, balanceSheet, checkedLines, ledgerOf, profitAndLoss, trialBalance } from "../../stub-server/src/routes/books-ledger";
import { counterBillBody } from "./support/counter-bill";
import { parseCsv } from "./support/csv-parse";
import { readPdf } from "./support/pdf-reader";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

/** A small seeded generator, so a failure can be replayed. */
function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const CODES = ["CASH", "BANK", "AR", "AP", "SALES", "PURCHASE", "EXPENSE", "CAPITAL", "GST_OUT_CGST", "GST_IN_SGST", "AR:Shah Traders", "AP:Mehta & Sons"];

describe("the stub ledger", () => {
  it("keeps the trial balance and balance sheet balanced over a thousand random journals with odd paise", () => {
    const ledger = ledgerOf(createFixture(), "org");
    const random = seeded(42);
    const pick = () => CODES[Math.floor(random() * CODES.length)] as string;
    for (let index = 0; index < 1_200; index += 1) {
      // Debit amounts with odd paise; the credits split the same total another way.
      const debits = Array.from({ length: 1 + Math.floor(random() * 3) }, () => Math.floor(random() * 10_000_000) / 100 + 0.01);
      const totalPaise = debits.reduce((sum, rupees) => sum + Math.round(rupees * 100), 0);
      const firstCredit = Math.floor(random() * totalPaise);
      const lines = [
        ...debits.map((rupees) => ({ code: pick(), debitRupees: rupees, creditRupees: 0 })),
        { code: pick(), debitRupees: 0, creditRupees: firstCredit / 100 },
        { code: pick(), debitRupees: 0, creditRupees: (totalPaise - firstCredit) / 100 },
      ];
      const at = Date.UTC(2025, 3, 1) + Math.floor(random() * 300) * 86_400_000;
      addJournal(ledger, { entryDate: new Date(at).toISOString(), narration: `J${index}`, sourceType: "MANUAL", sourceId: null, lines: checkedLines(lines) });
    }
    expect(ledger.journals).toHaveLength(1_200);
    const everything = { from: null, to: null };
    const trial = trialBalance(ledger, everything);
    expect(trial.balanced).toBe(true);
    expect(trial.totalDebitPaise).toBe(trial.totalCreditPaise);
    const sum = (values: string[]) => values.reduce((total, value) => total + BigInt(value), 0n);
    expect(sum(trial.rows.map((row) => row.debitPaise))).toBe(BigInt(trial.totalDebitPaise));
    expect(sum(trial.groupTree.map((node) => node.debitPaise))).toBe(BigInt(trial.totalDebitPaise));
    expect(sum(trial.groupTree.map((node) => node.creditPaise))).toBe(BigInt(trial.totalCreditPaise));

    const sheet = balanceSheet(ledger, null);
    const pnl = profitAndLoss(ledger, everything);
    expect(sheet.retainedEarningsPaise).toBe(pnl.netProfitPaise);
    expect(sheet.balanced).toBe(true);
    expect(BigInt(sheet.assetPaise)).toBe(BigInt(sheet.liabilityPaise) + BigInt(sheet.equityPaise) + BigInt(sheet.retainedEarningsPaise));

    // A month's trial balance balances on its own too.
    const month = trialBalance(ledger, { from: Date.UTC(2025, 5, 1), to: Date.UTC(2025, 6, 1) });
    expect(month.balanced).toBe(true);
  });

  it("refuses an unbalanced journal over HTTP and changes nothing; posts 0.10 + 0.20 against 0.30", async () => {
    const post = (lines: unknown[]) => callAs<{ data?: { id: string }; error?: { message: string } }>(stub, { method: "POST", path: "/api/v1/books/journals", email: FIXTURE_EMAILS.owner, body: { narration: "Till", lines } });
    const report = () => callAs<{ data: { rows: unknown[]; totalDebitPaise: string; balanced: boolean } }>(stub, { method: "GET", path: "/api/v1/books/reports?report=trial-balance", email: FIXTURE_EMAILS.owner });

    const refused = await post([
      { code: "CASH", debitRupees: 100.01, creditRupees: 0 },
      { code: "SALES", debitRupees: 0, creditRupees: 100 },
    ]);
    expect([refused.status, refused.body.error?.message]).toEqual([400, "Debits must equal credits and be above zero"]);
    expect((await post([{ code: "CASH", debitRupees: 0, creditRupees: 0 }, { code: "SALES", debitRupees: 0, creditRupees: 0 }])).status).toBe(400);
    expect((await post([{ code: "NOPE", debitRupees: 1, creditRupees: 0 }, { code: "SALES", debitRupees: 0, creditRupees: 1 }])).body.error?.message).toBe("Unknown account code: NOPE");
    expect((await report()).body.data.rows).toEqual([]);

    const posted = await post([
      { code: "CASH", debitRupees: 0.1, creditRupees: 0 },
      { code: "BANK", debitRupees: 0.2, creditRupees: 0 },
      { code: "SALES", debitRupees: 0, creditRupees: 0.3 },
    ]);
    expect(posted.status).toBe(201);
    expect((await report()).body.data).toMatchObject({ totalDebitPaise: "30", balanced: true });
  });

  it("imports a synced sale from its stored pricing once, and reports one whose parts do not add up", async () => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const push = (id: string, pricing: Record<string, number>, totalRupees: number) =>
      fetch(`${stub.origin}/api/v1/sync/push`, {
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
                totalRupees,
                items: [{ name: "Brake Pad Set", qty: 1, priceRupees: totalRupees, inventoryItemId: "d0000000-0000-4000-8000-000000000001" }],
                pricingJson: { subtotalRupees: totalRupees, ...pricing },
              },
            },
          ],
        }),
      });
    await push("sale-good", { taxableRupees: 1059.32, cgstRupees: 95.34, sgstRupees: 95.34, roundOffRupees: 0 }, 1250);
    await push("sale-bad", { taxableRupees: 1000, cgstRupees: 90, sgstRupees: 90, roundOffRupees: 0 }, 1250);
    const status = async () => (await callAs<{ data: { unpostedBooks: { unpostedSales: number }; fixQueueCount: number } }>(stub, { method: "GET", path: "/api/v1/books/status", email: FIXTURE_EMAILS.owner })).body.data;
    expect((await status()).unpostedBooks.unpostedSales).toBe(2);

    const run = () => callAs<{ data: { salesPosted: number; errors: string[] } }>(stub, { method: "POST", path: "/api/v1/books/posting-queue", email: FIXTURE_EMAILS.owner, body: { action: "sync-unposted" } });
    const first = (await run()).body.data;
    expect(first.salesPosted).toBe(1);
    expect(first.errors).toEqual([expect.stringContaining("its parts add up to 118000 paise, not its total of 125000 paise")]);
    expect((await run()).body.data.salesPosted).toBe(0);
    expect((await status()).unpostedBooks.unpostedSales).toBe(1);

    const trial = (await callAs<{ data: { rows: { code: string; debitPaise: string; creditPaise: string }[]; balanced: boolean } }>(stub, { method: "GET", path: "/api/v1/books/reports?report=trial-balance", email: FIXTURE_EMAILS.owner })).body.data;
    expect(trial.balanced).toBe(true);
    expect(trial.rows.map((row) => [row.code, row.debitPaise, row.creditPaise])).toEqual([
      ["BANK", "125000", "0"],
      ["SALES", "0", "105932"],
      ["GST_OUT_CGST", "0", "9534"],
      ["GST_OUT_SGST", "0", "9534"],
    ]);
  });

  it("needs accounts.view to read, accounts.journal to post, and the accounts module", async () => {
    const read = (email: string) => callAs(stub, { method: "GET", path: "/api/v1/books/reports?report=pnl", email });
    expect((await read(FIXTURE_EMAILS.owner)).status).toBe(200);
    expect((await read(FIXTURE_EMAILS.cashier)).status).toBe(403);
    const journal = { narration: "x", lines: [{ code: "CASH", debitRupees: 1, creditRupees: 0 }, { code: "CAPITAL", debitRupees: 0, creditRupees: 1 }] };
    expect((await callAs(stub, { method: "POST", path: "/api/v1/books/journals", email: FIXTURE_EMAILS.partner, body: journal })).status).toBe(403);
    const rival = await stub.tokens(FIXTURE_EMAILS.rivalOwner);
    const response = await fetch(`${stub.origin}/api/v1/books/reports?report=pnl`, { headers: { Authorization: `Bearer ${rival.accessToken}`, "X-Organization-Id": FIXTURE_IDS.rivalWholesale } });
    expect(response.status).toBe(403);
  });
});

describe("the books status's running figures", () => {
  const KINDS = ["sale", "purchase", "expense"] as const;
  type Figures = { unposted: Record<string, number>; posted: Record<string, number>; returnsWithoutNote: number };
  const owner = <Data,>(method: string, path: string, body?: unknown) =>
    callAs<{ data: Data }>(stub, { method, path, email: FIXTURE_EMAILS.owner, body, branchId: FIXTURE_IDS.mainBranch });
  const push = (id: string, kind: string, payload: Record<string, unknown>) => owner("POST", "/api/v1/sync/push", { items: [{ id, kind, payload: { clientId: id, ...payload } }] });
  const pricedBill = (id: string, rupees: number, pricing = true) =>
    push(id, "sale.create", {
      invoiceKind: "TAX",
      paymentMethod: "CASH",
      totalRupees: rupees,
      items: [{ name: "Brake Pad Set", qty: 1, priceRupees: rupees, inventoryItemId: FIXTURE_IDS.brakePadItem }],
      ...(pricing ? { pricingJson: { subtotalRupees: rupees, taxableRupees: rupees, cgstRupees: 0, sgstRupees: 0, roundOffRupees: 0 } } : {}),
    });

  /** The figures counted the long way: every record of the shop against the books. */
  function counted(): Figures {
    const { state } = stub.server;
    const unposted = unpostedSources(state, FIXTURE_IDS.testTraders);
    const posted = [...ledgerOf(state.data, FIXTURE_IDS.testTraders).postedSources];
    return {
      unposted: Object.fromEntries(KINDS.map((kind) => [kind, unposted.filter((source) => source.kind === kind).length])),
      posted: Object.fromEntries(KINDS.map((kind) => [kind, posted.filter((key) => key.startsWith(`${kind}:`)).length])),
      returnsWithoutNote: returnsWithoutNote(state, FIXTURE_IDS.testTraders).length,
    };
  }

  /** The figures as the status and the fix queue show them. */
  async function shown(): Promise<Figures> {
    type Status = { unpostedBooks: Record<string, number>; booksBackfill: Record<string, number>; postingQueue: { unpostedTotal: number } };
    const status = (await owner<Status>("GET", "/api/v1/books/status")).body.data;
    const queue = (await owner<{ items: { id: string; title: string }[] }>("GET", "/api/v1/books/fix-queue")).body.data.items;
    const names = { sale: "Sales", purchase: "Purchases", expense: "Expenses" } as const;
    const unposted = Object.fromEntries(KINDS.map((kind) => [kind, status.unpostedBooks[`unposted${names[kind]}`] ?? -1]));
    expect(status.postingQueue.unpostedTotal).toBe(Object.values(unposted).reduce((sum, count) => sum + count, 0));
    return {
      unposted,
      posted: Object.fromEntries(KINDS.map((kind) => [kind, status.booksBackfill[`${names[kind].toLowerCase()}Posted`] ?? -1])),
      returnsWithoutNote: Number(/^(\d+) return/.exec(queue.find((item) => item.id === "return_note")?.title ?? "0")?.[1] ?? 0),
    };
  }

  it("agree with a count of the shop after every kind of write", async () => {
    await postTestSurface(stub, "/organization", { settings: { shop: { invoiceAdminPolicy: { allowEdit: true, editWindow: "all" } } } });
    let counterBill = "";
    const billOf = (clientId: string) => stub.server.state.data.sales.find((sale) => sale.clientId === clientId)!;
    const writes: Array<[string, () => Promise<unknown>]> = [
      ["nothing written yet", async () => undefined],
      ["two bills pushed with their pricing and one without", async () => {
        await pricedBill("tally-bill-1", 500);
        await pricedBill("tally-bill-2", 700);
        await pricedBill("tally-bill-3", 900, false);
      }],
      ["a purchase and an expense pushed", async () => {
        await push("tally-purchase-1", "purchase.create", { totalRupees: 4000, supplierName: "Mehta & Sons" });
        await push("tally-expense-1", "expense.create", { amountRupees: 120, category: "Tea" });
      }],
      ["a bill posted at the counter without its pricing", async () => {
        const { pricingJson: _none, ...body } = counterBillBody("tally-counter-1");
        counterBill = (await owner<{ id: string }>("POST", "/api/v1/shop/tax-invoices", body)).body.data.id;
      }],
      ["that bill edited, now with its pricing", () => owner("PATCH", `/api/v1/shop/tax-invoices/${counterBill}`, counterBillBody("tally-counter-1"))],
      ["a return of a pushed bill", async () => {
        const sale = billOf("tally-bill-1");
        await owner("POST", "/api/v1/shop/returns", { shopSaleId: sale.id, type: "RETURN", refundMethod: "CASH", lines: [{ lineKey: sale.items[0]!.lineKey, returnQty: 1 }] });
      }],
      ["the shop's records imported to the books", () => owner("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" })],
      ["the return's credit note", () => owner("POST", "/api/v1/books/returns/credit-notes/backfill", {})],
      ["a bill pushed after the import", () => pricedBill("tally-bill-4", 300)],
      ["that bill deleted for good", () => owner("POST", "/api/v1/shop/tax-invoices/bulk-delete", { ids: [billOf("tally-bill-4").id] })],
    ];
    const seen: Array<[string, Figures]> = [];
    for (const [name, write] of writes) {
      await write();
      const figures = await shown();
      expect([name, figures]).toEqual([name, counted()]);
      seen.push([name, figures]);
    }
    // The writes moved every figure: two priced bills, then the counter bill, waited; the import posted them and the books' own.
    expect(seen.map(([name, figures]) => [name, figures.unposted.sale, figures.returnsWithoutNote])).toEqual([
      ["nothing written yet", 0, 0],
      ["two bills pushed with their pricing and one without", 2, 0],
      ["a purchase and an expense pushed", 2, 0],
      ["a bill posted at the counter without its pricing", 2, 0],
      ["that bill edited, now with its pricing", 3, 0],
      ["a return of a pushed bill", 3, 1],
      ["the shop's records imported to the books", 0, 1],
      ["the return's credit note", 0, 0],
      ["a bill pushed after the import", 1, 0],
      ["that bill deleted for good", 0, 0],
    ]);
  });
});

describe("the stub's books files", () => {
  const NARRATION = "=2+3 cash adjustment";

  async function download(path: string): Promise<Response> {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    return fetch(`${stub.origin}${path}`, { headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": FIXTURE_IDS.testTraders } });
  }

  async function exported(exportType: string, format: string): Promise<{ name: string; type: string | null; bytes: Buffer }> {
    const job = await callAs<{ data: { id: string; fileName: string; status: string } }>(stub, { method: "POST", path: "/api/v1/exports", email: FIXTURE_EMAILS.owner, body: { exportType, format, parameters: {} } });
    expect(job.body.data.status).toBe("COMPLETED");
    const file = await download(`/api/v1/exports?download=${job.body.data.id}`);
    return { name: job.body.data.fileName, type: file.headers.get("content-type"), bytes: Buffer.from(await file.arrayBuffer()) };
  }

  async function sheetRows(bytes: Buffer): Promise<unknown[][]> {
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes as unknown as ArrayBuffer);
    const rows: unknown[][] = [];
    book.worksheets[0]?.eachRow((row) => rows.push((row.values as unknown[]).slice(1)));
    return rows;
  }

  it("escapes a narration that reads as a formula in the day book and the CA pack, and keeps figures figures", async () => {
    const journal = { narration: NARRATION, lines: [{ code: "CASH", debitRupees: 5, creditRupees: 0 }, { code: "CAPITAL", debitRupees: 0, creditRupees: 5 }] };
    expect((await callAs(stub, { method: "POST", path: "/api/v1/books/journals", email: FIXTURE_EMAILS.owner, body: journal })).status).toBe(201);
    const dayBook = parseCsv(await (await download("/api/v1/books/day-book-export")).text());
    const row = dayBook.find((cells) => cells[2]?.includes("cash adjustment"));
    expect(row?.slice(2)).toEqual([`'${NARRATION}`, "5.00", "5.00"]);

    await callAs(stub, { method: "POST", path: "/api/v1/books/posting-queue", email: FIXTURE_EMAILS.owner, body: { action: "sync-unposted" } });
    const now = new Date();
    const gstPeriod = `${String(now.getMonth() + 1).padStart(2, "0")}${now.getFullYear()}`;
    const close = await callAs<{ data: { exportJobIds: string[] } }>(stub, { method: "POST", path: "/api/v1/books/monthly-close", email: FIXTURE_EMAILS.owner, body: { gstPeriod, freezeGst: true } });
    expect(close.status).toBe(201);
    const pack = (await (await download(`/api/v1/books/ca-pack-zip?jobs=${close.body.data.exportJobIds.join(",")}`)).arrayBuffer());
    // The pack's entries are stored uncompressed: the day book's text is there as written.
    const packText = Buffer.from(pack).toString("utf8");
    expect(packText).toContain(`"'${NARRATION}"`);
    expect(packText).not.toContain(`"${NARRATION}"`);
    // The closed month's GST figures are frozen, and the close says so.
    const after = await callAs<{ data: { steps: { id: string; status: string }[] } }>(stub, { method: "GET", path: `/api/v1/books/monthly-close?period=${gstPeriod}`, email: FIXTURE_EMAILS.owner });
    expect(after.body.data.steps.find((step) => step.id === "gst-freeze")?.status).toBe("done");
  });

  it("names a staff advance waiting for the ledger as an expense, and narrates it by its description, not its id", async () => {
    const now = new Date();
    const gstPeriod = `${String(now.getMonth() + 1).padStart(2, "0")}${now.getFullYear()}`;
    await callAs(stub, { method: "POST", path: "/api/v1/books/posting-queue", email: FIXTURE_EMAILS.owner, body: { action: "sync-unposted" } });
    const advance = { staffId: FIXTURE_IDS.cashierStaff, amountRupees: 500, notes: "Medical", givenDate: now.toISOString().slice(0, 10), paymentMethod: "CASH" };
    expect((await callAs(stub, { method: "POST", path: "/api/v1/staff/advances", email: FIXTURE_EMAILS.owner, body: advance })).status).toBe(201);
    const close = await callAs<{ data: { steps: { id: string; detail: string }[] } }>(stub, { method: "GET", path: `/api/v1/books/monthly-close?period=${gstPeriod}`, email: FIXTURE_EMAILS.owner });
    expect(close.body.data.steps.find((step) => step.id === "posted")?.detail).toBe("1 expense not posted yet");
    await callAs(stub, { method: "POST", path: "/api/v1/books/posting-queue", email: FIXTURE_EMAILS.owner, body: { action: "sync-unposted" } });
    const dayBook = parseCsv(await (await download("/api/v1/books/day-book-export")).text());
    const narrations = dayBook.map((cells) => cells[2] ?? "").filter((narration) => narration.startsWith("Expense"));
    expect(narrations).toEqual(["Expense Advance Ravi Kumar — Medical"]);
  });

  it("hands out the trial balance as the file each button names: a PDF, a workbook, and the group view for the groups", async () => {
    await callAs(stub, { method: "POST", path: "/api/v1/books/journals", email: FIXTURE_EMAILS.owner, body: { narration: "Till", lines: [{ code: "CASH", debitRupees: 12.5, creditRupees: 0 }, { code: "SALES", debitRupees: 0, creditRupees: 12.5 }] } });

    const ledgersPdf = await exported("TRIAL_BALANCE", "PDF");
    expect([ledgersPdf.name, ledgersPdf.type]).toEqual(["trial-balance-ledgers.pdf", "application/pdf"]);
    const pdf = await readPdf(new Uint8Array(ledgersPdf.bytes));
    expect(pdf.pages[0]?.text).toContain("Cash in hand");
    // ₹12.50 reads as rupees, not as the 1250 paise the answer carries.
    expect(pdf.pages[0]?.text).toContain("12.50");
    expect(pdf.pages[0]?.text).not.toContain("1250");
    for (const page of pdf.pages) expect(page.rightEdgeMm).toBeLessThanOrEqual(page.widthMm - 10);

    const ledgers = await exported("TRIAL_BALANCE", "XLSX");
    expect(ledgers.bytes.subarray(0, 2).toString("latin1")).toBe("PK");
    const ledgerRows = await sheetRows(ledgers.bytes);
    expect(ledgerRows[0]).toEqual(["Code", "Account", "Type", "Debit", "Credit"]);
    expect(ledgerRows).toContainEqual(["CASH", "Cash in hand", "ASSET", 12.5, 0]);

    const groups = await sheetRows((await exported("GROUP_SUMMARY", "XLSX")).bytes);
    expect(groups[0]).toEqual(["Group / Ledger", "Debit", "Credit"]);
    expect(groups).toContainEqual(["    Cash in hand", 12.5, 0]);
    // Groups first, each ledger indented beneath its group: not the ledger rows again.
    expect(groups.map((cells) => cells[0])).toEqual(expect.arrayContaining(["Assets", "  Current assets", "Income"]));
    expect(groups.some((cells) => cells[0] === "CASH")).toBe(false);
    expect((await readPdf(new Uint8Array((await exported("GROUP_SUMMARY", "PDF")).bytes))).pages[0]?.text).toContain("Current assets");
  });
});

describe("the stub's fix queue and year-end close", () => {
  it("books a counter return as one credit note: sales and output GST come down, the GSTR-1 takes it off, the month close waits for it", async () => {
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const owner = <Data,>(method: string, path: string, body?: unknown) => callAs<{ data: Data }>(stub, { method, path, email: FIXTURE_EMAILS.owner, body, branchId: FIXTURE_IDS.mainBranch });
    // Engine Oil 1L billed at 450 + 18 %: 531 paid.
    const taxLine = { hsnSac: "2710", qty: 1, taxableRupees: 450, taxRatePercent: 18, gstRupees: 81, cgstRupees: 40.5, sgstRupees: 40.5, igstRupees: 0 };
    const payload = {
      clientId: "oil-sale",
      invoiceKind: "TAX",
      paymentMethod: "CASH",
      totalRupees: 531,
      taxRatePercent: 18,
      items: [{ name: "Engine Oil 1L", qty: 1, priceRupees: 450, inventoryItemId: "d0000000-0000-4000-8000-000000000002" }],
      pricingJson: { subtotalRupees: 450, taxableRupees: 450, gstRupees: 81, cgstRupees: 40.5, sgstRupees: 40.5, roundOffRupees: 0, taxRatePercent: 18, taxLines: [taxLine] },
    };
    await fetch(`${stub.origin}/api/v1/sync/push`, {
      method: "POST",
      headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": FIXTURE_IDS.testTraders, "X-Branch-Id": FIXTURE_IDS.mainBranch },
      body: JSON.stringify({ items: [{ id: "oil-sale", kind: "sale.create", payload }] }),
    });
    const sale = stub.server.state.data.sales.find((candidate) => candidate.clientId === "oil-sale")!;
    const returned = await owner<{ returnNumber: string; refundAmountPaise: string }>("POST", "/api/v1/shop/returns", { shopSaleId: sale.id, type: "RETURN", refundMethod: "CASH", lines: [{ lineKey: sale.items[0]!.lineKey, returnQty: 1 }] });
    expect(returned.body.data.refundAmountPaise).toBe("53100");

    const backfill = async () => (await owner<{ created: number; errors: string[] }>("POST", "/api/v1/books/returns/credit-notes/backfill", {})).body.data;
    // Before its bill is in the books the note waits for it.
    expect(await backfill()).toEqual({ created: 0, errors: [`Return ${returned.body.data.returnNumber}: bill ${sale.billNumber} is not in the books yet`] });
    await owner("POST", "/api/v1/books/posting-queue", { action: "sync-unposted" });

    const now = new Date();
    const gstPeriod = `${String(now.getMonth() + 1).padStart(2, "0")}${now.getFullYear()}`;
    const postedStep = async () => (await owner<{ steps: { id: string; status: string; detail: string }[] }>("GET", `/api/v1/books/monthly-close?period=${gstPeriod}`)).body.data.steps.find((step) => step.id === "posted");
    const queue = async () => (await owner<{ items: { id: string; title: string; actionHref: string | null }[] }>("GET", "/api/v1/books/fix-queue")).body.data.items;
    expect(await postedStep()).toMatchObject({ status: "blocked", detail: "1 return(s) without a credit note" });
    const before = await queue();
    for (const item of before) expect(item.actionHref === null || item.actionHref.startsWith("/")).toBe(true);
    expect(before.find((item) => item.id === "return_note")?.title).toBe("1 return(s) without a credit note");

    const net = async () => {
      const rows = (await owner<{ rows: { code: string; debitPaise: string; creditPaise: string }[] }>("GET", "/api/v1/books/reports?report=trial-balance")).body.data.rows;
      return Object.fromEntries(["SALES", "GST_OUT_CGST", "GST_OUT_SGST", "CASH"].map((code) => {
        const row = rows.find((entry) => entry.code === code);
        return [code, row ? Number(BigInt(row.creditPaise) - BigInt(row.debitPaise)) : 0];
      }));
    };
    const booksBefore = await net();
    expect(await backfill()).toEqual({ created: 1, errors: [] });
    expect(await backfill()).toEqual({ created: 0, errors: [] });
    const booksAfter = await net();
    expect(Object.fromEntries(Object.keys(booksBefore).map((code) => [code, booksAfter[code]! - booksBefore[code]!]))).toEqual({ SALES: -45000, GST_OUT_CGST: -4050, GST_OUT_SGST: -4050, CASH: 53100 });
    expect(await postedStep()).toMatchObject({ status: "done" });
    expect((await queue()).map((item) => item.id)).not.toContain("return_note");

    // The tax register takes the note once; the GSTR-1 total is the invoices less the note.
    expect((await owner<{ salesSynced: number }>("POST", "/api/v1/accounting/integration")).body.data.salesSynced).toBeGreaterThanOrEqual(2);
    expect((await owner<{ salesSynced: number }>("POST", "/api/v1/accounting/integration")).body.data.salesSynced).toBe(0);
    const status = (await owner<{ currentPeriod: string }>("GET", "/api/v1/books/status")).body.data.currentPeriod;
    type Row = { id: string; taxablePaise: string; cgstPaise: string; sgstPaise: string; invoiceValuePaise: string; deductFromTotal: boolean };
    const rows = (await owner<{ rows: Row[] }>("GET", `/api/v1/gst/registers?periodKey=${status.slice(2)}-${status.slice(0, 2)}&register=gstr1-summary`)).body.data.rows;
    const row = (id: string) => rows.find((entry) => entry.id === id)!;
    expect(row("cdn")).toMatchObject({ taxablePaise: "45000", cgstPaise: "4050", sgstPaise: "4050", invoiceValuePaise: "53100", deductFromTotal: true });
    expect(BigInt(row("total").cgstPaise)).toBe(BigInt(row("taxable").cgstPaise) - 4050n);
    expect(BigInt(row("total").taxablePaise)).toBe(BigInt(row("taxable").taxablePaise) - 45000n);
  });

  it("closes the fiscal year into capital, keeps the books balanced and refuses journals in it afterwards", async () => {
    const journal = (lines: unknown[]) => callAs<{ error?: { code: string } }>(stub, { method: "POST", path: "/api/v1/books/journals", email: FIXTURE_EMAILS.owner, body: { narration: "Sale", lines } });
    expect((await journal([{ code: "CASH", debitRupees: 500.55, creditRupees: 0 }, { code: "SALES", debitRupees: 0, creditRupees: 500.55 }])).status).toBe(201);
    expect((await journal([{ code: "EXPENSE", debitRupees: 100.05, creditRupees: 0 }, { code: "CASH", debitRupees: 0, creditRupees: 100.05 }])).status).toBe(201);
    const preview = (await callAs<{ data: { fiscalYearLabel: string; netProfitPaise: string; openPeriodCount: number } }>(stub, { method: "GET", path: "/api/v1/accounting/period-close", email: FIXTURE_EMAILS.owner })).body.data;
    expect(preview.netProfitPaise).toBe("40050");
    expect(preview.openPeriodCount).toBeGreaterThan(0);
    const close = await callAs(stub, { method: "POST", path: "/api/v1/accounting/period-close", email: FIXTURE_EMAILS.owner, body: { action: "close", fiscalYearLabel: preview.fiscalYearLabel, postClosingJournal: true } });
    expect(close.status).toBe(200);

    const sheet = (await callAs<{ data: { balanced: boolean; retainedEarningsPaise: string; equityPaise: string } }>(stub, { method: "GET", path: "/api/v1/books/reports?report=balance-sheet", email: FIXTURE_EMAILS.owner })).body.data;
    expect(sheet).toMatchObject({ balanced: true, retainedEarningsPaise: "0", equityPaise: "40050" });
    const refused = await journal([{ code: "CASH", debitRupees: 1, creditRupees: 0 }, { code: "SALES", debitRupees: 0, creditRupees: 1 }]);
    expect([refused.status, refused.body.error?.code]).toEqual([409, "PERIOD_LOCKED"]);
    expect((await callAs(stub, { method: "POST", path: "/api/v1/accounting/period-close", email: FIXTURE_EMAILS.partner, body: { action: "close", fiscalYearLabel: preview.fiscalYearLabel } })).status).toBe(403);
  });
});
