import { describe, expect, it } from "vitest";

import { canManageWarehouseSettings, labelPortFromEntry, labelPrinterChoices } from "./warehouse-settings";

describe("warehouse settings", () => {
  it.each([
    ["9100", 9100],
    [" 6101 ", 6101],
    ["", 9100],
    ["0", 9100],
    ["65535", 65535],
    ["65536", 9100],
    ["91a0", 9100],
    ["-1", 9100],
    ["1.5", 9100],
  ])("port entry %j stores %d", (text, port) => {
    expect(labelPortFromEntry(text)).toBe(port);
  });

  it("lists the default entry with the default's name, then each printer", () => {
    expect(labelPrinterChoices([{ name: "Zebra", is_default: false }, { name: "TSC", is_default: true }])).toEqual([
      { value: "", label: "System default printer — TSC" },
      { value: "Zebra", label: "Zebra" },
      { value: "TSC", label: "TSC (default)" },
    ]);
    expect(labelPrinterChoices([])).toEqual([{ value: "", label: "System default printer" }]);
  });

  it.each([
    ["OWNER", "NONE", true],
    ["PARTNER", null, true],
    ["CASHIER", "WAREHOUSE_SUPERVISOR", true],
    ["CASHIER", "WAREHOUSE_OPERATOR", false],
    ["VIEWER", null, false],
  ])("%s with warehouse role %s manages: %s", (role, warehouseRole, manages) => {
    expect(canManageWarehouseSettings(role, warehouseRole)).toBe(manages);
  });
});
