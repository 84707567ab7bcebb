// The staff settings page: texts and the two PATCH bodies.
import type { AttendanceDurationRules, AttendanceShiftRules, UnmarkedDayPolicy } from "@/lib/staff/attendance-rules";

import { ORGANIZATION_ROW_TEXTS, UNMARKED_POLICY_LABELS } from "./organization-settings";
import type { StaffWorkspaceFlags } from "./staff-workspace";

export const STAFF_SETTINGS_TEXTS = {
  optionalTitle: "Staff is optional",
  optionalBody: "Turn on Staff in Manage Organization → Features to set attendance rules.",
  manageOrganization: "Manage Organization",
  back: "Back to settings",
  title: "Staff settings",
  intro: "Show or hide attendance and payroll, then set late, overtime, and blank-day rules.",
  workspaceTitle: "Attendance & payroll",
  workspaceIntro: "Keep Staff on for people and logins. Turn off attendance or payroll if this business only needs a team list.",
  attendanceTab: "Attendance tab",
  payrollTab: "Payroll tab",
  saveWorkspace: "Save workspace",
  saving: "Saving…",
  workspaceOwnerOnly: "Only the owner can change these toggles.",
  rulesTitle: "Attendance rules",
  rulesIntro: "Late arrival, early leave, overtime, and blank days are decided from these rules when staff check in or out.",
  noPunch: "Days with no punch",
  noPunchHint: "Blank calendar days with no check-in. Present = treat as a working day for monthly salary.",
  saveRules: "Save attendance rules",
  rulesOwnerOnly: "Only the organization owner can change these rules.",
  workspaceSaved: "Staff workspace saved",
  rulesSaved: "Attendance rules saved",
  workspaceFailed: "Could not save",
  rulesFailed: "Could not save rules",
} as const;

export const NO_PUNCH_LABELS: Readonly<Record<UnmarkedDayPolicy, string>> = {
  PRESENT: "Present (count as worked)",
  ABSENT: "Absent",
  EXCLUDED: "Ignore for paid days",
};
/**
 * The chosen rule in the business profile's words ("Unmarked days: Working
 * (full month for monthly salary)"), so the two pages that set it never read
 * as two different rules.
 */
export function noPunchRuleHint(policy: UnmarkedDayPolicy): string {
  return `${ORGANIZATION_ROW_TEXTS.unmarkedDays}: ${UNMARKED_POLICY_LABELS[policy]}`;
}

export const NO_PUNCH_ORDER: readonly UnmarkedDayPolicy[] = ["PRESENT", "ABSENT", "EXCLUDED"];

export function workspacePatch(flags: StaffWorkspaceFlags): Record<string, unknown> {
  return { settings: { staffWorkspace: { attendance: flags.attendance, payroll: flags.payroll } } };
}

export function attendanceRulesPatch(rules: {
  unmarkedDayPolicy: UnmarkedDayPolicy;
  attendanceShiftRules: AttendanceShiftRules;
  attendanceDurationRules: AttendanceDurationRules;
}): Record<string, unknown> {
  return { settings: { unmarkedDayPolicy: rules.unmarkedDayPolicy, attendanceShiftRules: rules.attendanceShiftRules, attendanceDurationRules: rules.attendanceDurationRules } };
}

/** What the page's two cards hold: the workspace switches, and the attendance rules. */
export interface StaffSettingsCards {
  workspace: StaffWorkspaceFlags;
  rules: {
    unmarkedDayPolicy: UnmarkedDayPolicy;
    attendanceShiftRules: AttendanceShiftRules;
    attendanceDurationRules: AttendanceDurationRules;
  };
}

function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * The cards after the organisation was read again (after a save, or a
 * refetch): a card the user has not touched since the last read takes the
 * new values; a card with unsaved edits keeps them, so saving one card never
 * throws away what was typed in the other. Without an earlier read every card
 * takes the new values.
 */
export function refreshedStaffSettings(
  shown: StaffSettingsCards,
  lastRead: StaffSettingsCards | null,
  read: StaffSettingsCards,
): StaffSettingsCards {
  if (lastRead === null) return read;
  return {
    workspace: sameValue(shown.workspace, lastRead.workspace) ? read.workspace : shown.workspace,
    rules: sameValue(shown.rules, lastRead.rules) ? read.rules : shown.rules,
  };
}
