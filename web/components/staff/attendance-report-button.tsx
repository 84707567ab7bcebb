"use client";
// "Download report": the attendance of a range as a CSV or PDF file, saved
// or shared the way the device saves files.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { errorMessage } from "@/components/staff/staff-queries";
import { Button } from "@/components/ui/button";
import { apiFetchBlob } from "@/lib/api/api-client";
import { saveOrShareFile } from "@/lib/shell/save-file";
import { ATTENDANCE_TAB_TEXTS as T, reportFileName, reportPath } from "@/lib/staff/attendance-tab";

export function AttendanceReportButton({ from, to, staffId }: { from: string; to: string; staffId?: string }) {
  const { toast } = useToast();
  const [choosing, setChoosing] = useState(false);
  const [running, setRunning] = useState<"csv" | "pdf" | null>(null);

  async function download(format: "csv" | "pdf") {
    setRunning(format);
    try {
      const blob = await apiFetchBlob(reportPath(from, to, format, staffId));
      const outcome = await saveOrShareFile(blob, reportFileName(from, to, format));
      if (outcome === "shared") toast({ title: T.reportReady, description: T.reportShare });
      else toast({ title: T.reportDownloaded, variant: "success" });
      setChoosing(false);
    } catch (error) {
      toast({ title: T.downloadFailed, description: errorMessage(error, T.downloadFailed), variant: "destructive" });
    } finally {
      setRunning(null);
    }
  }

  if (!choosing) {
    return (
      <Button type="button" variant="outline" size="sm" onClick={() => setChoosing(true)} data-testid="attendance-report">
        {T.downloadReport}
      </Button>
    );
  }
  return (
    <span className="inline-flex gap-1">
      {(["csv", "pdf"] as const).map((format) => (
        <Button key={format} type="button" variant="outline" size="sm" disabled={running !== null} onClick={() => void download(format)} data-testid={`attendance-report-${format}`}>
          {running === format ? T.preparing : format === "csv" ? T.csv : T.pdf}
        </Button>
      ))}
    </span>
  );
}
