// The staff hub's People tab in Chromium against the stub server: the owner
// adds a member with a photo, edits them, marks them left and rehires them,
// issues the attendance barcodes and saves every badge as one PDF.
import { readFile } from "node:fs/promises";
import type { Page, Request } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { STAFF_BADGE_TEXTS } from "@/lib/staff/staff-badges";
import { readPdf } from "@/tests/support/pdf-reader";

import { fakeShellCalls, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");
const chrome = useBrowser(origin);

const OWNER_EMAIL = "owner@testtraders.test";
const FIXTURE_PASSWORD = "stub-password-1";

function staffWrite(method: string, path = "/api/v1/staff") {
  return (request: Request) => request.method() === method && new URL(request.url()).pathname.startsWith(path);
}

/** A 1200 x 800 PNG: red on the left third, green in the middle, blue on the right. */
async function widePhoto(page: Page): Promise<Buffer> {
  const dataUrl = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 1200;
    canvas.height = 800;
    const context = canvas.getContext("2d");
    if (!context) return "";
    for (const [index, colour] of ["#ff0000", "#00ff00", "#0000ff"].entries()) {
      context.fillStyle = colour;
      context.fillRect(index * 400, 0, 400, 800);
    }
    return canvas.toDataURL("image/png");
  });
  return Buffer.from(dataUrl.split(",")[1] ?? "", "base64");
}

async function imageFacts(page: Page, url: string): Promise<{ width: number; height: number; left: number[]; middle: number[]; right: number[] }> {
  return page.evaluate(async (source) => {
    const image = new Image();
    await new Promise((resolve, reject) => {
      image.onload = resolve;
      image.onerror = reject;
      image.src = source;
    });
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d");
    context?.drawImage(image, 0, 0);
    const pixel = (x: number) => Array.from(context?.getImageData(x, 160, 1, 1).data ?? []).slice(0, 3);
    return { width: image.naturalWidth, height: image.naturalHeight, left: pixel(5), middle: pixel(160), right: pixel(315) };
  }, url);
}

function todayInKolkata(): string {
  return new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Kolkata" }).format(new Date());
}

describe("the People tab", () => {
  it("adds, edits, lets go and rehires a member, then issues barcodes and saves the badges as a PDF", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    // The let-go and other confirmations are answered yes. A double click's
    // second press may land on "Regenerate all" once the first has answered,
    // as a hurried owner's would: that asks first, and is answered no.
    page.on("dialog", (dialog) => void (dialog.message() === STAFF_BADGE_TEXTS.confirmRegenerate ? dialog.dismiss() : dialog.accept()));
    await page.goto(`${origin}/staff/`);
    await page.getByRole("heading", { name: "Staff" }).waitFor();
    await page.getByText("People, attendance, payroll ·").waitFor();
    await page.getByRole("tab", { name: "People" }).click();
    const counts = page.getByTestId("team-counts");
    await page.getByTestId("staff-row").nth(1).waitFor();
    // The fixture's own team: the counts below follow it.
    const [active, commission] = /^(\d+) active · 0 left · (\d+) on commission$/
      .exec((await counts.textContent()) ?? "")
      ?.slice(1)
      .map(Number) ?? [NaN, NaN];
    expect(active).toBeGreaterThan(1);

    // Add, with a wide photo stored as the 320 x 320 centre.
    await page.getByRole("button", { name: "Add staff" }).click();
    await page.getByRole("heading", { name: "Add staff" }).waitFor();
    await page.getByTestId("staff-photo-input").setInputFiles({ name: "asha.png", mimeType: "image/png", buffer: await widePhoto(page) });
    await page.getByTestId("staff-photo-preview").waitFor();
    await page.getByLabel("Name", { exact: true }).fill("Asha Rao");
    await page.getByLabel("Phone", { exact: true }).fill("9876543210");
    await page.getByLabel("Designation").selectOption("CASHIER");
    await page.getByRole("radio", { name: /Percentage/ }).click();
    await page.getByLabel("Commission %").fill("0");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("Enter a commission percentage between 0 and 100").waitFor();
    await page.getByLabel("Commission %").fill("2.5");
    const [post] = await Promise.all([page.waitForRequest(staffWrite("POST")), page.getByRole("button", { name: "Save", exact: true }).dblclick()]);
    const body = post.postDataJSON() as Record<string, unknown>;
    expect(body).toMatchObject({
      name: "Asha Rao",
      phone: "9876543210",
      roleKey: "CASHIER",
      roleTitle: "Cashier",
      commissionType: "PERCENT",
      commissionPercent: 2.5,
      commissionAmountRupees: null,
      joinedAt: todayInKolkata(),
      access: { warehouseRole: "NONE", canUseWarehouse: false },
    });
    expect(body).not.toHaveProperty("status");
    expect(String(body.imageUrl)).toMatch(/^data:image\/jpeg;base64,/);
    const photo = await imageFacts(page, String(body.imageUrl));
    expect([photo.width, photo.height]).toEqual([320, 320]);
    // The centre square of the photo runs from red through green to blue.
    const strongest = (rgb: number[]) => rgb.indexOf(Math.max(...rgb));
    expect([strongest(photo.left), strongest(photo.middle), strongest(photo.right)]).toEqual([0, 1, 2]);
    const asha = page.getByTestId("staff-row").filter({ hasText: "Asha Rao" });
    await asha.waitFor();
    await expect(counts.textContent()).resolves.toBe(`${active + 1} active · 0 left · ${commission + 1} on commission`);

    // Edit.
    await asha.getByRole("button", { name: "Edit profile" }).click();
    await page.getByRole("heading", { name: "Edit Asha Rao" }).waitFor();
    await page.getByLabel("Role title").fill("Senior Cashier");
    const [patch] = await Promise.all([page.waitForRequest(staffWrite("PATCH", "/api/v1/staff/")), page.getByRole("button", { name: "Save", exact: true }).click()]);
    expect(patch.postDataJSON()).toMatchObject({ roleTitle: "Senior Cashier", status: "ACTIVE", commissionPercent: 2.5 });
    await asha.getByText("Senior Cashier").waitFor();

    // Mark left, then rehire.
    const [left] = await Promise.all([page.waitForRequest(staffWrite("PATCH", "/api/v1/staff/")), asha.getByRole("button", { name: "Mark left" }).click()]);
    expect(left.postDataJSON()).toEqual({ status: "LEFT" });
    await asha.getByRole("button", { name: "Rehire" }).waitFor();
    await expect(counts.textContent()).resolves.toBe(`${active} active · 1 left · ${commission + 1} on commission`);
    const [rehired] = await Promise.all([page.waitForRequest(staffWrite("PATCH", "/api/v1/staff/")), asha.getByRole("button", { name: "Rehire" }).click()]);
    expect(rehired.postDataJSON()).toEqual({ status: "ACTIVE" });
    await page.getByText("Asha Rao is active again — attendance and payroll are enabled", { exact: true }).waitFor();

    // Barcodes, then every badge as one PDF.
    const bulkCalls: unknown[] = [];
    page.on("request", (request) => {
      if (staffWrite("POST", "/api/v1/staff/attendance-barcode/bulk")(request)) bulkCalls.push(request.postDataJSON());
    });
    await page.getByRole("button", { name: `Generate ${active + 1} barcodes` }).dblclick();
    await page.getByText(`${active + 1} staff barcodes ready`, { exact: true }).waitFor();
    await page.getByRole("button", { name: "Regenerate all" }).waitFor();
    expect(bulkCalls).toEqual([{}]);
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "PDF all" }).click()]);
    expect(download.suggestedFilename()).toBe("staff-attendance-barcodes.pdf");
    const pdf = await readPdf(new Uint8Array(await readFile(await download.path())));
    expect(pdf.pages).toHaveLength(1);
    expect(Math.round(pdf.pages[0]?.widthMm ?? 0)).toBe(210);

    // With no label printer named on this computer, "Print all" asks for it before anything prints.
    await page.getByRole("button", { name: "Print all" }).click();
    const prompt = page.getByRole("dialog").filter({ hasText: "Choose the label printer" });
    await prompt.waitFor();
    await prompt.getByLabel("Label printer").selectOption("Godown Labels");
    await prompt.getByRole("button", { name: "Use this printer" }).click();
    await page.getByText(`${active + 1} badges sent to print`, { exact: true }).waitFor();
    const jobs = await fakeShellCalls(page, "print_raw_spooler");
    expect(jobs.length).toBeGreaterThan(0);
    expect(new Set(jobs.map((job) => job.printerName))).toEqual(new Set(["Godown Labels"]));
  });

  it("saves login access by role with the suggested preset and a custom label", async () => {
    const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, FIXTURE_PASSWORD);
    await page.goto(`${origin}/staff/?tab=people`);
    await page.getByRole("button", { name: "Login access roles" }).click();
    await page.getByRole("heading", { name: "Login access by role" }).waitFor();
    await page.getByRole("tab", { name: "Sales Staff" }).click();
    await page.getByRole("button", { name: "Apply suggested access" }).click();
    // Party orders bring billing along, and billing cannot be turned off while they are on.
    await expect(page.getByRole("switch", { name: "Place & edit party orders" }).getAttribute("aria-checked")).resolves.toBe("true");
    await expect(page.getByRole("switch", { name: "Bill / cashier" }).isDisabled()).resolves.toBe(true);
    await page.getByRole("tab", { name: "Custom role 1" }).click();
    await page.getByLabel("Label").fill("Loader");
    await page.getByRole("switch", { name: "Warehouse only" }).click();
    await page.getByRole("tab", { name: "Loader" }).waitFor();
    const [patch] = await Promise.all([
      page.waitForRequest(staffWrite("PATCH", "/api/v1/staff/login-access-roles")),
      page.getByRole("button", { name: "Save role access" }).dblclick(),
    ]);
    const body = patch.postDataJSON() as { roles: Record<string, Record<string, unknown>>; customRoleLabels: Record<string, string> };
    expect(body.customRoleLabels).toEqual({ CUSTOM_1: "Loader" });
    expect(body.roles.SALES_STAFF).toMatchObject({ canPlacePartyOrders: true, canBill: true, canViewCustomers: true, canUseWarehouse: false });
    expect(body.roles.CUSTOM_1).toMatchObject({ canUseWarehouse: true, warehouseRole: "PACKER", canBill: false, canViewOwnAttendance: true });
    await page.getByRole("heading", { name: "Login access by role" }).waitFor({ state: "detached" });
  });
});
