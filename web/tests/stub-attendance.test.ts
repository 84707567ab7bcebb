// The stub's attendance: a badge scan checks in, asks, and checks out once
// per event id; refused badges carry their codes; a member who may scan only
// themselves records nobody else, live or through an offline push; marks
// keep to the 72-hour window; a photo takes the server's time and fence; and
// the export is a real file with one row per record.
import Papa from "papaparse";
import { describe, expect, it } from "vitest";

import { attendanceStore } from "../../stub-server/src/routes/attendance";
import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: Record<string, unknown> & unknown[]; error?: { code: string; message: string } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

const RAVI_BADGE = "SA-RAVI2345KUMR";
const SURESH_BADGE = "SA-SURE5H7YADV";
const SCAN = "/api/v1/staff/attendance/scan";
const ATTENDANCE = "/api/v1/staff/attendance";

function organization() {
  const found = stub.server.state.data.organizations.find((entry) => entry.id === FIXTURE_IDS.testTraders);
  if (!found) throw new Error("Test Traders missing");
  return found;
}

function giveBadges(): void {
  for (const staff of stub.server.state.data.staff) {
    if (staff.id === FIXTURE_IDS.cashierStaff) staff.attendanceBarcode = RAVI_BADGE;
    if (staff.id === FIXTURE_IDS.packerStaff) staff.attendanceBarcode = SURESH_BADGE;
  }
}

/** Ravi's login as a counter cashier who may mark only his own attendance. */
function selfScanCashier(): string {
  organization().businessType = "SHOPKEEPER";
  return FIXTURE_EMAILS.cashier;
}

function recordsOf(staffId: string) {
  return attendanceStore(stub.server.state).records.filter((record) => record.staffId === staffId);
}

async function serverDay(offsetDays = 0): Promise<string> {
  const now = stub.server.state.now() + offsetDays * 86_400_000;
  return new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Kolkata" }).format(now);
}

/** Moves the stub's clock on to the next 08:00 in the organisation's zone, so a working day fits before midnight. */
async function startOfWorkingDay(): Promise<void> {
  const day = 86_400_000;
  const indiaOffset = 5.5 * 3_600_000;
  const intoDay = (stub.server.state.now() + indiaOffset) % day;
  await stub.advanceClock((8 * 3_600_000 - intoDay + day) % day);
}

describe("badge scans", () => {
  it("checks in, asks before checking out, and records one check-out for a repeated confirmation", async () => {
    await startOfWorkingDay();
    giveBadges();
    const first = await call("POST", SCAN, { barcode: " sa-sure5h7yadv ", confirmCheckout: false, eventId: "e-1" });
    expect(first.body.data).toMatchObject({ action: "CHECKED_IN", staffName: "Suresh Yadav" });
    const again = await call("POST", SCAN, { barcode: SURESH_BADGE, confirmCheckout: false, eventId: "e-2" });
    expect(again.body.data).toMatchObject({ action: "NEEDS_CHECKOUT_CONFIRM", staffName: "Suresh Yadav" });
    await stub.advanceClock(9 * 3_600_000);
    const out = await call("POST", SCAN, { barcode: SURESH_BADGE, confirmCheckout: true, eventId: "e-3" });
    await stub.advanceClock(60_000);
    const repeated = await call("POST", SCAN, { barcode: SURESH_BADGE, confirmCheckout: true, eventId: "e-3" });
    expect(out.body.data).toMatchObject({ action: "CHECKED_OUT", durationLabel: "9h" });
    expect(repeated.body.data).toEqual(out.body.data);
    const records = recordsOf(FIXTURE_IDS.packerStaff);
    expect(records).toHaveLength(1);
    expect(records[0]).toMatchObject({ status: "PRESENT", checkOutEventId: "e-3" });
  });

  it.each([
    ["a product barcode", "8901234567890", 400, "INVALID_BARCODE"],
    ["an unknown badge", "SA-NOBODY", 404, "STAFF_NOT_RECOGNIZED"],
    ["another organisation's badge", "SA-RIVAL0001", 403, "UNAUTHORIZED_BARCODE"],
    ["a member who left", SURESH_BADGE, 400, "STAFF_INACTIVE"],
  ])("refuses %s", async (_name, barcode, status, code) => {
    giveBadges();
    const rival = stub.server.state.data.staff.find((staff) => staff.organizationId !== FIXTURE_IDS.testTraders);
    if (rival) rival.attendanceBarcode = "SA-RIVAL0001";
    else stub.server.state.data.staff.push({ ...stub.server.state.data.staff[0]!, id: "0f000000-0000-4000-8000-0000000000aa", organizationId: "ffffffff-0000-4000-8000-000000000000", attendanceBarcode: "SA-RIVAL0001" });
    if (code === "STAFF_INACTIVE") stub.server.state.data.staff.find((staff) => staff.id === FIXTURE_IDS.packerStaff)!.status = "LEFT";
    const reply = await call("POST", SCAN, { barcode, confirmCheckout: false, eventId: "e-x" });
    expect(reply.status).toBe(status);
    expect(reply.body.error?.code).toBe(code);
    expect(reply.body.error?.message).toContain(code);
  });

  it("lets a self-scan-only member record only their own badge", async () => {
    giveBadges();
    const cashier = selfScanCashier();
    const other = await call("POST", SCAN, { barcode: SURESH_BADGE, eventId: "e-4" }, cashier);
    expect(other.status).toBe(403);
    expect(other.body.error?.message).toContain("own attendance");
    expect(recordsOf(FIXTURE_IDS.packerStaff)).toHaveLength(0);
    const own = await call("POST", SCAN, { barcode: RAVI_BADGE, eventId: "e-5" }, cashier);
    expect(own.body.data).toMatchObject({ action: "CHECKED_IN", staffName: "Ravi Kumar" });
  });

  it("fails a forged offline scan of a colleague pushed by a self-scan-only member, recording nothing", async () => {
    const cashier = selfScanCashier();
    const at = new Date(stub.server.state.now()).toISOString();
    const push = await call(
      "POST",
      "/api/v1/sync/push",
      {
        deviceId: "d-1",
        items: [
          { id: "0b000000-0000-4000-8000-000000000001", kind: "attendance.check_in", payload: { staffId: FIXTURE_IDS.packerStaff, eventId: "0b000000-0000-4000-8000-000000000001", clientId: "0b000000-0000-4000-8000-000000000001", at } },
          { id: "0b000000-0000-4000-8000-000000000002", kind: "attendance.check_in", payload: { staffId: FIXTURE_IDS.cashierStaff, eventId: "0b000000-0000-4000-8000-000000000002", clientId: "0b000000-0000-4000-8000-000000000002", at } },
        ],
      },
      cashier,
    );
    expect(push.status).toBe(200);
    const results = (push.body.data as unknown as { results: Array<{ status: string; code?: string }> }).results;
    expect(results.map((result) => [result.status, result.code ?? null])).toEqual([
      ["failed", "FORBIDDEN"],
      ["applied", null],
    ]);
    expect(recordsOf(FIXTURE_IDS.packerStaff)).toHaveLength(0);
    expect(recordsOf(FIXTURE_IDS.cashierStaff)).toHaveLength(1);
  });
});

describe("marks", () => {
  it("marks a day inside the 72-hour window and refuses one outside it or ahead", async () => {
    const today = await serverDay();
    expect((await call("POST", ATTENDANCE, { staffId: FIXTURE_IDS.packerStaff, status: "HALF_DAY", date: await serverDay(-2) })).body.data).toMatchObject({ status: "HALF_DAY" });
    const old = await call("POST", ATTENDANCE, { staffId: FIXTURE_IDS.packerStaff, status: "PRESENT", date: await serverDay(-3) });
    expect([old.status, old.body.error?.message]).toEqual([400, "Within the last 72 hours only"]);
    expect((await call("POST", ATTENDANCE, { staffId: FIXTURE_IDS.packerStaff, status: "PRESENT", date: await serverDay(1) })).status).toBe(400);
    const bulk = await call("POST", ATTENDANCE, { status: "PRESENT", date: today, bulk: true });
    expect(bulk.status).toBe(200);
    const day = (await call("GET", `${ATTENDANCE}?date=${today}`)).body.data as unknown as Array<{ staff: { id: string }; attendance: { status: string } | null }>;
    expect(day.length).toBeGreaterThan(1);
    expect(day.every((row) => row.attendance?.status === "PRESENT")).toBe(true);
  });

  it("keeps a self-marking member to their own row", async () => {
    const cashier = selfScanCashier();
    const today = await serverDay();
    expect((await call("POST", ATTENDANCE, { staffId: FIXTURE_IDS.packerStaff, status: "ABSENT", date: today }, cashier)).status).toBe(403);
    expect((await call("POST", ATTENDANCE, { status: "PRESENT", date: today, bulk: true }, cashier)).status).toBe(403);
    expect((await call("POST", ATTENDANCE, { staffId: FIXTURE_IDS.cashierStaff, status: "PRESENT", date: today }, cashier)).status).toBe(200);
  });
});

describe("photo check-in", () => {
  const image = `data:image/jpeg;base64,${"A".repeat(400)}`;
  function photo(clientCapturedAt: string, latitude = 12.9716, longitude = 77.5946) {
    return { imageBase64: image, captureMethod: "camera", clientCapturedAt, latitude, longitude, accuracyMeters: 12, confirmCheckout: false, eventId: "p-1" };
  }

  it("records the server's time, refuses a drifting clock and applies a required fence", async () => {
    const cashier = selfScanCashier();
    organization().settings.attendancePhotoGeo = { enabled: true, scope: "all" };
    organization().settings.attendanceGeofence = { latitude: 12.9716, longitude: 77.5946, radiusMeters: 200, required: true };
    const now = stub.server.state.now();
    expect((await call("GET", "/api/v1/staff/attendance/photo-geo-status", undefined, cashier)).body.data).toEqual({ available: true, orgEnabled: true });
    const drift = await call("POST", "/api/v1/staff/attendance/photo-checkin", photo(new Date(now - 6 * 60_000).toISOString()), cashier);
    expect(drift.body.error?.code).toBe("TIMESTAMP_DRIFT");
    const outside = await call("POST", "/api/v1/staff/attendance/photo-checkin", photo(new Date(now).toISOString(), 13.1, 77.5946), cashier);
    expect(outside.body.error?.code).toBe("OUTSIDE_GEOFENCE");
    const device = new Date(now - 4 * 60_000).toISOString();
    const done = await call("POST", "/api/v1/staff/attendance/photo-checkin", photo(device), cashier);
    expect(done.body.data).toMatchObject({ action: "CHECKED_IN" });
    const [record] = recordsOf(FIXTURE_IDS.cashierStaff);
    expect(Math.abs(Date.parse(record!.checkInAt!) - now)).toBeLessThan(5_000);
    expect(record).toMatchObject({ clientCapturedAt: device, geoVerified: true });
    const photoId = record!.checkInPhotoId!;
    expect((await call("GET", `/api/v1/staff/attendance/photos/${photoId}`)).body.data).toEqual({ url: image });
  });
});

describe("export", () => {
  it("writes one CSV row per record of the range and a PDF file", async () => {
    await postTestSurface(stub, "/seed", {
      attendance: [
        { id: "0a000000-0000-4000-8000-000000000001", staffId: FIXTURE_IDS.cashierStaff, date: "2026-03-02", status: "PRESENT" },
        { id: "0a000000-0000-4000-8000-000000000002", staffId: FIXTURE_IDS.packerStaff, date: "2026-03-02", status: "ABSENT", notes: "=SUM(A1)" },
        { id: "0a000000-0000-4000-8000-000000000003", staffId: FIXTURE_IDS.packerStaff, date: "2026-03-05", status: "PAID_LEAVE" },
        { id: "0a000000-0000-4000-8000-000000000004", staffId: FIXTURE_IDS.packerStaff, date: "2026-03-09", status: "PRESENT" },
      ],
    });
    const { accessToken } = await stub.tokens(FIXTURE_EMAILS.owner);
    const get = (format: string) =>
      fetch(`${stub.origin}/api/v1/staff/attendance/export?from=2026-03-01&to=2026-03-05&format=${format}`, {
        headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": FIXTURE_IDS.testTraders },
      });
    const csv = await get("csv");
    expect(csv.headers.get("content-disposition")).toContain("attendance-2026-03-01-to-2026-03-05.csv");
    const rows = Papa.parse<Record<string, string>>(await csv.text(), { header: true, skipEmptyLines: true }).data;
    expect(rows.map((row) => [row.Date, row.Staff, row.Status])).toEqual([
      ["2026-03-02", "Ravi Kumar", "Present"],
      ["2026-03-02", "Suresh Yadav", "Absent"],
      ["2026-03-05", "Suresh Yadav", "Paid leave"],
    ]);
    expect(rows[1]?.Notes).toBe("'=SUM(A1)");
    const pdf = Buffer.from(await (await get("pdf")).arrayBuffer());
    expect(pdf.subarray(0, 5).toString()).toBe("%PDF-");
    expect((await call("GET", "/api/v1/staff/attendance/export?from=2026-03-01&to=2026-03-05&format=csv", undefined, selfScanCashier())).status).toBe(403);
  });
});
