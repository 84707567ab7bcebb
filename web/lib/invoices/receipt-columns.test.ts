import { describe, expect, it } from "vitest";

import { receiptColumnPercents } from "./receipt-columns";

// The compact layout's shares: item, qty, rate, GST%, amount (with GST) and item, qty, rate, amount (without).
const WITH_GST = [30, 10, 18, 12, 20];
const WITHOUT_GST = [36, 10, 26, 26];

/** Text columns a share spans on a roll of `columns`. */
const span = (percent: number, columns: number) => (percent * columns) / 100;

describe("receipt item columns", () => {
  it.each([
    { paper: "80 mm", columns: 48, base: WITH_GST, cells: [["Item"], ["Qty", "12"], ["Rate", "₹1,250.00"], ["GST%", "18"], ["Amount", "₹15,000.00"]] },
    { paper: "58 mm", columns: 32, base: WITH_GST, cells: [["Item"], ["Qty", "2"], ["Rate", "₹1,250.00"], ["GST%", "18"], ["Amount", "₹2,500.00"]] },
    { paper: "58 mm", columns: 32, base: WITHOUT_GST, cells: [["Item"], ["Qty", "2"], ["Rate", "₹12,500.00"], ["Amount", "₹25,000.00"]] },
  ])("give every number column its widest value and a gap at $paper ($columns columns)", ({ columns, base, cells }) => {
    const widths = receiptColumnPercents(base, cells, columns);
    expect(widths).toHaveLength(base.length);
    expect(widths.reduce((sum, share) => sum + share, 0)).toBeLessThanOrEqual(100.0001);
    cells.slice(1).forEach((column, index) => {
      const widest = Math.max(...column.map((text) => [...text].length));
      expect(span(widths[index + 1]!, columns)).toBeGreaterThanOrEqual(widest + 1 - 1e-9);
    });
    // The name keeps a column of its own to wrap in.
    expect(span(widths[0]!, columns)).toBeGreaterThanOrEqual(3 - 1e-9);
  });

  it("keep the layout's shares when every value fits", () => {
    const cells = [["Item"], ["Qty", "1"], ["Rate", "₹50.00"], ["GST%", "5"], ["Amount", "₹50.00"]];
    expect(receiptColumnPercents(WITH_GST, cells, 48)).toEqual(WITH_GST);
  });
});
