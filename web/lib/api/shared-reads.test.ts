// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

import {
  clearSharedReads,
  SHARED_READ_FRESH_MS,
  SHARED_READ_MAX_AGE_MS,
  SHARED_READ_STORAGE_PREFIX,
  sharedRead,
} from "./shared-reads";

/** A server answer counter, and a clock the test moves. */
function world() {
  const state = { now: 1_000_000, asked: 0, answer: "v1", fail: false };
  const load = async () => {
    state.asked += 1;
    if (state.fail) throw new Error("Request failed");
    return state.answer;
  };
  return { state, load, options: { now: () => state.now } };
}

/** What a new page load sees: session storage stays, the page's own memory goes. */
async function nextPage(): Promise<typeof import("./shared-reads")> {
  vi.resetModules();
  return import("./shared-reads");
}

beforeEach(() => {
  sessionStorage.clear();
  clearSharedReads();
});

describe("shared reads", () => {
  it("asks once per page for any number of callers, and again after a failure", async () => {
    const { state, load, options } = world();
    const answers = await Promise.all([sharedRead("me", load, options), sharedRead("me", load, options)]);
    expect(answers).toEqual(["v1", "v1"]);
    expect(await sharedRead("me", load, options)).toBe("v1");
    expect(state.asked).toBe(1);

    state.fail = true;
    await expect(sharedRead("list", load, options)).rejects.toThrow("Request failed");
    state.fail = false;
    expect(await sharedRead("list", load, options)).toBe("v1");
    expect(state.asked).toBe(3);
  });

  it("reuses the kept answer on later pages while fresh, then shows it and refreshes in the background, then asks", async () => {
    const { state, load, options } = world();
    await sharedRead("me", load, options);

    state.answer = "v2";
    state.now += SHARED_READ_FRESH_MS - 1;
    expect(await (await nextPage()).sharedRead("me", load, options)).toBe("v1");
    expect(state.asked).toBe(1);

    state.now += 2;
    const stalePage = await nextPage();
    const refreshed: string[] = [];
    expect(await stalePage.sharedRead("me", load, { ...options, onRefresh: (value) => void refreshed.push(value) })).toBe("v1");
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(refreshed).toEqual(["v2"]);
    expect(await stalePage.sharedRead("me", load, options)).toBe("v2");
    expect(state.asked).toBe(2);

    state.answer = "v3";
    state.now += SHARED_READ_MAX_AGE_MS;
    expect(await (await nextPage()).sharedRead("me", load, options)).toBe("v3");
    expect(state.asked).toBe(3);
  });

  it("drops every kept answer on clearing (sign-out, sign-in, organisation switch), and asks when told to", async () => {
    const { state, load, options } = world();
    await sharedRead("me", load, options);
    await sharedRead("/api/v1/shop/branches?config=1#org-a", load, options);
    sessionStorage.setItem("other", "kept");

    clearSharedReads();
    expect(Object.keys(sessionStorage).filter((key) => key.startsWith(SHARED_READ_STORAGE_PREFIX))).toEqual([]);
    expect(sessionStorage.getItem("other")).toBe("kept");
    state.answer = "v2";
    expect(await (await nextPage()).sharedRead("me", load, options)).toBe("v2");
    expect(state.asked).toBe(3);

    expect(await sharedRead("me", load, { ...options, network: true })).toBe("v2");
    expect(state.asked).toBe(4);
  });

  it("does not keep an answer that arrives after a clearing", async () => {
    const { state, options } = world();
    let finish: (value: string) => void = () => undefined;
    const slow = () => {
      state.asked += 1;
      return new Promise<string>((resolve) => (finish = resolve));
    };
    const pending = sharedRead("me", slow, options);
    clearSharedReads();
    finish("old user");
    await pending;
    expect(Object.keys(sessionStorage).filter((key) => key.startsWith(SHARED_READ_STORAGE_PREFIX))).toEqual([]);
  });

  it("checks what the network brings once: a later page takes the checked answer as it is, and checks any other", async () => {
    const { state, load, options } = world();
    const parsed: unknown[] = [];
    const check = {
      id: "word",
      parse: (raw: unknown) => {
        parsed.push(raw);
        if (typeof raw !== "string") throw new Error("Unreadable answer");
        return raw.toUpperCase();
      },
    };
    expect(await sharedRead("me", load, { ...options, check })).toBe("V1");
    expect(await sharedRead("me", load, { ...options, check })).toBe("V1");
    expect(parsed).toEqual(["v1"]);

    // The next page: the kept answer passed this check, so it is not parsed again; a caller without the check reads it too.
    const next = await nextPage();
    expect(await next.sharedRead("me", load, { ...options, check })).toBe("V1");
    expect(await next.sharedRead("me", load, options)).toBe("V1");
    expect(parsed).toEqual(["v1"]);
    expect(state.asked).toBe(1);

    // Kept by a caller without the check, or marked by another check: parsed, and refused when it does not fit.
    sessionStorage.setItem(SHARED_READ_STORAGE_PREFIX + "list", JSON.stringify({ savedAt: state.now, value: "raw" }));
    sessionStorage.setItem(SHARED_READ_STORAGE_PREFIX + "other", JSON.stringify({ savedAt: state.now, value: 7, checked: "number@source" }));
    const third = await nextPage();
    expect(await third.sharedRead("list", load, { ...options, check })).toBe("RAW");
    await expect(third.sharedRead("other", load, { ...options, check })).rejects.toThrow("Unreadable answer");
    expect(parsed).toEqual(["v1", "raw", 7]);

    // A network answer that fails its check is neither kept nor shared: the retry asks again.
    state.answer = 42 as unknown as string;
    await expect(third.sharedRead("fresh", load, { ...options, check })).rejects.toThrow("Unreadable answer");
    expect(sessionStorage.getItem(SHARED_READ_STORAGE_PREFIX + "fresh")).toBeNull();
    state.answer = "v2";
    expect(await third.sharedRead("fresh", load, { ...options, check })).toBe("V2");
    expect(state.asked).toBe(3);
  });
});
