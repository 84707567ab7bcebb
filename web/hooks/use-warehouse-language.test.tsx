// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { WAREHOUSE_LANGUAGE_KEY } from "@/lib/vocabulary/warehouse-language";
import { TestRoot } from "@/tests/support/test-root";

import { useWarehouseLanguage } from "./use-warehouse-language";

function Probe() {
  const { t } = useWarehouseLanguage();
  return <p>{t("receiveAddedPcs", { count: 12 })}</p>;
}

let root: TestRoot;

beforeEach(() => {
  localStorage.clear();
  root = new TestRoot();
});
afterEach(async () => {
  await root.reload();
});

describe("useWarehouseLanguage", () => {
  it("speaks the stored language once mounted and follows a change made in another tab", async () => {
    localStorage.setItem(WAREHOUSE_LANGUAGE_KEY, "en");
    await root.renderBare(<Probe />);
    expect(root.container.textContent).toBe("Added 12 pcs to godown");

    await act(async () => {
      localStorage.setItem(WAREHOUSE_LANGUAGE_KEY, "hinglish");
      window.dispatchEvent(new StorageEvent("storage", { key: WAREHOUSE_LANGUAGE_KEY }));
    });
    expect(root.container.textContent).toBe("Godown mein 12 pcs add");
  });
});
