// Checks on the "Trace & lookup" page that other browser tests share.
import type { Page } from "playwright-core";

const LOOKUP_FIELD = "Scan barcode…";

/**
 * Opens the trace page of the signed-in page and checks that the bundle
 * `code` stands in the slip `slipNo`: the lookup names the slip and a timeline
 * line for its packing, and the bundle browser, searched for the code, shows
 * its row in that slip.
 */
export async function expectBundleInSlip(page: Page, code: string, slipNo: string): Promise<void> {
  const origin = new URL(page.url()).origin;
  await page.goto(`${origin}/warehouse/trace/`);
  const field = page.getByPlaceholder(LOOKUP_FIELD);
  // Typed at once, the code reads as a scanner burst and may submit itself;
  // Enter on the cleared field then asks nothing more.
  await field.fill(code);
  await field.press("Enter");
  const result = page.getByTestId("lookup-result");
  await result.getByText(`Kind: BUNDLE · Code: ${code}`).waitFor();
  await result.getByTestId("lookup-slip").filter({ hasText: slipNo }).waitFor();
  await result.getByTestId("lookup-timeline").getByText(new RegExp(`Packed into \\S+ for ${slipNo}`)).waitFor();

  await page.getByLabel("Search", { exact: true }).fill(code);
  const row = page.locator(`[data-testid=trace-rows] tr[data-bundle="${code}"]`);
  await row.filter({ hasText: slipNo }).waitFor();
}
