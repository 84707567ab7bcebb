// @vitest-environment jsdom
// The inventory list: sorted, filtered by every word, out-of-stock items
// shown but not chosen, Enter with one choosable item picks it, and arrow
// keys skip what cannot be chosen.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { InventorySearchList } from "./inventory-search-list";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const onSelect = vi.fn();

const options = [
  { id: "m", productName: "Shirt", size: "M", sellPaise: "50000", quantity: 0 },
  { id: "l", productName: "Shirt", size: "L", sellPaise: "45000", quantity: 4 },
  { id: "c", productName: "Cap", sellPaise: "19900", quantity: 9999 },
];

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  onSelect.mockReset();
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const input = () => container.querySelector("input") as HTMLInputElement;
const rows = () => [...container.querySelectorAll('[role="option"]')].map((row) => row.textContent);

function typeInto(value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  act(() => {
    setter?.call(input(), value);
    input().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function press(key: string) {
  act(() => {
    input().dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

describe("InventorySearchList", () => {
  it("sorts by price, marks out-of-stock items and picks the one choosable match on Enter", () => {
    act(() => root.render(<InventorySearchList options={options} onSelect={onSelect} />));
    expect(input().placeholder).toBe("Search product, size, barcode or price…");
    expect(rows()).toEqual(["Cap — ₹199 · ∞", "Shirt · Size L — ₹450 · 4 pcs", "Shirt · Size M — ₹500 · 0 pcsOut of stock"]);
    typeInto("shirt");
    press("Enter");
    expect(onSelect.mock.calls.map(([item]) => item.id)).toEqual(["l"]);
    typeInto("hat");
    expect(container.textContent).toContain("No matching product");
  });

  it("moves with the arrow keys past items that cannot be chosen", () => {
    act(() => root.render(<InventorySearchList options={options} onSelect={onSelect} />));
    press("ArrowUp");
    press("ArrowUp");
    press("Enter");
    expect(onSelect.mock.calls.map(([item]) => item.id)).toEqual(["c"]);
  });
});
