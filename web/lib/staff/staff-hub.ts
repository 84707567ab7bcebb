// The staff hub's frame: its title, the module gate, who is sent elsewhere,
// the heading line and the tabs the staff workspace switches allow.
import type { StaffAccess } from "@/lib/access/staff-access";
import { attendancePermissions } from "@/lib/staff/attendance-permissions";

export const STAFF_HUB_TEXTS = {
  defaultTitle: "Staff",
  optional: (title: string) => `${title} is optional`,
  turnOn: (title: string) => `Turn on ${title.toLowerCase()} in Manage Organization → Features.`,
  manageOrganization: "Manage Organization",
  openingAttendance: "Opening your attendance…",
  redirecting: "Redirecting…",
  staffSettings: "Staff settings",
  attendance: "Attendance",
  payroll: "Payroll",
  people: "People",
} as const;

const T = STAFF_HUB_TEXTS;

export type StaffHubTab = "attendance" | "payroll" | "people";

export const STAFF_HUB_TAB_LABELS: Readonly<Record<StaffHubTab, string>> = {
  attendance: T.attendance,
  payroll: T.payroll,
  people: T.people,
};

export interface WorkspaceFlags {
  attendance: boolean;
  payroll: boolean;
}

/** The tabs in order; People is always there. */
export function staffHubTabs(flags: WorkspaceFlags): StaffHubTab[] {
  const tabs: StaffHubTab[] = [];
  if (flags.attendance) tabs.push("attendance");
  if (flags.payroll) tabs.push("payroll");
  tabs.push("people");
  return tabs;
}

const TAB_ORDER: readonly StaffHubTab[] = ["attendance", "payroll", "people"];

/** The tab to show: the chosen one while it is on, else the next available one (Attendance first by default). */
export function activeStaffHubTab(chosen: StaffHubTab | null, flags: WorkspaceFlags): StaffHubTab {
  const tabs = staffHubTabs(flags);
  const wanted = chosen ?? "attendance";
  if (tabs.includes(wanted)) return wanted;
  const after = TAB_ORDER.slice(TAB_ORDER.indexOf(wanted) + 1).find((tab) => tabs.includes(tab));
  return after ?? "people";
}

/** "People, attendance, payroll · " before the settings link. */
export function staffHubHeading(flags: WorkspaceFlags): string {
  return `${[T.people, flags.attendance ? "attendance" : null, flags.payroll ? "payroll" : null].filter(Boolean).join(", ")} · `;
}

export interface AttendanceViewRights {
  canViewOwn: boolean;
  canViewOthers: boolean;
}

/**
 * Whether the member may see their own and others' attendance: managers see
 * all, counter staff by their staff access, others by their role's rights.
 */
export function attendanceViewRights(role: string | null | undefined, businessType: string | null | undefined, access: StaffAccess): AttendanceViewRights {
  const { canViewOwn, canViewOthers } = attendancePermissions({ role, businessType, linkedStaffAccess: access, linkedStaffId: null });
  return { canViewOwn, canViewOthers };
}

/** Where a member who may not see others' attendance is sent instead of the hub; null to stay. */
export function staffHubRedirect(rights: AttendanceViewRights): { path: string; message: string } | null {
  if (rights.canViewOthers) return null;
  return rights.canViewOwn ? { path: "/staff/me", message: T.openingAttendance } : { path: "/dashboard", message: T.redirecting };
}
