"use client";
// The signed-in member's attendance rights, from the session.
import { useMemo } from "react";

import { useAuthStore } from "@/lib/session/auth-store";
import { attendancePermissions, type AttendancePermissions } from "@/lib/staff/attendance-permissions";

export function useAttendancePermissions(): AttendancePermissions {
  const role = useAuthStore((state) => state.role);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const linkedStaffAccess = useAuthStore((state) => state.linkedStaffAccess);
  const linkedStaffId = useAuthStore((state) => state.linkedStaffId);
  return useMemo(
    () => attendancePermissions({ role, businessType, linkedStaffAccess, linkedStaffId }),
    [role, businessType, linkedStaffAccess, linkedStaffId],
  );
}
