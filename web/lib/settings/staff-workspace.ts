// Which tabs of the staff workspace an organisation shows.

export interface StaffWorkspaceFlags {
  attendance: boolean;
  payroll: boolean;
}

/** Each tab is shown unless the settings switch it off explicitly. */
export function staffWorkspaceFlags(orgSettings: unknown): StaffWorkspaceFlags {
  const settings = typeof orgSettings === "object" && orgSettings !== null ? (orgSettings as Record<string, unknown>) : {};
  const stored = typeof settings.staffWorkspace === "object" && settings.staffWorkspace !== null ? (settings.staffWorkspace as Record<string, unknown>) : {};
  return { attendance: stored.attendance !== false, payroll: stored.payroll !== false };
}
