// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";

import {
  WAREHOUSE_LANGUAGE_EVENT,
  WAREHOUSE_LANGUAGE_KEY,
  getWarehouseLanguage,
  readWarehouseLanguage,
  toggleWarehouseLanguage,
} from "./warehouse-language";

describe("warehouse language", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["en", "en"],
    ["EN", "hinglish"],
    ["hinglish", "hinglish"],
    ["", "hinglish"],
    [null, "hinglish"],
  ] as const)("stored %j reads as %s", (stored, language) => {
    expect(readWarehouseLanguage(stored)).toBe(language);
  });

  it("toggles, stores the choice and tells the page", () => {
    const heard: unknown[] = [];
    window.addEventListener(WAREHOUSE_LANGUAGE_EVENT, (event) => heard.push((event as CustomEvent).detail));
    expect(getWarehouseLanguage()).toBe("hinglish");
    expect(toggleWarehouseLanguage()).toBe("en");
    expect(localStorage.getItem(WAREHOUSE_LANGUAGE_KEY)).toBe("en");
    expect(toggleWarehouseLanguage()).toBe("hinglish");
    expect(heard).toEqual(["en", "hinglish"]);
  });
});
