// "Trace & lookup" against the stub: a serial printed on Bundles & labels and
// packed into a slip on the board shows in that slip with its timeline, and the
// full dump and a slip's download arrive under their fixed file names.
import { readFile } from "node:fs/promises";

import { describe, expect, inject, it } from "vitest";

import { signedInShellPage, useBrowser } from "./browser";
import { expectBundleInSlip } from "./trace-checks";
import { BRAKE, OWNER, ownerApi, PASSWORD } from "./warehouse-stub";

const origin = inject("stubOrigin");

const chrome = useBrowser(origin);

const api = ownerApi(origin);

/** One serial printed for brake pads, received, and packed into a new slip through the board's pack calls. */
async function packedSerial(): Promise<{ code: string; orderId: string; orderNumber: string }> {
  const printed = await api<{ codes: string[] }>("POST", "/api/v1/wholesale/bundles/generate", {
    inventoryItemId: BRAKE.id,
    genericCode: "BPS-100-5",
    qtyPerBundle: 5,
    count: 1,
  });
  const code = printed.codes[0] as string;
  await api("POST", "/api/v1/wholesale/warehouse/receive", { barcode: code });
  const { order } = await api<{ order: { id: string; orderNumber: string } }>("POST", "/api/v1/wholesale/orders", {
    partyName: "Verma Traders",
    lines: [{ inventoryItemId: BRAKE.id, productName: BRAKE.name, requiredQtyPcs: 5 }],
  });
  const pack = (action: Record<string, unknown>) => api<{ carton: { id: string } }>("POST", "/api/v1/wholesale/warehouse/pack", { eventId: crypto.randomUUID(), staffId: null, ...action });
  const session = await pack({ action: "ensure_pack_session", wholesaleOrderId: order.id, forceNew: true, inventoryItemId: null });
  await pack({ action: "add_bundle", bundleCode: code, cartonId: session.carton.id });
  return { code, orderId: order.id, orderNumber: order.orderNumber };
}

describe("Trace & lookup", () => {
  it("shows a packed serial in its slip, and downloads the full dump and the slip under fixed names", async () => {
    const { code, orderId, orderNumber } = await packedSerial();
    const page = await signedInShellPage(chrome, origin, OWNER, PASSWORD);
    await expectBundleInSlip(page, code, orderNumber);

    const dump = page.getByTestId("trace-dump");
    const [csv] = await Promise.all([page.waitForEvent("download"), dump.getByRole("button", { name: "CSV" }).click()]);
    expect(csv.suggestedFilename()).toBe("warehouse-bundles-az.csv");
    const line = (await readFile(await csv.path(), "utf8")).split("\r\n").find((row) => row.startsWith(`${code},`));
    expect(line).toContain(`,${orderNumber},Verma Traders,IN_CARTON,`);

    const perOrder = page.getByTestId("trace-order-download");
    await perOrder.getByLabel("Per party order").selectOption(orderId);
    const [pdf] = await Promise.all([page.waitForEvent("download"), perOrder.getByRole("button", { name: "PDF" }).click()]);
    expect(pdf.suggestedFilename()).toBe("order-trace.pdf");
    const bytes = await readFile(await pdf.path());
    expect(bytes.subarray(0, 5).toString("latin1")).toBe("%PDF-");
    expect(bytes.toString("latin1")).toContain(code);
    await page.getByText("Download started").first().waitFor();
  });
});
