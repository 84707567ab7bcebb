// Attendance in Chromium against the stub server: the photo check-in with a
// fake front camera (a 1280 x 720 picture written here) and a granted or
// denied location, its capture time corrected by the server's clock; the
// hub's Attendance tab rolling back a failed mark; the board's purge note;
// /staff/today ignoring a future date; and the day's report as a CSV file.
import { mkdtempSync, writeFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import Papa from "papaparse";
import { chromium, type Browser, type Page, type Request } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";

import { CHROMIUM_ARGS, CHROMIUM_PATH, postToStub, resetStub, signedInShellPage, type TestBrowser } from "./browser";
import { repeatedReads, stubRequests } from "./local-store";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";
const TEST_TRADERS = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const RAVI = "f0000000-0000-4000-8000-000000000001";
const HERE = { latitude: 12.9716, longitude: 77.5946, accuracy: 12 };

/** One frame of 1280 x 720 YUV 4:2:0 with a textured picture, for Chromium's fake camera. */
function writeCameraFile(): string {
  const width = 1280;
  const height = 720;
  const luma = Buffer.alloc(width * height);
  let seed = 7;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      luma[y * width + x] = ((x >> 4) + (y >> 4)) % 2 === 0 ? 60 + (seed % 60) : 160 + (seed % 60);
    }
  }
  const chroma = Buffer.alloc((width / 2) * (height / 2), 128);
  const file = path.join(mkdtempSync(path.join(tmpdir(), "vantrel-camera-")), "front.y4m");
  writeFileSync(file, Buffer.concat([Buffer.from(`YUV4MPEG2 W${width} H${height} F30:1 Ip A1:1 C420jpeg\nFRAME\n`), luma, chroma, chroma]));
  return file;
}

const cameraFile = writeCameraFile();
let browser: Browser | undefined;
const chrome: TestBrowser = {
  get browser() {
    if (!browser) throw new Error("Chromium is used before it has started");
    return browser;
  },
  context: null,
};

beforeAll(async () => {
  browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS, "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", `--use-file-for-fake-video-capture=${cameraFile}`],
  });
});
afterAll(async () => {
  await browser?.close();
});
beforeEach(async () => {
  await resetStub(origin);
});
afterEach(async () => {
  await chrome.context?.close();
  chrome.context = null;
});

async function ownerToken(): Promise<string> {
  return (await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER_EMAIL })).accessToken;
}

async function ownerCall(method: string, pathname: string, body?: unknown): Promise<Response> {
  return fetch(`${origin}${pathname}`, {
    method,
    headers: { Authorization: `Bearer ${await ownerToken()}`, "Content-Type": "application/json", "X-Organization-Id": TEST_TRADERS },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** The owner linked to Ravi's profile, with photo attendance on for everyone. */
async function photoReady(clockAheadMs: number): Promise<void> {
  await postToStub(origin, "/__test/membership", { email: OWNER_EMAIL, linkedStaffId: RAVI });
  const patched = await ownerCall("PATCH", "/api/v1/organizations", { settings: { attendancePhotoGeo: { enabled: true, scope: "all" } } });
  expect(patched.status).toBe(200);
  await postToStub(origin, "/__test/clock", { now: Date.now() + clockAheadMs });
}

async function openPhotoDialog(page: Page): Promise<void> {
  await page.goto(`${origin}/staff/me/`);
  await page.getByRole("button", { name: "Mark with photo" }).click();
  await page.getByTestId("photo-checkin-dialog").waitFor();
  await page.waitForFunction(() => {
    const video = document.querySelector("[data-testid=photo-checkin-dialog] video") as HTMLVideoElement | null;
    return video !== null && video.readyState >= 2 && video.videoWidth > 0;
  });
}

function photoPost(request: Request): boolean {
  return request.method() === "POST" && new URL(request.url()).pathname === "/api/v1/staff/attendance/photo-checkin";
}

async function jpegWidth(page: Page, dataUrl: string): Promise<number> {
  return page.evaluate(async (source) => {
    const image = new Image();
    await new Promise((resolve, reject) => {
      image.onload = resolve;
      image.onerror = reject;
      image.src = source;
    });
    return image.naturalWidth;
  }, dataUrl);
}

describe("photo check-in", () => {
  it("sends a 640-wide JPEG under the limit, the place, and a capture time on the server's clock", async () => {
    await photoReady(90_000);
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await chrome.context?.grantPermissions(["geolocation"], { origin });
    await chrome.context?.setGeolocation(HERE);
    await openPhotoDialog(page);
    // The offset is measured when the dialog opens; give the health call its moment.
    await page.waitForTimeout(500);
    const before = Date.now();
    const [request] = await Promise.all([page.waitForRequest(photoPost), page.getByTestId("photo-checkin-capture").click()]);
    const after = Date.now();
    const body = JSON.parse(request.postData() ?? "{}") as Record<string, unknown>;
    const captured = Date.parse(String(body.clientCapturedAt));
    expect(captured).toBeGreaterThanOrEqual(before + 90_000 - 3_000);
    expect(captured).toBeLessThanOrEqual(after + 90_000 + 3_000);
    expect(body).toMatchObject({ captureMethod: "camera", latitude: HERE.latitude, longitude: HERE.longitude, confirmCheckout: false });
    const image = String(body.imageBase64);
    expect(image.startsWith("data:image/jpeg;base64,")).toBe(true);
    expect(Math.ceil(((image.length - "data:image/jpeg;base64,".length) * 3) / 4)).toBeLessThanOrEqual(153_600);
    expect(await jpegWidth(page, image)).toBe(640);
    await page.getByTestId("photo-checkin-dialog").waitFor({ state: "detached" });
  });

  it("says so when location is denied", async () => {
    await photoReady(0);
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await chrome.context?.clearPermissions();
    await openPhotoDialog(page);
    await page.getByTestId("photo-checkin-capture").click();
    await page.getByText("Location permission denied. Allow location to check in.").waitFor();
  });

  it("shows the clock warning when the server's time cannot be read and the device is 10 minutes behind", async () => {
    await photoReady(10 * 60_000);
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await chrome.context?.grantPermissions(["geolocation"], { origin });
    await chrome.context?.setGeolocation(HERE);
    await page.route("**/api/v1/health", (route) => route.abort());
    await openPhotoDialog(page);
    await page.getByTestId("photo-checkin-capture").click();
    await page.getByText("Your device clock may be wrong. Turn on automatic date and time, then try again.").waitFor();
  });
});

function kolkataDay(offsetDays = 0): string {
  return new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Kolkata" }).format(Date.now() + offsetDays * 86_400_000);
}

describe("the Attendance tab and pages", () => {
  it("rolls a failed mark back, shows the purge note 46 days back, and saves the day's report", async () => {
    const today = kolkataDay();
    await postToStub(origin, "/__test/seed", {
      attendance: [
        { id: "0a000000-0000-4000-8000-0000000000e1", staffId: RAVI, date: today, status: "PRESENT" },
        { id: "0a000000-0000-4000-8000-0000000000e2", staffId: "f0000000-0000-4000-8000-000000000002", date: today, status: "ABSENT" },
        { id: "0a000000-0000-4000-8000-0000000000e3", staffId: RAVI, date: kolkataDay(-1), status: "PRESENT" },
      ],
    });
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    const before = (await stubRequests(origin)).length;
    await page.goto(`${origin}/staff/?tab=attendance`);
    const ravi = page.locator(`[data-testid=attendance-row][data-staff-id="${RAVI}"]`);
    await page.waitForFunction((id) => document.querySelector(`[data-testid=attendance-row][data-staff-id="${id}"]`)?.getAttribute("data-status") === "PRESENT", RAVI);
    await page.locator("[data-testid=today-board] li").first().waitFor();
    await page.getByTestId("attendance-month-grid").waitFor();
    // The list to mark, the today board and the month grid fill from one read: the day's board with its month.
    const attendanceReads = (await stubRequests(origin))
      .slice(before)
      .filter((request) => request.method === "GET" && request.path === "/api/v1/staff/attendance")
      .map((request) => Object.fromEntries(new URLSearchParams(request.query)));
    expect(attendanceReads).toEqual([{ board: "today", date: today, include: "month" }]);
    expect(await repeatedReads(origin, before, "/api/v1/staff/")).toEqual({});
    // The grid shows the seeded days of the month from that same read.
    const raviToday = page.getByTestId("attendance-month-grid").locator("tr", { hasText: "Ravi Kumar" }).locator("td").nth(Number(today.slice(8, 10)));
    await expect(raviToday.textContent()).resolves.toBe("P");

    // The failing answer is held long enough for the optimistic mark to be seen
    // even when the machine is busy and each round trip to the page is slow.
    await postToStub(origin, "/__test/faults", { method: "POST", path: "/api/v1/staff/attendance", status: 500, code: "INTERNAL", message: "boom", delayMs: 3_000, times: 1 });
    await ravi.getByRole("button", { name: "Absent" }).click();
    await page.waitForFunction((id) => document.querySelector(`[data-testid=attendance-row][data-staff-id="${id}"]`)?.getAttribute("data-status") === "ABSENT", RAVI);
    await page.getByText("Could not mark attendance").first().waitFor();
    await page.waitForFunction((id) => document.querySelector(`[data-testid=attendance-row][data-staff-id="${id}"]`)?.getAttribute("data-status") === "PRESENT", RAVI);

    await page.getByTestId("attendance-report").click();
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("attendance-report-csv").click()]);
    expect(download.suggestedFilename()).toBe(`attendance-${today}-to-${today}.csv`);
    const rows = Papa.parse<Record<string, string>>(await readFile(await download.path(), "utf8"), { header: true, skipEmptyLines: true }).data;
    expect(rows.map((row) => [row.Date, row.Status]).sort()).toEqual([
      [today, "Absent"],
      [today, "Present"],
    ]);

    // A mark that goes through renews the list and the grid, still without a read of the month alone.
    await ravi.getByRole("button", { name: "Half" }).click();
    await page.waitForFunction((id) => document.querySelector(`[data-testid=attendance-row][data-staff-id="${id}"]`)?.getAttribute("data-status") === "HALF_DAY", RAVI);
    await expect.poll(() => raviToday.textContent()).toBe("H");
    const monthAlone = (await stubRequests(origin)).slice(before).filter((request) => request.path === "/api/v1/staff/attendance" && new URLSearchParams(request.query).has("year"));
    expect(monthAlone).toEqual([]);

    await page.getByTestId("attendance-date").fill(kolkataDay(-46));
    await page.getByText("Check-in photos are purged after 45 days.").waitFor();
    await page.getByText("Photos no longer available").waitFor();
    await page.getByText("Attendance photos are kept for 45 days.").waitFor();
    await page.getByText("Within the last 72 hours only").waitFor();
  });

  it("checks a badge in, asks before checking out, and sends one event id for a double-pressed Check Out", async () => {
    expect((await ownerCall("POST", "/api/v1/staff/attendance-barcode/bulk", {})).status).toBe(200);
    const staff = ((await (await ownerCall("GET", "/api/v1/staff")).json()) as { data: Array<{ id: string; attendanceBarcode: string }> }).data;
    const badge = staff.find((member) => member.id === RAVI)?.attendanceBarcode ?? "";
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    const checkouts: string[] = [];
    page.on("request", (request) => {
      if (request.method() !== "POST" || new URL(request.url()).pathname !== "/api/v1/staff/attendance/scan") return;
      const body = JSON.parse(request.postData() ?? "{}") as { confirmCheckout?: boolean; eventId?: string };
      if (body.confirmCheckout) checkouts.push(String(body.eventId));
    });
    await page.goto(`${origin}/staff/today/`);
    await page.getByTestId("staff-scan-open").click();
    const input = page.getByTestId("staff-scan-input");
    await input.fill(badge.toLowerCase());
    await input.press("Enter");
    await page.getByText("✓ Ravi Kumar checked in", { exact: true }).waitFor();
    await input.fill(badge);
    await input.press("Enter");
    await page.getByText("Ravi Kumar is currently checked in.").waitFor();
    // A slow answer: the second press comes while the first is still on its way.
    await postToStub(origin, "/__test/faults", { method: "POST", path: "/api/v1/staff/attendance/scan", delayMs: 800, afterHandling: true, times: 1 });
    await page.getByRole("button", { name: "Check Out" }).dblclick();
    await page.getByText("✓ Ravi Kumar checked out", { exact: true }).waitFor();
    expect(new Set(checkouts).size).toBe(1);
    const board = ((await (await ownerCall("GET", `/api/v1/staff/attendance?date=${kolkataDay()}`)).json()) as { data: Array<{ staff: { id: string }; attendance: { checkOutAt: string | null } | null }> }).data;
    expect(board.find((row) => row.staff.id === RAVI)?.attendance?.checkOutAt).toEqual(expect.any(String));
  });

  it("shows today on /staff/today for a future date", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await page.goto(`${origin}/staff/today/?date=${kolkataDay(3)}`);
    await expect(page.getByTestId("staff-today-title").textContent()).resolves.toBe("Today’s staff");
    await page.getByText("Today’s attendance").waitFor();
  });
});
