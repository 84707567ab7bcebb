import { describe, expect, it } from "vitest";

import { commissionBadge, readStaffList, roleLine, salaryLine, salesLine, searchStaff, staffListPath, teamCounts } from "./staff-team";

const [ravi, suresh, left] = readStaffList([
  {
    id: "a",
    name: "Ravi Kumar",
    phone: "9812345671",
    email: "ravi@tt.test",
    roleKey: "CASHIER",
    roleTitle: "Cashier",
    wagePaise: 1800000,
    wagePeriod: "MONTHLY",
    paymentFrequency: "MONTHLY",
    commissionType: "PERCENT",
    commissionPercent: 2,
    joinedAt: "2025-04-01",
    status: "ACTIVE",
    performance: { eligibleSalesPaise: 260000, invoiceCount: 2, commissionPaise: 5200 },
  },
  { id: "b", name: "Suresh Yadav", roleTitle: "Packer", wagePaise: "60000", wagePeriod: "DAILY", paymentFrequency: "WEEKLY", commissionType: "FIXED_PER_ITEM", commissionAmountPaise: 150000, status: "ACTIVE" },
  { id: "c", name: "Gone", roleTitle: "Helper", commissionType: "FIXED_MONTHLY", status: "LEFT", performance: { eligibleSalesPaise: 0, invoiceCount: 0, commissionPaise: 0 } },
  { name: "no id" },
  null,
]);

describe("the team list", () => {
  it("reads members, dropping records without an id", () => {
    expect([ravi?.id, suresh?.id, left?.id]).toEqual(["a", "b", "c"]);
    expect(suresh?.wagePaise).toBe(60000);
  });

  it("counts and searches name, phone, e-mail and role", () => {
    const all = [ravi!, suresh!, left!];
    expect(teamCounts(all)).toBe("2 active · 1 left · 3 on commission");
    expect(searchStaff(all, "PACK").map((member) => member.id)).toEqual(["b"]);
    expect(searchStaff(all, "ravi@").map((member) => member.id)).toEqual(["a"]);
    expect(searchStaff(all, "98123").map((member) => member.id)).toEqual(["a"]);
  });

  it("writes the row texts", () => {
    expect(roleLine(ravi!)).toBe("Cashier · joined Apr 2025");
    expect(roleLine(left!)).toBe("Helper");
    expect([commissionBadge(ravi!), commissionBadge(suresh!), commissionBadge(left!)]).toEqual(["2% of sales", "₹1,500 per item", "Fixed monthly"]);
    expect(salaryLine(ravi!)).toEqual({ amount: "₹18,000/ month", frequency: "Paid monthly" });
    expect(salaryLine(suresh!)).toEqual({ amount: "₹600/ day", frequency: "Paid weekly" });
    expect(salaryLine(left!).amount).toBe("Not set");
    expect(salesLine(ravi!)).toEqual({ amount: "₹2,600", detail: "2 invoices · commission ₹52" });
    expect(salesLine(left!)).toEqual({ amount: "—", detail: "—" });
  });

  it("asks for this month's performance in the organisation's zone", () => {
    expect(staffListPath(new Date("2026-03-31T20:00:00Z"), "Asia/Kolkata")).toBe("/api/v1/staff?withPerformance=1&year=2026&month=4");
    expect(staffListPath(new Date("2026-03-31T20:00:00Z"), "Bad/Zone")).toBe("/api/v1/staff?withPerformance=1&year=2026&month=4");
  });
});
