// The stub's payroll: a month is generated from attendance for exactly the
// active members, in whole paise; only payroll managers write; a payment
// records the stored final amount once, recovers the advances the entry
// showed and posts a shop expense, which reopening undoes; a paid entry
// shows the drift when its attendance changes; and the report is a real file
// whose final amounts are the entries'.
import Papa from "papaparse";
import { describe, expect, it } from "vitest";

import { syncRecordsOf } from "../../stub-server/src/routes/sync";
import { readPdf } from "./support/pdf-reader";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: unknown; error?: { code: string; message: string } };
}

type Entry = Record<string, unknown> & { id: string; staff: { id: string; name: string }; status: string };

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

const PAYROLL = "/api/v1/staff/payroll";
const ADVANCES = "/api/v1/staff/advances";
const RAVI = FIXTURE_IDS.cashierStaff;

/** January 2026 for Ravi (₹18,000 a month): 29 present, one half day, one absence. */
async function seedRaviJanuary(): Promise<void> {
  const attendance = Array.from({ length: 31 }, (_unused, index) => {
    const day = index + 1;
    const status = day === 5 ? "HALF_DAY" : day === 6 ? "ABSENT" : "PRESENT";
    return { id: `att-ravi-${day}`, staffId: RAVI, date: `2026-01-${String(day).padStart(2, "0")}`, status };
  });
  await postTestSurface(stub, "/seed", { attendance });
}

async function generateJanuary(): Promise<Entry[]> {
  const reply = await call("POST", PAYROLL, { year: 2026, month: 1 });
  expect(reply.status).toBe(200);
  return reply.body.data as Entry[];
}

function raviOf(entries: Entry[]): Entry {
  const found = entries.find((entry) => entry.staff.id === RAVI);
  if (!found) throw new Error("no entry for Ravi");
  return found;
}

function expenses() {
  return syncRecordsOf(stub.server.state, FIXTURE_IDS.testTraders).expenses;
}

describe("generation", () => {
  it("makes one draft per active member, with base pay from attendance in whole paise", async () => {
    const leaver = stub.server.state.data.staff.find((staff) => staff.organizationId === FIXTURE_IDS.testTraders && staff.id !== RAVI && staff.status === "ACTIVE");
    if (!leaver) throw new Error("fixture has no second member");
    leaver.status = "LEFT";
    await seedRaviJanuary();
    const entries = await generateJanuary();
    const active = stub.server.state.data.staff.filter((staff) => staff.organizationId === FIXTURE_IDS.testTraders && staff.status === "ACTIVE");
    expect(entries.map((entry) => entry.staff.id).sort()).toEqual(active.map((staff) => staff.id).sort());
    expect(entries.every((entry) => entry.status === "DRAFT")).toBe(true);
    const ravi = raviOf(entries);
    // 18,000 x 29.5 / 31 = 17,129.03..., remainder dropped.
    expect(ravi).toMatchObject({ presentDays: 29, halfDays: 1, absentDays: 1, paidLeaveDays: 0, workingDays: 31, basePaise: "1712903" });
    expect(BigInt(ravi.calculatedPaise as string)).toBe(1712903n + BigInt(ravi.commissionPaise as string));
    // A refresh keeps the same entries.
    const again = await generateJanuary();
    expect(again.map((entry) => entry.id).sort()).toEqual(entries.map((entry) => entry.id).sort());
  });

  // March 2026 (31 days), Ravi at ₹18,000 a month: a present day, a half day, an absence, 28 days nobody marked.
  it.each([
    ["EXCLUDED, the default, keeps the salary for unmarked days", undefined, { presentDays: 1, absentDays: 1, paidDays: 29.5, basePaise: "1712903" }],
    ["PRESENT counts them present", "PRESENT", { presentDays: 29, absentDays: 1, paidDays: 29.5, basePaise: "1712903" }],
    ["ABSENT counts them absent", "ABSENT", { presentDays: 1, absentDays: 29, paidDays: 1.5, basePaise: "87096" }],
  ])("pays by the unmarked-day rule: %s", async (_name, policy, expected) => {
    if (policy) expect((await call("PATCH", "/api/v1/organizations", { settings: { unmarkedDayPolicy: policy } })).status).toBe(200);
    const marks = [["02", "PRESENT"], ["03", "HALF_DAY"], ["04", "ABSENT"]].map(([day, status]) => ({ id: `att-ravi-03-${day}`, staffId: RAVI, date: `2026-03-${day}`, status }));
    await postTestSurface(stub, "/seed", { attendance: marks });
    const generated = await call("POST", PAYROLL, { year: 2026, month: 3 });
    expect(raviOf(generated.body.data as Entry[])).toMatchObject({ halfDays: 1, paidLeaveDays: 0, workingDays: 31, ...expected });
  });

  it.each([
    ["generate", "POST", PAYROLL, { year: 2026, month: 1 }],
    ["update", "PATCH", PAYROLL, { payrollId: "x", status: "FINALIZED" }],
    ["record an advance", "POST", ADVANCES, { staffId: RAVI, amountRupees: 500, givenDate: "2026-01-10", paymentMethod: "CASH" }],
    ["read the month", "GET", `${PAYROLL}?year=2026&month=1`, undefined],
    ["download the report", "GET", `${PAYROLL}/export?year=2026&month=1&format=csv`, undefined],
  ])("refuses a cashier who tries to %s", async (_name, method, path, body) => {
    const reply = await call(method, path, body, FIXTURE_EMAILS.cashier);
    expect(reply.status).toBe(403);
  });

  it("lets a viewer read but not write", async () => {
    await generateJanuary();
    expect((await call("GET", `${PAYROLL}?year=2026&month=1`, undefined, FIXTURE_EMAILS.viewer)).status).toBe(200);
    expect((await call("POST", PAYROLL, { year: 2026, month: 1 }, FIXTURE_EMAILS.viewer)).status).toBe(403);
  });
});

describe("payment", () => {
  it("pays the stored final amount once, recovers the advance and posts the expense; reopening undoes both", async () => {
    await seedRaviJanuary();
    const advance = await call("POST", ADVANCES, { staffId: RAVI, amountRupees: 500.5, notes: "Medical", givenDate: "2026-01-10", paymentMethod: "UPI" });
    expect(advance.status).toBe(201);
    expect(advance.body.data).toMatchObject({ amountPaise: "50050", repaidPaise: "0", status: "OPEN" });
    expect(expenses().map((record) => record.amountPaise)).toEqual(["50050"]);

    const ravi = raviOf(await generateJanuary());
    expect(ravi.advanceDeductionPaise).toBe("50050");
    const saved = await call("PATCH", PAYROLL, { payrollId: ravi.id, finalAmountRupees: 17000.25, notes: "Festival bonus" });
    expect(saved.body.data).toMatchObject({ finalAmountPaise: "1700025", notes: "Festival bonus" });

    const paid = await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "PAID", notes: "Festival bonus" });
    expect(paid.body.data).toMatchObject({ status: "PAID", finalAmountPaise: "1700025", openAdvances: [] });
    const again = await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "PAID", notes: "Festival bonus" });
    expect(again.status).toBe(409);
    expect(expenses().filter((record) => record.payrollId === ravi.id).map((record) => record.amountPaise)).toEqual(["1700025"]);
    const open = await call("GET", `${ADVANCES}?status=OPEN`);
    expect(open.body.data).toEqual([]);

    const reopened = await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "DRAFT" });
    expect(reopened.body.data).toMatchObject({ status: "DRAFT", advanceDeductionPaise: "50050" });
    expect(expenses().filter((record) => record.payrollId === ravi.id)).toEqual([]);
    expect(((await call("GET", `${ADVANCES}?status=OPEN`)).body.data as unknown[]).length).toBe(1);
  });

  it.each([
    ["DRAFT", "FINALIZED", 200],
    ["FINALIZED", "DRAFT", 409],
    ["FINALIZED", "PAID", 200],
    ["PAID", "FINALIZED", 409],
  ])("moves %s to %s with status %i", async (from, to, expected) => {
    const ravi = raviOf(await generateJanuary());
    if (from === "FINALIZED") await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "FINALIZED" });
    if (from === "PAID") await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "PAID", notes: "" });
    const reply = await call("PATCH", PAYROLL, { payrollId: ravi.id, status: to });
    expect(reply.status).toBe(expected);
    const stored = (await call("GET", `${PAYROLL}/${ravi.id}`)).body.data as Entry;
    expect(stored.status).toBe(expected === 200 ? to : from);
  });

  it("refuses limits of the update schema and a paid entry's new amount", async () => {
    const ravi = raviOf(await generateJanuary());
    for (const body of [{ payrollId: ravi.id, finalAmountRupees: -1 }, { payrollId: ravi.id, notes: "x".repeat(501) }, { payrollId: ravi.id, lines: [{ type: "EARNING", label: "", amountRupees: 1 }] }]) {
      expect((await call("PATCH", PAYROLL, body)).status).toBe(400);
    }
    await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "PAID", notes: "" });
    expect((await call("PATCH", PAYROLL, { payrollId: ravi.id, finalAmountRupees: 1 })).status).toBe(409);
  });

  it("refuses, changing nothing, to pay a negative final amount or a recovery no longer due", async () => {
    await seedRaviJanuary();
    await call("POST", ADVANCES, { staffId: RAVI, amountRupees: 1000, givenDate: "2026-01-10", paymentMethod: "CASH" });
    const ravi = raviOf(await generateJanuary());
    // A second draft recovering the same advance is paid first.
    const february = ((await call("POST", PAYROLL, { year: 2026, month: 2 })).body.data as Entry[]).find((entry) => entry.staff.id === RAVI);
    await postTestSurface(stub, "/seed", { attendance: [{ id: "att-ravi-feb", staffId: RAVI, date: "2026-02-02", status: "PRESENT" }] });
    await call("POST", PAYROLL, { year: 2026, month: 2 });
    expect((await call("PATCH", PAYROLL, { payrollId: february?.id, status: "PAID", notes: "" })).status).toBe(200);
    const refused = await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "PAID", notes: "changed" });
    expect(refused).toMatchObject({ status: 409, body: { error: { message: "Advances changed since this entry was worked out; refresh the month first" } } });
    expect(((await call("GET", `${PAYROLL}/${ravi.id}`)).body.data as Entry)).toMatchObject({ status: "DRAFT", notes: null });

    await generateJanuary();
    await call("PATCH", PAYROLL, { payrollId: ravi.id, finalAmountRupees: 10 });
    await postTestSurface(stub, "/seed", { attendance: Array.from({ length: 31 }, (_unused, index) => ({ id: `att-ravi-${index + 1}`, staffId: RAVI, date: `2026-01-${String(index + 1).padStart(2, "0")}`, status: "ABSENT" })) });
    await generateJanuary();
    const negative = await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "PAID", notes: "" });
    expect(negative).toMatchObject({ status: 409, body: { error: { message: "The final amount is below 0; save a final amount first" } } });
    expect(expenses().filter((record) => record.payrollId === ravi.id)).toEqual([]);
  });

  it("shows the drift of a paid entry once its attendance changes", async () => {
    await seedRaviJanuary();
    const ravi = raviOf(await generateJanuary());
    await call("PATCH", PAYROLL, { payrollId: ravi.id, status: "PAID", notes: "" });
    expect(((await call("GET", `${PAYROLL}/${ravi.id}`)).body.data as Entry).driftCalculatedPaise).toBeNull();
    await postTestSurface(stub, "/seed", { attendance: [{ id: "att-ravi-6", staffId: RAVI, date: "2026-01-06", status: "PRESENT" }] });
    const drifted = (await call("GET", `${PAYROLL}/${ravi.id}`)).body.data as Entry;
    // 18,000 x 30.5 / 31 = 17,709.67...
    expect(BigInt(drifted.driftCalculatedPaise as string)).toBe(1770967n + BigInt(ravi.commissionPaise as string));
    expect(drifted.finalAmountPaise).toBe(ravi.finalAmountPaise);
  });
});

describe("report", () => {
  it("is a CSV with one row per entry and the entries' final amounts, and a laid-out PDF that fits its page", async () => {
    await seedRaviJanuary();
    const entries = await generateJanuary();
    await call("PATCH", PAYROLL, { payrollId: raviOf(entries).id, finalAmountRupees: 12345.67, notes: "=cmd" });
    const current = (await call("GET", `${PAYROLL}?year=2026&month=1`)).body.data as Entry[];
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const headers = { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": FIXTURE_IDS.testTraders };
    const csv = await fetch(`${stub.origin}${PAYROLL}/export?year=2026&month=1&format=csv`, { headers });
    expect(csv.headers.get("content-disposition")).toContain("payroll-2026-01.csv");
    const rows = Papa.parse<Record<string, string>>(await csv.text(), { header: true, skipEmptyLines: true }).data;
    expect(rows).toHaveLength(current.length);
    for (const entry of current) {
      const row = rows.find((candidate) => candidate.Staff === entry.staff.name);
      expect(row?.["Final amount (₹)"]).toBe((Number(entry.finalAmountPaise) / 100).toFixed(2));
    }
    expect(rows.find((row) => row.Staff === "Ravi Kumar")?.Notes).toBe("'=cmd");
    const pdf = await fetch(`${stub.origin}${PAYROLL}/export?year=2026&month=1&format=pdf`, { headers });
    expect(pdf.headers.get("content-type")).toBe("application/pdf");
    const read = await readPdf(new Uint8Array(await pdf.arrayBuffer()));
    const text = read.pages.map((page) => page.text).join(" ");
    // Every column, every member and the last figures of the row are on the page, none past its edge.
    for (const expected of ["Final amount", "Status", "Notes", "Ravi Kumar", "12345.67", "=cmd"]) expect(text).toContain(expected);
    for (const page of read.pages) expect(page.rightEdgeMm).toBeLessThanOrEqual(page.widthMm - 10);
  });
});
