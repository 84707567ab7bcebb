"use client";
// "Download report" of the staff hub's tabs: the report as a CSV or PDF file,
// fetched as a download and saved or shared the way the device saves files.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { errorMessage } from "@/components/staff/staff-queries";
import { Button } from "@/components/ui/button";
import { apiFetchBlob } from "@/lib/api/api-client";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";

export type ReportFormat = "csv" | "pdf";

export interface StaffReportTexts {
  downloadReport: string;
  csv: string;
  pdf: string;
  preparing: string;
  reportDownloaded: string;
  reportReady: string;
  reportShare: string;
  downloadFailed: string;
}

interface StaffReportButtonProps {
  texts: StaffReportTexts;
  /** The report's address on the server for a format. */
  pathFor: (format: ReportFormat) => string;
  /** The fixed name the file is saved under; nothing from the server names it. */
  fileNameFor: (format: ReportFormat) => string;
  /** Test id of the first button; the format buttons add "-csv" and "-pdf". */
  testId: string;
}

export function StaffReportButton({ texts: T, pathFor, fileNameFor, testId }: StaffReportButtonProps) {
  const { toast } = useToast();
  const [choosing, setChoosing] = useState(false);
  const [running, setRunning] = useState<ReportFormat | null>(null);

  async function download(format: ReportFormat) {
    setRunning(format);
    try {
      const blob = await apiFetchBlob(pathFor(format));
      const fileName = fileNameFor(format);
      const outcome = await saveOrShareFile(blob, fileName);
      if (outcome === "shared") toast({ title: T.reportReady, description: T.reportShare });
      else toast({ title: T.reportDownloaded, description: savedFileLine(fileName, outcome), variant: "success" });
      setChoosing(false);
    } catch (error) {
      toast({ title: T.downloadFailed, description: errorMessage(error, T.downloadFailed), variant: "destructive" });
    } finally {
      setRunning(null);
    }
  }

  if (!choosing) {
    return (
      <Button type="button" variant="outline" size="sm" onClick={() => setChoosing(true)} data-testid={testId}>
        {T.downloadReport}
      </Button>
    );
  }
  return (
    <span className="inline-flex gap-1">
      {(["csv", "pdf"] as const).map((format) => (
        <Button key={format} type="button" variant="outline" size="sm" disabled={running !== null} onClick={() => void download(format)} data-testid={`${testId}-${format}`}>
          {running === format ? T.preparing : format === "csv" ? T.csv : T.pdf}
        </Button>
      ))}
    </span>
  );
}
