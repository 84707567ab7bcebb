// A staff record as the app reads it, shared by the staff routes and the sync
// pull (kept apart so that the sync, which the staff routes tell of their
// changes, does not import the routes).
import { blankStaffProfile, type StubStaff } from "../fixture.js";

/** The record in the shape of the app's `StaffMember`; also the sync pull's staff row. */
export function staffMemberView(staff: StubStaff): Record<string, unknown> {
  const blank = blankStaffProfile();
  return {
    id: staff.id,
    name: staff.name,
    phone: staff.phone ?? null,
    email: staff.email ?? blank.email,
    roleKey: staff.roleKey ?? blank.roleKey,
    roleTitle: staff.role,
    cashierCode: staff.cashierCode ?? null,
    packerCode: staff.packerCode ?? null,
    branchId: staff.branchId ?? null,
    wagePaise: staff.wagePaise ?? null,
    wagePeriod: staff.wagePeriod ?? blank.wagePeriod,
    paymentFrequency: staff.paymentFrequency ?? blank.paymentFrequency,
    overtimeRatePaise: staff.overtimeRatePaise ?? null,
    commissionType: staff.commissionType ?? blank.commissionType,
    commissionPercent: staff.commissionPercent ?? null,
    commissionAmountPaise: staff.commissionAmountPaise ?? null,
    joinedAt: staff.joinedAt ?? null,
    status: staff.status,
    notes: staff.notes ?? null,
    imageUrl: staff.imageUrl ?? null,
    attendanceBarcode: staff.attendanceBarcode ?? null,
    accessJson: staff.access ?? null,
  };
}
