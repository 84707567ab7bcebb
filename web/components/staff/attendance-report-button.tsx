"use client";
// "Download report": the attendance of a range as a CSV or PDF file.
import { StaffReportButton } from "@/components/staff/staff-report-button";
import { ATTENDANCE_TAB_TEXTS as T, reportFileName, reportPath } from "@/lib/staff/attendance-tab";

export function AttendanceReportButton({ from, to, staffId }: { from: string; to: string; staffId?: string }) {
  return (
    <StaffReportButton
      texts={T}
      pathFor={(format) => reportPath(from, to, format, staffId)}
      fileNameFor={(format) => reportFileName(from, to, format)}
      testId="attendance-report"
    />
  );
}
