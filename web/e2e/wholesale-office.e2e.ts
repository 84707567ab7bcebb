// The wholesale office and warehouse settings in Chromium against the stub
// server with the fake shell: the wholesale settings save that says which
// record failed, a packaging switch that sends only its own flag, the label
// designer's copy, move and save, its read-only face for a cashier, and a
// test print that reaches the shell as one left sticker on the two-up roll
// with hostile wording printed as text.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { newShellContext, postToStub, SHELL_USER_AGENT, signedInShellPage, useBrowser } from "./browser";

const origin = inject("stubOrigin");

const OWNER_EMAIL = "owner@testtraders.test";
const CASHIER_EMAIL = "cashier@testtraders.test";
const PASSWORD = "stub-password-1";
const TEST_TRADERS_ID = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
const CASHIER_STAFF_ID = "f0000000-0000-4000-8000-000000000001";
const MAIN_BRANCH_ID = "b1c2d3e4-0001-4000-8000-000000000001";
const OPERATIONS = "/api/v1/wholesale/settings/operations";
const LABEL_TEMPLATES = "/api/v1/wholesale/settings/label-templates";

const chrome = useBrowser(origin);

interface LoggedRequest {
  method: string;
  path: string;
  body: unknown;
}

async function requests(): Promise<LoggedRequest[]> {
  const answer = (await fetch(`${origin}/__test/requests`).then((response) => response.json())) as { data: { requests: LoggedRequest[] } };
  return answer.data.requests;
}

async function clearRequests(): Promise<void> {
  await fetch(`${origin}/__test/requests`, { method: "DELETE" });
}

function writes(log: readonly LoggedRequest[]): LoggedRequest[] {
  return log.filter((request) => request.method === "PATCH" || request.method === "POST" || request.method === "DELETE");
}

async function callAs(email: string, method: string, path: string, body?: unknown): Promise<{ status: number; body: { data?: unknown } }> {
  const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email });
  const response = await fetch(`${origin}${path}`, {
    method,
    headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json", "X-Organization-Id": TEST_TRADERS_ID },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as { data?: unknown } };
}

async function open(path: string, heading: string): Promise<Page> {
  const page = await signedInShellPage(chrome, origin, OWNER_EMAIL, PASSWORD);
  await page.goto(`${origin}${path}`);
  await page.getByRole("heading", { name: heading, exact: true }).waitFor();
  return page;
}

/** Signed in through the login page straight onto `path` (a floor worker does not land on the dashboard). */
async function openAs(email: string, path: string, heading: string): Promise<Page> {
  chrome.context = await newShellContext(chrome.browser, { userAgent: SHELL_USER_AGENT });
  const page = await chrome.context.newPage();
  await page.goto(`${origin}/login/?callbackUrl=${encodeURIComponent(path)}`);
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', PASSWORD);
  await Promise.all([page.waitForURL(`${origin}${path}index.html`), page.click('button[type="submit"]')]);
  await page.getByRole("heading", { name: heading, exact: true }).waitFor();
  return page;
}

interface ShellCall {
  command: string;
  args: Record<string, unknown>;
}

async function shellCalls(page: Page, command: string): Promise<ShellCall[]> {
  const calls = (await page.evaluate(() => (window as unknown as { __fakeShell: { calls(): unknown } }).__fakeShell.calls())) as ShellCall[];
  return calls.filter((call) => call.command === command);
}

describe("parties and reports", () => {
  it("shows a party's ledger in rupees from paise, and deletes a party confirmed by its name in any case", async () => {
    const page = await open("/wholesale/parties/", "Parties");
    await page.getByRole("button", { name: "Mehta Motors" }).click();
    await page.getByText("Opening balance: ₹5,000").waitFor();
    const ledger = page.getByRole("table", { name: "Account ledger — Mehta Motors" });
    const rows = await ledger.locator("tbody tr").evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent)));
    expect(rows).toEqual([
      ["", "Opening balance", "", "", "₹5,000"],
      ["2 Nov 2026", "Sale · Invoice WS-101", "₹1,234.5", "—", "₹6,234.5"],
      ["9 Nov 2026", "Receipt by NEFT · Receipt RC-7", "—", "₹3,000", "₹3,234.5"],
      ["15 Nov 2026", "—", "₹0.99", "—", "₹3,235.49"],
    ]);
    await page.getByText("Spark Plug — 80/100 pcs loaded").waitFor();
    // Every day on the page reads one way, on the organisation's calendar: the ledger's, the slip's and the dispatch's.
    await page.getByText("2 Nov 2026, 02:00 PM · CTN CTN-0007 · MH12AB1234").waitFor();
    expect(await page.getByText(/\d{4}-\d{2}-\d{2}/).count()).toBe(0);

    await page.getByRole("button", { name: "All parties" }).click();
    const sharma = page.getByRole("row", { name: /Sharma Spares/ });
    await sharma.getByRole("button", { name: "Delete" }).click();
    const confirm = page.getByRole("button", { name: "Delete party" });
    await page.getByLabel("Type party name to confirm").fill("sharma  spare");
    expect(await confirm.isDisabled()).toBe(true);
    await page.getByLabel("Type party name to confirm").fill("  SHARMA   spares ");
    await confirm.click();
    await page.getByText("Party permanently deleted").first().waitFor();
    await expect.poll(() => page.getByRole("button", { name: "Sharma Spares" }).count()).toBe(0);
  });

  it("loads the reports and narrows floor productivity by dates", async () => {
    const page = await open("/wholesale/reports/", "Wholesale reports");
    await page.getByText("Totals: 20 bundles · 200 pcs · 3 packaging loaded").waitFor();
    await page.getByText("Printed labels are not stock. Today: 7 printed, 6 received, 3 still pending scan.").waitFor();
    await page.getByLabel("From").fill("2026-11-10");
    await page.getByText("Totals: 8 bundles · 80 pcs · 1 packaging loaded").waitFor();
  });
});

describe("wholesale settings", () => {
  it("says which record failed when the operations save is refused, and a second press sends only that one", async () => {
    const page = await open("/wholesale/settings/", "Wholesale invoice");
    await page.getByLabel("Half A4").check();
    await page.getByLabel("When packaging is loaded").check();
    await postToStub(origin, "/__test/faults", { method: "PATCH", path: OPERATIONS, status: 503, code: "UNAVAILABLE", message: "Stock settings are busy", times: 1 });
    await clearRequests();
    await page.getByRole("button", { name: "Save wholesale settings" }).click();
    await page.getByText("Invoice settings saved. Stock and barcode settings not saved: Stock settings are busy").first().waitFor();
    expect(writes(await requests()).map((request) => request.path).sort()).toEqual(["/api/v1/wholesale/settings/invoice", OPERATIONS]);

    await clearRequests();
    await page.getByRole("button", { name: "Save wholesale settings" }).click();
    await page.getByText("Saved", { exact: true }).first().waitFor();
    const second = writes(await requests());
    expect(second.map((request) => request.path)).toEqual([OPERATIONS]);
    expect(second[0]?.body).toEqual({ barcodeIdentity: "part_pack", stockIssueTrigger: "on_load" });
    const stored = await callAs(OWNER_EMAIL, "GET", "/api/v1/wholesale/settings/invoice");
    expect(stored.body.data).toMatchObject({ invoice: { paperSize: "A4_HALF" } });
  });
});

describe("warehouse settings", () => {
  it("sends only the switched flag, and keeps the return PIN off the page once saved", async () => {
    const page = await open("/warehouse/settings/", "Warehouse settings");
    const packedBy = page.getByRole("switch", { name: "Packed by on bundle printing" });
    await expect.poll(() => packedBy.isEnabled()).toBe(true);
    await clearRequests();
    await packedBy.click();
    await expect.poll(() => packedBy.getAttribute("aria-checked")).toBe("true");
    const sent = writes(await requests());
    expect(sent.map((request) => [request.path, request.body])).toEqual([["/api/v1/wholesale/settings/packaging", { bundlePackedByEnabled: true }]]);
    await page.getByRole("link", { name: "Open packer list" }).waitFor();

    await page.getByLabel("New return PIN (4–6 digits)").fill("90a81");
    await page.getByRole("button", { name: "Save PIN" }).click();
    await page.getByText("Org return PIN is set.").waitFor();
    expect(await page.inputValue("#return-pin")).toBe("");
    const kept = await page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }, document.body.innerHTML]));
    // The PIN as a number of its own: a timestamp kept there may hold its digits inside a longer number.
    expect(kept).not.toMatch(/(^|\D)9081(\D|$)/);
  });
});

describe("the packaging label designer", () => {
  it("copies a built-in on the first move of the barcode, saves it, and the stub holds the design", async () => {
    const page = await open("/warehouse/settings/label-templates/", "Packaging label designs");
    const barcode = page.locator('[data-box-id="barcode"]');
    await barcode.waitFor();
    await barcode.scrollIntoViewIfNeeded();
    const box = (await barcode.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 - 20, box.y + box.height / 2 + 15, { steps: 5 });
    await page.mouse.up();
    await page.getByText("Your copy is ready — click Save this layout (or Save for my business).").waitFor();
    await clearRequests();
    await page.getByRole("button", { name: "Save this layout" }).click();
    await page.getByText("Saved — warehouse team will see this on Packaging when they print.").waitFor();

    const saved = writes(await requests()).find((request) => request.path === LABEL_TEMPLATES)?.body as {
      slots: { bundleFullTemplateId: string };
      items: { id: string; builtin: boolean; elements: { id: string; x: number; y: number }[] }[];
    };
    expect(saved.items).toHaveLength(1);
    const design = saved.items[0]!;
    expect(design.id).toMatch(/^packaging-label-\d+$/);
    expect(saved.slots.bundleFullTemplateId).toBe(design.id);
    const moved = design.elements.find((element) => element.id === "barcode")!;
    expect(moved.x).toBeLessThan(51);
    expect(moved.y).toBeGreaterThan(1);
    expect(moved.x * 2).toBe(Math.round(moved.x * 2));
    const stored = await callAs(OWNER_EMAIL, "GET", LABEL_TEMPLATES);
    expect(stored.body.data).toMatchObject({ labelTemplates: { slots: { bundleFullTemplateId: design.id }, items: [{ id: design.id }] } });
  });

  it("shows a cashier the designs read-only, and the stub refuses the cashier's save", async () => {
    await postToStub(origin, "/__test/seed", {
      staff: [
        {
          id: CASHIER_STAFF_ID,
          name: "Ravi Kumar",
          role: "Cashier",
          phone: "9812345671",
          status: "ACTIVE",
          branchId: MAIN_BRANCH_ID,
          access: { canBill: true, canUseWarehouse: true, warehouseRole: "PRINT_ONLY" },
        },
      ],
    });
    const page = await openAs(CASHIER_EMAIL, "/warehouse/settings/label-templates/", "Packaging label designs");
    await page.getByText("You can print with these designs on Packaging. Ask the owner to change layouts here.").waitFor();
    expect(await page.getByRole("button", { name: "Save this layout" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Customize copy" }).first().isDisabled()).toBe(true);
    const refused = await callAs(CASHIER_EMAIL, "PATCH", LABEL_TEMPLATES, { items: [] });
    expect(refused.status).toBe(403);
  });

  it.each([
    ["TSPL", /^SIZE 100 mm, 25 mm/, /^PRINT /gm, /^(?:TEXT|BARCODE) (\d+),/, '"^XZ^XA~JR\\["]x"'],
    ["ZPL", /^\^XA/, /\^XZ/g, /^\^FO(\d+),/, "^FD_5EXZ_5EXA_7EJR\"x^FS"],
  ] as const)(
    "test-prints a 50 × 25 design in %s as one left sticker on the two-up roll, its wording as text",
    async (language, start, oneLabel, fieldStart, wording) => {
      // The device's label language is chosen on the warehouse settings page.
      const page = await open("/warehouse/settings/", "Warehouse settings");
      await page.getByLabel("Printer language").selectOption(language);
      await page.goto(`${origin}/warehouse/settings/label-templates/`);
      await page.getByRole("heading", { name: "Packaging label designs", exact: true }).waitFor();
      await page.getByLabel("Width (mm)").first().fill("50");
      await page.getByLabel("Height (mm)").first().fill("25");
      await page.getByRole("button", { name: "Create blank label at this size" }).click();
      await page.getByText("Blank 50×25 mm label — add fields and Save.").waitFor();
      await page.getByRole("button", { name: /^Your text/ }).click();
      await page.getByLabel("Wording").fill('^XZ^XA~JR"x');
      await page.getByRole("button", { name: "Test print" }).click();
      await page.getByText("Test label sent to print. Compare it with the preview above.").waitFor();

      const jobs = await shellCalls(page, "print_raw_spooler");
      expect(jobs).toHaveLength(1);
      const bytes = Buffer.from(String(jobs[0]?.args.dataBase64 ?? ""), "base64").toString("latin1");
      expect(bytes).toMatch(start);
      expect(bytes.match(oneLabel)).toHaveLength(1);
      const fields = bytes.split(/\r?\n/).filter((line) => fieldStart.test(line));
      expect(fields.length).toBeGreaterThanOrEqual(2);
      // Left sticker only: every field starts in the first 50 mm (400 dots at 203 dpi).
      for (const line of fields) expect(Number(fieldStart.exec(line)![1])).toBeLessThan(400);
      expect(bytes).toContain(wording);
    },
  );
});
