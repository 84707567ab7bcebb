import { describe, expect, it } from "vitest";

import { fileQuotaLine, filterOpsRows, isOpsNavActive, moduleSwitchPatch, OPS_NAV_ITEMS, opsListPath, opsSearchHref, whatsAppPutBody } from "./ops-console";

describe("console decisions", () => {
  it("shows a whole file-quota percent and none without a quota", () => {
    expect(fileQuotaLine("1", "3")).toBe("File quota: 1.0 B / 3.0 B (33%)");
    expect(fileQuotaLine("2048", "0")).toBe("File quota: 2.0 KB / 0 B");
  });

  it("sends no q for a search of spaces", () => {
    expect(opsListPath("/api/v1/ops/organizations", 80, "   ")).toBe("/api/v1/ops/organizations?take=80");
    expect(opsListPath("/api/v1/ops/users", 80, " a&b ")).toBe("/api/v1/ops/users?take=80&q=a%26b");
    expect(opsSearchHref("  ")).toBe("/ops/customers");
    expect(opsSearchHref(" x y ")).toBe("/ops/customers?q=x%20y");
  });

  it("filters by any searchable text, ignoring case", () => {
    const rows = [{ name: "Test Traders", owner: "Owner@TestTraders.test" }, { name: "Rival", owner: "o@rival.test" }];
    expect(filterOpsRows(rows, " OWNER@testtraders ", [(row) => row.name, (row) => row.owner])).toEqual([rows[0]]);
    expect(filterOpsRows(rows, "", [(row) => row.name])).toEqual(rows);
  });

  it("takes the CA pack off with Books", () => {
    expect(moduleSwitchPatch("accounts", false)).toEqual({ accounts: false, ca_pack: false });
    expect(moduleSwitchPatch("accounts", true)).toEqual({ accounts: true });
  });

  it("marks Overview active only on /ops, the lists also below", () => {
    const [overview, organizations] = OPS_NAV_ITEMS;
    expect(isOpsNavActive("/ops/", overview!)).toBe(true);
    expect(isOpsNavActive("/ops/customers", overview!)).toBe(false);
    expect(isOpsNavActive("/ops/customers/abc", organizations!)).toBe(true);
  });

  it("sends a token only when one was typed, with defaults for blank template fields", () => {
    const draft = { wabaId: " 1 ", phoneNumberId: "", accessToken: "  ", templateName: " ", templateLanguage: "", enabled: true, autoSendInvoices: false, displaySenderLabel: " " };
    expect(whatsAppPutBody(draft)).toEqual({ wabaId: "1", phoneNumberId: null, displaySenderLabel: null, templateName: "orvane_shop_invoice", templateLanguage: "en", enabled: true, autoSendInvoices: false });
    expect(whatsAppPutBody({ ...draft, accessToken: " tok " }).accessToken).toBe("tok");
  });
});
