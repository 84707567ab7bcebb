// The desktop shell's local store for browser tests. A fresh shell context
// has an empty one until its first catalogue pull, which the app schedules for
// a quiet moment; a test that works offline fills it at once through the
// Storage page's "Repair full catalog from cloud", as a person would, and waits
// until the shell holds the saved copy, as a PC prepared for offline work does.
import type { Page } from "playwright-core";

const REPAIR_CATALOG = "Repair full catalog from cloud";
const CATALOG_PULL_TIMEOUT_MS = 30_000;

interface LoggedRequest {
  seq: number;
  method: string;
  path: string;
  query: string;
  body: unknown;
}

/** The stub's log of the API requests it answered, oldest first. */
export async function stubRequests(origin: string): Promise<LoggedRequest[]> {
  const answer = (await (await fetch(`${origin}/__test/requests`)).json()) as { data: { requests: LoggedRequest[] } };
  return answer.data.requests;
}

/**
 * The endpoints under `under` (method and path, the query aside) read more than once among the requests logged after
 * `from`, with their counts. The page's own area is named: the frame's reads of a page still settling when the count
 * starts would otherwise count twice.
 */
export async function repeatedReads(origin: string, from: number, under: string): Promise<Record<string, number>> {
  const counts = new Map<string, number>();
  for (const request of (await stubRequests(origin)).slice(from)) {
    if (request.method !== "GET" || !request.path.startsWith(under)) continue;
    const key = `${request.method} ${request.path}`;
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return Object.fromEntries([...counts].filter(([, count]) => count > 1));
}

function shellSaves(page: Page): Promise<number> {
  return page.evaluate(
    () =>
      (window as unknown as { __fakeShell: { calls(): Array<{ command: string }> } }).__fakeShell.calls().filter((call) => call.command === "append_shop_changes").length,
  );
}

/** Pulls the whole catalogue into the signed-in page's local store and waits until the shell has saved it. */
export async function pullCatalogIntoLocalStore(page: Page, origin: string): Promise<void> {
  const before = Math.max(0, ...(await stubRequests(origin)).map((request) => request.seq));
  await page.goto(`${origin}/settings/storage/`);
  const repair = page.getByRole("button", { name: REPAIR_CATALOG });
  await repair.waitFor();
  // The button is enabled once the session is verified.
  await page.waitForFunction((name) => [...document.querySelectorAll("button")].some((button) => button.textContent === name && !button.disabled), REPAIR_CATALOG);
  const savesBefore = await shellSaves(page);
  await repair.click();
  const until = Date.now() + CATALOG_PULL_TIMEOUT_MS;
  for (;;) {
    const pulled = (await stubRequests(origin)).some(
      (request) => request.seq > before && request.path === "/api/v1/sync/pull" && request.query.includes("fullCatalog=1"),
    );
    if (pulled) break;
    if (Date.now() > until) throw new Error("the catalogue pull never reached the stub");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  // The button stays disabled until the pull is stored.
  await page.waitForFunction(
    (name) => [...document.querySelectorAll("button")].some((button) => button.textContent === name && !button.disabled),
    REPAIR_CATALOG,
    { timeout: CATALOG_PULL_TIMEOUT_MS },
  );
  // The store is saved to the shell a moment after its last write.
  while ((await shellSaves(page)) === savesBefore) {
    if (Date.now() > until) throw new Error("the pulled catalogue was never saved to the shell");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
