// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  CASHIER_PREVIEW_STORAGE_KEY,
  cashierModeAccess,
  cashierRouteAllowed,
  isCashierModeActive,
  isCashierModeUser,
  isCashierPreview,
  onCashierPreviewChange,
  ownerPreviewAccess,
  readCashierLastPath,
  restoreCashierPath,
  setCashierPreview,
  writeCashierLastPath,
} from "./cashier-access";
import { parseStaffAccess } from "./staff-access";

afterEach(() => {
  localStorage.clear();
});

describe("who is in cashier mode", () => {
  it.each([
    ["CASHIER", "SHOPKEEPER", true],
    ["PARTNER", "SERVICE", true],
    ["OWNER", "SHOPKEEPER", false],
    ["CASHIER", "CONTRACTOR", true],
    ["VIEWER", "CONTRACTOR", false],
    ["CASHIER", "WHOLESALE", false],
    [null, "SHOPKEEPER", false],
  ])("%s of %s: %s", (role, businessType, expected) => {
    expect(isCashierModeUser({ role, businessType })).toBe(expected);
  });

  it("gives counter staff their linked rights and a previewing owner the counter set", () => {
    const linked = parseStaffAccess({ canProcessReturns: true });
    expect(cashierModeAccess({ role: "CASHIER", businessType: "SHOPKEEPER", previewMode: false, linkedStaffAccess: linked })).toEqual(
      linked,
    );
    const owner = { role: "OWNER", isShopkeeper: true, linkedStaffAccess: null };
    expect(cashierModeAccess({ ...owner, previewMode: true })).toEqual(ownerPreviewAccess());
    expect(cashierModeAccess({ ...owner, previewMode: false })).toBeNull();
    expect(isCashierModeActive({ role: "OWNER", previewMode: true, businessType: "WHOLESALE" })).toBe(false);
    expect(ownerPreviewAccess()).toMatchObject({ canBill: true, canViewOwnAttendance: false, warehouseRole: "NONE" });
  });
});

describe("cashier route allow-list", () => {
  const readOnly = parseStaffAccess({ canViewInventoryReadOnly: true });
  const billing = parseStaffAccess({ canBill: true });

  it.each([
    ["/cashier", readOnly, true],
    ["/settings/storage/", readOnly, true],
    ["/settings/members", readOnly, false],
    ["/shop/b/_/inventory/report/", readOnly, true],
    ["/shop/b/_/inventory/label/_", readOnly, false],
    ["/shop/inventory/label", readOnly, false],
    ["/shop/b/_/inventory/label/_", parseStaffAccess({ canManageInventory: true }), true],
    ["/shop/b/_/invoices/new/", billing, true],
    ["/shop/b/_/invoices/settings/", billing, false],
    ["/shop/invoices", parseStaffAccess({ canViewOwnSales: true }), true],
    ["/staff/scan", parseStaffAccess({ canMarkAttendance: true }), true],
    ["/staff", parseStaffAccess({ canViewAllAttendance: true, canViewOwnAttendance: false }), true],
    ["/staff/me", parseStaffAccess({ canViewAllAttendance: true }), false],
    ["/shop/reports", parseStaffAccess({ canViewAllSales: true }), true],
    ["/deliveries/me", parseStaffAccess({ canUpdateDeliveryStatus: true }), true],
    ["/dashboard", billing, false],
  ])("%s: %s", (path, access, expected) => {
    expect(cashierRouteAllowed(path, access)).toBe(expected);
  });
});

describe("stored cashier state", () => {
  const org = "org-1";
  const billing = parseStaffAccess({ canBill: true });

  it("returns to the last counter page only while the access still opens it", () => {
    writeCashierLastPath(org, "/shop/b/_/invoices/new/");
    expect(restoreCashierPath(org, billing, "/cashier")).toBe("/shop/b/_/invoices/new/");
    expect(restoreCashierPath(org, parseStaffAccess({ canProcessReturns: true }), "/cashier")).toBe("/cashier");
  });

  it("never reads back or stores a target outside the application", () => {
    localStorage.setItem(`tv-cashier-last-path:${org}`, "//evil.example/shop/invoices");
    expect(readCashierLastPath(org)).toBeNull();
    expect(restoreCashierPath(org, billing, "/cashier")).toBe("/cashier");
    writeCashierLastPath(org, "/\\evil.example");
    expect(localStorage.getItem(`tv-cashier-last-path:${org}`)).toBe("//evil.example/shop/invoices");
  });

  it("tells subscribers of changes in this page and in other windows", () => {
    const seen = vi.fn();
    const unsubscribe = onCashierPreviewChange(seen);
    setCashierPreview(true);
    expect(isCashierPreview()).toBe(true);
    localStorage.removeItem(CASHIER_PREVIEW_STORAGE_KEY);
    window.dispatchEvent(new StorageEvent("storage", { key: CASHIER_PREVIEW_STORAGE_KEY }));
    window.dispatchEvent(new StorageEvent("storage", { key: "unrelated" }));
    unsubscribe();
    setCashierPreview(true);
    expect(seen.mock.calls).toEqual([[true], [false]]);
  });

  it("reads unreadable storage as preview off", () => {
    const getItem = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    try {
      expect(isCashierPreview()).toBe(false);
      expect(readCashierLastPath(org)).toBeNull();
    } finally {
      getItem.mockRestore();
    }
  });
});
