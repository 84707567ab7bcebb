// What the signed-in member may do with attendance. One rule serves the
// staff hub, the scan and photo dialogs, the pages and the frame's
// navigation, so a member who may scan only themselves is treated alike
// everywhere (the offline scan route included).
import { isCashierModeUser } from "@/lib/access/cashier-access";
import { isOrgManager, roleHasPermission } from "@/lib/access/org-permissions";
import type { StaffAccess } from "@/lib/access/staff-access";

/** Edits of a day's attendance are accepted this long after the day. */
export const ATTENDANCE_EDIT_WINDOW_HOURS = 72;

export interface AttendancePermissions {
  canViewOwn: boolean;
  canViewOthers: boolean;
  canMark: boolean;
  canMarkOthers: boolean;
  canEdit: boolean;
  canEditOthers: boolean;
  /** May mark, but only their own attendance. */
  selfScanOnly: boolean;
  editWindowHours: number;
  linkedStaffId: string | null;
}

export interface AttendancePermissionInput {
  role: string | null | undefined;
  businessType: string | null | undefined;
  /** The stored access of the member's linked staff profile. */
  linkedStaffAccess: StaffAccess;
  linkedStaffId: string | null | undefined;
}

type Rights = Omit<AttendancePermissions, "selfScanOnly" | "editWindowHours" | "linkedStaffId">;

function rightsOf(input: AttendancePermissionInput): Rights {
  const { role, businessType, linkedStaffAccess: access } = input;
  if (isOrgManager(role)) {
    return { canViewOwn: true, canViewOthers: true, canMark: true, canMarkOthers: true, canEdit: true, canEditOthers: true };
  }
  if (!role) {
    return { canViewOwn: false, canViewOthers: false, canMark: false, canMarkOthers: false, canEdit: false, canEditOthers: false };
  }
  if (isCashierModeUser({ role, businessType })) {
    return {
      canViewOwn: access.canViewOwnAttendance,
      canViewOthers: access.canViewAllAttendance,
      canMark: access.canMarkAttendance,
      canMarkOthers: access.canMarkOthersAttendance,
      canEdit: access.canEditAttendance,
      canEditOthers: access.canEditOthersAttendance,
    };
  }
  const has = (key: string) => roleHasPermission(role, key);
  return {
    canViewOwn: has("attendance.view_own") || has("attendance.mark") || has("staff.view"),
    canViewOthers: has("attendance.view_all") || has("staff.view"),
    canMark: has("attendance.mark"),
    canMarkOthers: has("attendance.mark_others"),
    canEdit: has("attendance.edit"),
    canEditOthers: has("attendance.edit_others"),
  };
}

export function attendancePermissions(input: AttendancePermissionInput): AttendancePermissions {
  const rights = rightsOf(input);
  return {
    ...rights,
    // Managers mark anyone; everyone else who may mark but not mark others is held to their own badge.
    selfScanOnly: isOrgManager(input.role) ? false : rights.canMark && !rights.canMarkOthers,
    editWindowHours: ATTENDANCE_EDIT_WINDOW_HOURS,
    linkedStaffId: input.linkedStaffId ?? null,
  };
}

/** Whether a day may still be marked: from its start until the edit window after its end has passed. */
export function withinEditWindow(day: string, today: string, windowHours: number = ATTENDANCE_EDIT_WINDOW_HOURS): boolean {
  if (day > today) return false;
  const dayMs = Date.parse(`${day}T00:00:00Z`);
  const todayMs = Date.parse(`${today}T00:00:00Z`);
  if (Number.isNaN(dayMs) || Number.isNaN(todayMs)) return false;
  return todayMs - dayMs < windowHours * 3_600_000;
}
