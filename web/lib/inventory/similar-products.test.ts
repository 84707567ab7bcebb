import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  parseSimilarProducts,
  similarDetailText,
  similarInlineText,
  SimilarNameCache,
  SimilarNameWatcher,
  type SimilarProduct,
} from "./similar-products";

function match(name: string, overrides: Partial<SimilarProduct> = {}): SimilarProduct {
  return { productId: name, name, supplierName: null, variantCount: 1, totalQuantity: 0, sellPaise: null, createdAt: null, variantSummary: [], ...overrides };
}

describe("similar-name texts", () => {
  it("names the first two matches", () => {
    const matches = [match("Visor", { supplierName: "Kalra", variantCount: 3 }), match("Visor Pro"), match("Visor X")];
    expect(similarInlineText(matches)).toBe("Visor (Kalra) — 3 variant(s) · Visor Pro — 1 variant(s)");
  });

  it("details a match with stock, supplier and the date added in India", () => {
    const detail = similarDetailText(match("Visor", { variantCount: 2, totalQuantity: 40, supplierName: "Kalra", createdAt: "2025-01-05T20:00:00.000Z" }));
    expect(detail).toBe("2 variant(s) · 40 in stock · Kalra · added 6/1/2025");
  });

  it("reads the server's list loosely", () => {
    expect(parseSimilarProducts([{ productId: "p1", name: "A", variantCount: "2", sellPaise: 500, variantSummary: ["S", 4] }, { name: "no id" }, null])).toEqual([
      match("A", { productId: "p1", variantCount: 2, sellPaise: "500", variantSummary: ["S"] }),
    ]);
    expect(parseSimilarProducts({})).toEqual([]);
  });
});

describe("asking about a name", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("asks 400 ms after the last keystroke, from 2 characters, and keeps answers for 30 s per name", async () => {
    const fetcher = vi.fn(async (name: string) => [match(`${name} existing`)]);
    const cache = new SimilarNameCache(fetcher, () => Date.now());
    const seen: Array<[string, number]> = [];
    const watcher = new SimilarNameWatcher(cache, (name, matches) => seen.push([name, matches.length]));

    watcher.update("V", true);
    watcher.update("Vi", true);
    await vi.advanceTimersByTimeAsync(399);
    expect(fetcher).not.toHaveBeenCalled();
    watcher.update("Vis", true);
    await vi.advanceTimersByTimeAsync(400);
    expect(fetcher.mock.calls).toEqual([["Vis"]]);
    expect(seen.at(-1)).toEqual(["Vis", 1]);

    watcher.update("vis ", true);
    await vi.advanceTimersByTimeAsync(400);
    expect(fetcher).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(30_000);
    watcher.update("Vis", true);
    await vi.advanceTimersByTimeAsync(400);
    expect(fetcher).toHaveBeenCalledTimes(2);
    watcher.dispose();
  });

  it("drops a late answer for a name no longer in the field", async () => {
    let release: (value: SimilarProduct[]) => void = () => undefined;
    const fetcher = vi.fn((name: string) => (name === "Old" ? new Promise<SimilarProduct[]>((resolve) => (release = resolve)) : Promise.resolve([])));
    const seen: string[] = [];
    const watcher = new SimilarNameWatcher(new SimilarNameCache(fetcher), (name, matches) => matches.length > 0 && seen.push(name));
    watcher.update("Old", true);
    await vi.advanceTimersByTimeAsync(400);
    watcher.update("New", true);
    release([match("Old one")]);
    await vi.advanceTimersByTimeAsync(400);
    expect(seen).toEqual([]);
  });

  it("clears the warning when the dialog closes", async () => {
    const seen: number[] = [];
    const watcher = new SimilarNameWatcher(new SimilarNameCache(async () => [match("x")]), (_name, matches) => seen.push(matches.length));
    watcher.update("Visor", true);
    watcher.update("Visor", false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(seen).toEqual([0]);
  });
});
