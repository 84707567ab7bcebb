// @vitest-environment jsdom
// The GST A4 columns dialog on a settings form: core columns cannot be
// switched or moved past, adding a listed but switched-off source switches it
// back on, and Cancel leaves the form's columns as they were.
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { wholesaleInvoiceColumnsForEditor, type WholesaleInvoiceColumn } from "@/lib/settings/shop-settings";

import { WholesaleColumnsEditor } from "./wholesale-columns-editor";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
const applied = vi.fn<(columns: WholesaleInvoiceColumn[]) => void>();

/** A settings form holding the columns, as the invoice settings page does. */
function Form() {
  const [columns, setColumns] = useState(() => wholesaleInvoiceColumnsForEditor({}));
  return (
    <WholesaleColumnsEditor
      columns={columns}
      onApply={(next) => {
        applied(next);
        setColumns(next);
      }}
    />
  );
}

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() => root.render(<Form />));
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  document.body.innerHTML = "";
  applied.mockReset();
});

function press(label: string): void {
  const found = [...document.querySelectorAll("button")].find(
    (element) => element.textContent === label || element.getAttribute("aria-label") === label,
  );
  if (!found) throw new Error(`no button "${label}"`);
  act(() => found.click());
}

function row(id: string): HTMLElement {
  const found = document.querySelector<HTMLElement>(`[role="dialog"] [data-column="${id}"]`);
  if (!found) throw new Error(`no row ${id}`);
  return found;
}

function rowButton(id: string, label: string): HTMLButtonElement | null {
  return row(id).querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`);
}

function switchOf(id: string): HTMLButtonElement | null {
  return row(id).querySelector<HTMLButtonElement>('[role="switch"]');
}

const rowIds = () => [...document.querySelectorAll('[role="dialog"] [data-column]')].map((element) => element.getAttribute("data-column"));
const addOptions = () => [...document.querySelectorAll('[role="group"] button')].map((element) => element.textContent);
const cardText = () => container.textContent ?? "";

describe("the GST A4 columns editor", () => {
  it("sums up the printed columns on its card", () => {
    expect(cardText()).toContain("GST A4 line columns");
    expect(cardText()).toContain("S.N · Description of Goods · HSN/SAC · Qty. · Unit · Price · Amount(₹)");
    expect(cardText()).toContain("6 on invoice · 1 optional/custom · Save settings to update preview");
  });

  it("offers no switch, label or move on core columns, and no move past one", () => {
    press("Edit columns");
    expect(document.querySelector('[role="dialog"]')?.textContent).toContain("Edit GST A4 columns");
    for (const core of ["description", "qty", "unit", "rate", "amount"]) {
      expect(switchOf(core)).toBeNull();
      expect(rowButton(core, "Move up")).toBeNull();
      expect(row(core).querySelector("input")?.disabled).toBe(true);
      expect(row(core).textContent).toContain("Required");
    }
    expect(row("qty").textContent).toContain("Quantity sold");
    // partNumber sits below the description and above accession; hsn above qty.
    expect(rowButton("partNumber", "Move up")?.disabled).toBe(true);
    expect(rowButton("partNumber", "Move down")?.disabled).toBe(false);
    expect(rowButton("hsn", "Move down")?.disabled).toBe(true);
    press("Cancel");
  });

  it("moves a column past an optional neighbour", () => {
    press("Edit columns");
    const down = rowButton("partNumber", "Move down");
    act(() => down?.click());
    expect(rowIds().slice(0, 3)).toEqual(["description", "accession", "partNumber"]);
  });

  it("switches a listed source back on when it is added, and applies the copy to the form", () => {
    press("Edit columns");
    expect(addOptions()).toEqual(["Part no. (KLT)", "SM / accession", "MRP", "Custom"]);
    press("Part no. (KLT)");
    expect(switchOf("partNumber")?.getAttribute("aria-checked")).toBe("true");
    expect(rowIds()).toHaveLength(9);
    expect(addOptions()).toEqual(["SM / accession", "MRP", "Custom"]);
    press("Custom");
    const custom = rowIds().find((id) => id?.startsWith("custom-")) ?? "";
    expect(rowIds().slice(-3)).toEqual([custom, "rate", "amount"]);
    expect(row(custom).textContent).toContain("Header only for now — line values coming later");
    expect(rowButton(custom, "Move up")?.disabled).toBe(false);
    press("Apply");
    expect(applied).toHaveBeenCalledTimes(1);
    expect(applied.mock.calls[0]?.[0].find((entry) => entry.source === "partNumber")?.enabled).toBe(true);
    expect(cardText()).toContain("S.N · Description of Goods · Part No. · HSN/SAC");
    expect(cardText()).toContain("8 on invoice · 3 optional/custom");
  });

  it("drops the copy on Cancel", () => {
    press("Edit columns");
    act(() => switchOf("hsn")?.click());
    press("Part no. (KLT)");
    press("Cancel");
    expect(applied).not.toHaveBeenCalled();
    expect(cardText()).toContain("S.N · Description of Goods · HSN/SAC · Qty.");
    press("Edit columns");
    expect(switchOf("hsn")?.getAttribute("aria-checked")).toBe("true");
    expect(switchOf("partNumber")?.getAttribute("aria-checked")).toBe("false");
  });
});
