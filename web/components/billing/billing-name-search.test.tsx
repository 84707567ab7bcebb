// @vitest-environment jsdom
// The bill editor's search by name in a catalogue too large to hold in the
// page (search mode: nothing local to match): the words the scan field sent
// are asked at once and their first page is listed before any further page
// is asked; words typed in the search wait for a pause; a search that moved
// on asks no more pages of the old one.
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { NAME_SEARCH_PAUSE_MS } from "@/lib/billing/product-groups";
import { TestRoot, typeInto } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch: (path: string) => apiFetch(path),
}));

const { BillingNameSearch } = await import("./billing-name-search");
const { act } = await import("react");

const PAGE = 100;

/** A page of the picker's products for `q` after `cursor`: three pages of 100 for any word. */
function pickerPage(path: string) {
  const url = new URL(path, "http://x");
  const start = Number(url.searchParams.get("cursor") ?? "0");
  const q = url.searchParams.get("q") ?? "";
  const items = Array.from({ length: PAGE }, (_, index) => ({ id: `${q}-${start + index}`, name: `${q} ${start + index}`, brand: null, variantCount: 1, hasVariants: false }));
  const hasMore = start + PAGE < 3 * PAGE;
  return { items, hasMore, nextCursor: hasMore ? String(start + PAGE) : null };
}

/** Each picker call waits until the test lets it answer. */
const held: Array<() => void> = [];
const pickerCalls = () => apiFetch.mock.calls.map(([path]) => path).filter((path) => path.startsWith("/api/v1/shop/picker/products?"));
const optionTexts = (root: TestRoot) => [...root.container.querySelectorAll('[role="option"]')].map((row) => row.textContent);

async function answerNext(): Promise<void> {
  await act(async () => {
    held.shift()?.();
    await Promise.resolve();
  });
}

let root: TestRoot;
let commits = 0;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  held.length = 0;
  commits = 0;
  apiFetch.mockReset();
  apiFetch.mockImplementation(
    (path) =>
      new Promise((resolve) => {
        held.push(() => resolve(pickerPage(path)));
      }),
  );
  root = new TestRoot();
});
afterEach(async () => {
  await root.unmount();
  vi.useRealTimers();
});

async function open(initialQuery: string): Promise<void> {
  await root.renderBare(
    <Profiler id="search" onRender={() => (commits += 1)}>
      <BillingNameSearch initialQuery={initialQuery} inventory={[]} onAdd={() => undefined} onMessage={() => undefined} onClose={() => undefined} />
    </Profiler>,
  );
}

describe("the name search in search mode", () => {
  it("asks for the words it opened with at once, and lists the first page in one render before asking the next", async () => {
    await open("bulb");
    // No pause waited for: the one call is out before any timer runs.
    expect(pickerCalls()).toEqual(["/api/v1/shop/picker/products?q=bulb&limit=100"]);
    const beforeAnswer = commits;
    await answerNext();
    expect(optionTexts(root)).toHaveLength(PAGE);
    expect(optionTexts(root)[0]).toBe("bulb 0");
    expect(commits - beforeAnswer).toBe(1);
    // The next page is asked only now, and adds to the list.
    expect(pickerCalls()).toHaveLength(2);
    await answerNext();
    expect(optionTexts(root)).toHaveLength(2 * PAGE);
    await answerNext();
    expect(optionTexts(root)).toHaveLength(3 * PAGE);
    expect(pickerCalls()).toHaveLength(3);
  });

  it("asks for words typed in the search once typing pauses, and no more pages of the search it left", async () => {
    await open("bulb");
    await answerNext();
    const input = root.container.querySelector("input") as HTMLInputElement;
    await typeInto(input, "bulbs");
    await typeInto(input, "bulbs r");
    await typeInto(input, "bulbs re");
    // The old search's next page, answered after the words changed, neither shows nor asks for a third.
    await answerNext();
    expect(optionTexts(root)).toHaveLength(PAGE);
    expect(pickerCalls()).toHaveLength(2);
    await act(async () => vi.advanceTimersByTime(NAME_SEARCH_PAUSE_MS - 1));
    expect(pickerCalls()).toHaveLength(2);
    await act(async () => vi.advanceTimersByTime(1));
    expect(pickerCalls().slice(2)).toEqual(["/api/v1/shop/picker/products?q=bulbs+re&limit=100"]);
    await answerNext();
    expect(optionTexts(root)[0]).toBe("bulbs re 0");
  });

  it("says that nothing matched once the server has answered with none, and not while it is still asked", async () => {
    apiFetch.mockImplementation(
      () =>
        new Promise((resolve) => {
          held.push(() => resolve({ items: [], hasMore: false, nextCursor: null }));
        }),
    );
    await open("zzqx");
    const empty = () => root.container.querySelector('[data-testid="billing-name-search-empty"]')?.textContent ?? null;
    expect(empty()).toBeNull();
    await answerNext();
    expect(optionTexts(root)).toEqual([]);
    expect(empty()).toBe("No products found for “zzqx”");
  });
});
