import { describe, expect, it } from "vitest";

import {
  buildStaffSaveRequest,
  checkStaffProfile,
  commissionKindsFor,
  loginInviteNotice,
  newStaffProfile,
  offeredDesignations,
  photoSquareCrop,
  staffProfileFromMember,
  todayInZone,
  withDesignation,
  withLoginKind,
  type StaffMember,
  type StaffOrgKind,
  type StaffProfileForm,
} from "./staff-profile";

function kind(businessType: string, modules: Record<string, boolean> = {}, shopSector: string | null = null): StaffOrgKind {
  return { businessType, shopSector, modules };
}

function form(changes: Partial<StaffProfileForm> = {}): StaffProfileForm {
  return { ...newStaffProfile("2026-03-01", false, []), name: "Asha Rao", ...changes };
}

describe("designations offered", () => {
  it.each([
    ["WHOLESALE", kind("WHOLESALE"), ["MANAGER", "SALES_STAFF", "CASHIER", "PACKER", "ACCOUNTANT", "INVENTORY_MANAGER", "CUSTOM_1", "CUSTOM_2"]],
    [
      "SHOPKEEPER restaurant with deliveries",
      kind("SHOPKEEPER", { deliveries: true }, "RESTAURANT"),
      ["MANAGER", "SALES_STAFF", "CASHIER", "ACCOUNTANT", "INVENTORY_MANAGER", "DELIVERY_STAFF", "WAITER", "CUSTOM"],
    ],
    ["SERVICE with deliveries", kind("SERVICE", { deliveries: true }), ["MANAGER", "SALES_STAFF", "CASHIER", "ACCOUNTANT", "INVENTORY_MANAGER", "DELIVERY_STAFF", "CUSTOM"]],
    ["CONTRACTOR", kind("CONTRACTOR"), ["MANAGER", "ACCOUNTANT", "CUSTOM"]],
    ["SHOPKEEPER with a wholesale module and deliveries", kind("SHOPKEEPER", { warehouse_ops: true, deliveries: true }), ["MANAGER", "SALES_STAFF", "CASHIER", "PACKER", "ACCOUNTANT", "INVENTORY_MANAGER", "CUSTOM_1", "CUSTOM_2"]],
  ])("%s", (_name, org, expected) => {
    expect(offeredDesignations(org)).toEqual(expected);
  });
});

describe("commission kinds follow the designation", () => {
  it("resets a kind the new designation does not allow, and keeps one it does", () => {
    const accountant = withDesignation(form({ commissionType: "PERCENT" }), "ACCOUNTANT");
    expect(accountant).toMatchObject({ roleKey: "ACCOUNTANT", roleTitle: "Accountant", commissionType: "NONE" });
    expect(commissionKindsFor("ACCOUNTANT")).toEqual(["NONE", "FIXED_MONTHLY"]);
    expect(withDesignation(form({ commissionType: "FIXED_MONTHLY" }), "MANAGER").commissionType).toBe("FIXED_MONTHLY");
    expect(withDesignation(form({ commissionType: "FIXED_PER_ITEM" }), "MANAGER").commissionType).toBe("NONE");
    expect(withDesignation(form(), "CUSTOM_1", { CUSTOM_1: "Loader" }).roleTitle).toBe("Loader");
    expect(commissionKindsFor("SOMETHING_NEW")).toHaveLength(5);
  });
});

describe("the checks on save, first failure first", () => {
  it.each([
    ["a blank name", { name: " " }, "Please fill in name"],
    ["a bad phone", { phone: "12345" }, "Enter a valid 10-digit mobile number"],
    ["a bad e-mail", { email: "asha@" }, "Please enter a valid email address"],
    ["a blank title", { roleTitle: "  " }, "Enter a role"],
    ["an 81-character title", { roleTitle: "x".repeat(81) }, "Role title must be at most 80 characters"],
    ["percent 0", { commissionType: "PERCENT", commissionPercent: "0" }, "Enter a commission percentage between 0 and 100"],
    ["percent 150", { commissionType: "PERCENT", commissionPercent: "150" }, "Enter a commission percentage between 0 and 100"],
    ["a blank percent", { commissionType: "PERCENT", commissionPercent: "" }, "Enter a commission percentage between 0 and 100"],
    ["a fixed amount of 0", { commissionType: "FIXED_PER_SALE", commissionAmountRupees: "0" }, "Enter a commission amount above zero"],
    ["a cashier code with a symbol", { cashierCode: "A-1" }, "Use letters and numbers only"],
  ] as const)("refuses %s", (_name, changes, message) => {
    expect(checkStaffProfile(form(changes as Partial<StaffProfileForm>))).toBe(message);
  });

  it("reports the title before the commission, and passes a sound profile", () => {
    expect(checkStaffProfile(form({ roleTitle: "", commissionType: "PERCENT", commissionPercent: "0" }))).toBe("Enter a role");
    expect(checkStaffProfile(form({ commissionType: "PERCENT", commissionPercent: "2.5", phone: "9812345678" }))).toBeNull();
    expect(checkStaffProfile(form({ commissionType: "FIXED_MONTHLY", commissionAmountRupees: "500" }))).toBeNull();
  });
});

describe("the save request", () => {
  it("sends codes only for their designations and nulls the commission fields of other kinds", () => {
    const cashier = buildStaffSaveRequest(form({ roleKey: "CASHIER", cashierCode: " c7 ", packerCode: "P1", commissionType: "PERCENT", commissionPercent: "2", commissionAmountRupees: "40" }), false);
    expect(cashier).toMatchObject({ cashierCode: "c7", packerCode: null, commissionPercent: 2, commissionAmountRupees: null });
    expect(cashier).not.toHaveProperty("status");
    const packer = buildStaffSaveRequest(form({ roleKey: "PACKER", cashierCode: "C1", packerCode: "P9", commissionType: "FIXED_PER_ITEM", commissionPercent: "5", commissionAmountRupees: "3" }), true);
    expect(packer).toMatchObject({ cashierCode: null, packerCode: "P9", commissionPercent: null, commissionAmountRupees: 3, status: "ACTIVE" });
  });

  it("turns blanks into null and keeps numbers", () => {
    const request = buildStaffSaveRequest(form({ name: "  Asha Rao ", phone: " ", wageRupees: "20000", overtimeRupees: "" }), false);
    expect(request).toMatchObject({ name: "Asha Rao", phone: null, email: null, notes: null, wageRupees: 20000, overtimeRateRupees: null, access: { warehouseRole: "NONE", canUseWarehouse: false } });
  });

  it("gives a warehouse-only login the warehouse preset with its role", () => {
    const request = buildStaffSaveRequest(withLoginKind(form({ email: "a@b.test" }), "warehouse"), false);
    expect(request.access).toMatchObject({ canUseWarehouse: true, warehouseRole: "PACKER", canViewOwnAttendance: true, canMarkAttendance: true, canBill: false });
    const receiver = buildStaffSaveRequest(withLoginKind(form({ warehouseRole: "RECEIVER" }), "warehouse"), false);
    expect(receiver.access.warehouseRole).toBe("RECEIVER");
    expect(buildStaffSaveRequest(form({ warehouseRole: "HISTORY_VIEWER" }), false).access).toEqual({ warehouseRole: "HISTORY_VIEWER", canUseWarehouse: true });
  });
});

describe("editing an existing member", () => {
  const member: StaffMember = {
    id: "m1", name: "Asha Rao", phone: null, email: "asha@b.test", roleKey: null, roleTitle: "Loader", cashierCode: null, packerCode: null,
    branchId: null, wagePaise: 2000050, wagePeriod: "MONTHLY", paymentFrequency: "WEEKLY", overtimeRatePaise: null, commissionType: "FIXED_MONTHLY",
    commissionPercent: null, commissionAmountPaise: 50000, joinedAt: "2025-04-02T00:00:00.000Z", status: "LEFT", notes: null, imageUrl: null,
    attendanceBarcode: null, accessJson: { canUseWarehouse: true, warehouseRole: "RECEIVER", canViewOwnAttendance: true },
  };

  it("loads money in rupees, the date, a missing designation as CUSTOM and a warehouse-only login", () => {
    expect(staffProfileFromMember(member)).toMatchObject({ roleKey: "CUSTOM", wageRupees: "20000.5", commissionAmountRupees: "500", joinedAt: "2025-04-02", loginKind: "warehouse", warehouseRole: "RECEIVER", status: "LEFT" });
    expect(staffProfileFromMember({ ...member, accessJson: { canBill: true, canUseWarehouse: true, warehouseRole: "PACKER" } }).loginKind).toBe("business");
  });
});

describe("small rules", () => {
  it("dates a new profile in the organisation's zone, not UTC", () => {
    expect(todayInZone(new Date("2026-03-01T20:00:00Z"))).toBe("2026-03-02");
    expect(todayInZone(new Date("2026-03-01T20:00:00Z"), "Not/AZone")).toBe("2026-03-02");
  });

  it("crops the centred square and scales it to at most 320 pixels", () => {
    expect(photoSquareCrop(1200, 800)).toEqual({ sx: 200, sy: 0, side: 800, size: 320 });
    expect(photoSquareCrop(200, 300)).toEqual({ sx: 0, sy: 50, side: 200, size: 200 });
  });

  it("adds the invite link only to a failed invite", () => {
    expect(loginInviteNotice({ status: "failed", message: "Mail failed.", inviteUrl: "http://x/invite/1" })).toBe("Mail failed. Invite link: http://x/invite/1");
    expect(loginInviteNotice({ status: "sent", message: "Invite sent.", inviteUrl: "http://x/invite/1" })).toBe("Invite sent.");
    expect(loginInviteNotice(null)).toBeNull();
  });
});
