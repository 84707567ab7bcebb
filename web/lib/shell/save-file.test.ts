// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import { OBJECT_URL_LIFETIME_MS, saveOrShareFile, SAVE_FILE_TEXTS } from "./save-file";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("saveOrShareFile", () => {
  it("refuses an empty file", async () => {
    await expect(saveOrShareFile(new Blob([]), "empty.csv")).rejects.toThrow(SAVE_FILE_TEXTS.emptyFile);
  });

  it("downloads through a temporary link and frees the address after 30 s", async () => {
    vi.useFakeTimers();
    const created = vi.fn(() => "blob:report");
    const revoked = vi.fn();
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const clicked: Array<{ href: string; download: string }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download });
    });

    await expect(saveOrShareFile(new Blob(["a,b\n"], { type: "text/csv" }), "report.csv")).resolves.toBe("downloaded");
    expect(clicked).toEqual([{ href: "blob:report", download: "report.csv" }]);
    expect(document.querySelector("a")).toBeNull();
    vi.advanceTimersByTime(OBJECT_URL_LIFETIME_MS - 1);
    expect(revoked).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoked).toHaveBeenCalledWith("blob:report");
  });
});
