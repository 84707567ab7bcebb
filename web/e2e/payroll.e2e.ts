// The Payroll tab in Chromium against the stub server: a month of attendance
// generated into entries, a final amount saved with a note and paid (the
// confirmation naming the saved amount, the status buttons held while an
// edit is unsaved), the payslip's net pay, a typed amount dropped by a month
// change, an advance recorded and listed as open, and the month's CSV report
// with one row per entry and the entries' final amounts.
import { readFile } from "node:fs/promises";

import Papa from "papaparse";
import type { Page, Request } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { postToStub, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin);

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";
const TEST_TRADERS = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const RAVI = "f0000000-0000-4000-8000-000000000001";

interface ApiEntry {
  id: string;
  staff: { id: string; name: string };
  finalAmountPaise: string;
}

function payrollPatch(request: Request): boolean {
  return request.method() === "PATCH" && new URL(request.url()).pathname === "/api/v1/staff/payroll";
}

async function ownerGet<Data>(pathname: string): Promise<Data> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER_EMAIL });
  const response = await fetch(`${origin}${pathname}`, { headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": TEST_TRADERS } });
  return ((await response.json()) as { data: Data }).data;
}

/** January 2026 for Ravi: 29 present, one half day, one absence. */
async function seedJanuary(): Promise<void> {
  const attendance = Array.from({ length: 31 }, (_unused, index) => {
    const day = index + 1;
    return { id: `att-${day}`, staffId: RAVI, date: `2026-01-${String(day).padStart(2, "0")}`, status: day === 5 ? "HALF_DAY" : day === 6 ? "ABSENT" : "PRESENT" };
  });
  await postToStub(origin, "/__test/seed", { attendance });
}

async function openJanuary(page: Page): Promise<void> {
  await page.goto(`${origin}/staff/?tab=payroll`);
  await page.getByTestId("payroll-tab").waitFor();
  await page.getByTestId("payroll-year").fill("2026");
  await page.getByLabel("Month").selectOption({ label: "January" });
}

describe("the Payroll tab", () => {
  it("generates a month, saves and pays a final amount, and shows it on the payslip", async () => {
    await seedJanuary();
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await openJanuary(page);
    await page.getByText("No payroll for January 2026 yet").waitFor();
    await page.getByTestId("payroll-generate-empty").click();
    const ravi = page.getByTestId("payroll-entry").filter({ hasText: "Ravi Kumar" });
    await ravi.getByText("Present 29 · Half 1 · Absent 1 · Leave 0").waitFor();
    await ravi.getByText("Base salary (29.5 of 31 days)").waitFor();

    await ravi.getByTestId("payroll-note").fill("Festival bonus");
    await ravi.getByTestId("payroll-final").fill("17000.25");
    await ravi.getByTestId("payroll-save-first").waitFor();
    expect(await ravi.getByTestId("payroll-pay").isDisabled()).toBe(true);
    expect(await ravi.getByTestId("payroll-process").isDisabled()).toBe(true);
    const [save] = await Promise.all([page.waitForRequest(payrollPatch), ravi.getByTestId("payroll-save").click()]);
    expect(save.postDataJSON()).toEqual({ payrollId: expect.any(String) as string, finalAmountRupees: 17000.25, notes: "Festival bonus" });
    await ravi.getByText("→ Final ₹17,000.25").waitFor();
    await expect.poll(() => ravi.getByTestId("payroll-pay").isEnabled()).toBe(true);

    await ravi.getByTestId("payroll-pay").click();
    const dialog = page.getByTestId("payroll-pay-dialog");
    await dialog.getByText("Pay Ravi Kumar?").waitFor();
    await dialog.getByText("₹17,000.25 will be recorded as paid for January 2026, posted to shop expenses, and any open advance will be recovered.").waitFor();
    const [pay] = await Promise.all([page.waitForRequest(payrollPatch), dialog.getByTestId("payroll-confirm-pay").click()]);
    expect(pay.postDataJSON()).toEqual({ payrollId: save.postDataJSON().payrollId as string, status: "PAID", notes: "Festival bonus" });
    await ravi.getByText("Paid ₹17,000.25 · posted to shop expenses").waitFor();
    expect(await ravi.getByTestId("payroll-status").textContent()).toBe("Paid");

    await ravi.getByTestId("payroll-payslip").click();
    await page.getByTestId("payslip").waitFor();
    expect(await page.getByTestId("payslip-net-pay").textContent()).toBe("₹17000.25");
    await page.getByText("Period: 1/2026").waitFor();
  });

  it("drops a typed amount on a month change, records an advance and downloads the month's CSV", async () => {
    await seedJanuary();
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await openJanuary(page);
    await page.getByTestId("payroll-generate-empty").click();
    const ravi = page.getByTestId("payroll-entry").filter({ hasText: "Ravi Kumar" });
    const final = ravi.getByTestId("payroll-final");
    const stored = await final.inputValue();
    await final.fill("1");
    await page.getByLabel("Month").selectOption({ label: "February" });
    await page.getByText("No payroll for February 2026 yet").waitFor();
    await page.getByLabel("Month").selectOption({ label: "January" });
    await expect.poll(() => ravi.getByTestId("payroll-final").inputValue()).toBe(stored);

    await page.getByTestId("payroll-record-advance").click();
    const panel = page.getByTestId("payroll-advance-panel");
    await panel.getByTestId("advance-save").click();
    await panel.getByText("Select staff and enter amount").waitFor();
    await panel.getByLabel("Staff member").selectOption({ label: "Suresh Yadav" });
    await panel.getByTestId("advance-amount").fill("500");
    await panel.getByLabel("Reason / note").fill("Medical bill");
    await panel.getByTestId("advance-save").click();
    await panel.waitFor({ state: "detached" });
    await page.getByTestId("payroll-open-advances").getByText("Suresh Yadav · ₹500 — Medical bill").waitFor();

    await page.getByTestId("payroll-report").click();
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("payroll-report-csv").click()]);
    expect(download.suggestedFilename()).toBe("payroll-2026-01.csv");
    const rows = Papa.parse<Record<string, string>>(await readFile(await download.path(), "utf8"), { header: true, skipEmptyLines: true }).data;
    const entries = await ownerGet<ApiEntry[]>("/api/v1/staff/payroll?year=2026&month=1");
    expect(rows).toHaveLength(entries.length);
    expect(rows.map((row) => [row.Staff, row["Final amount (₹)"]]).sort()).toEqual(entries.map((entry) => [entry.staff.name, (Number(entry.finalAmountPaise) / 100).toFixed(2)]).sort());
  });

  it("tells a viewer of an empty month that the owner generates it, with no button to press", async () => {
    const page = await signedInShellPage(chrome, origin, "viewer@testtraders.test", FIXTURE_PASSWORD);
    await openJanuary(page);
    await page.getByText("No payroll for January 2026 yet").waitFor();
    await page.getByText("The owner generates payroll from attendance; salaries show here once it is generated.").waitFor();
    expect(await page.getByTestId("payroll-generate-empty").count()).toBe(0);
    expect(await page.getByText("Generate payroll to calculate salaries from attendance.").count()).toBe(0);
  });
});
