// The staff workspace switches of an organisation: the attendance and payroll
// tabs are on unless the settings turn them off explicitly.

export interface StaffWorkspaceFlags {
  attendance: boolean;
  payroll: boolean;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function staffWorkspaceFlags(orgSettings: unknown): StaffWorkspaceFlags {
  const workspace = isRecord(orgSettings) && isRecord(orgSettings.staffWorkspace) ? orgSettings.staffWorkspace : {};
  return { attendance: workspace.attendance !== false, payroll: workspace.payroll !== false };
}
