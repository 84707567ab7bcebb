"use client";
// The overview's "Close this month": the month's close steps from the server
// and, once it is ready for review, the close that freezes GST and queues the
// CA pack, downloaded as one ZIP.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { apiFetch, apiFetchBlob } from "@/lib/api/api-client";
import { booksHref, toGstPeriod } from "@/lib/books/books-location";
import { LEDGER_TEXTS as T } from "@/lib/books/ledger-texts";
import { cn } from "@/lib/utils";
import { saveOrShareFile } from "@/lib/shell/save-file";

import { errorMessage, useBooksOrg, useBooksRead, useReloadBooks } from "./books-queries";

interface MonthlyClose {
  readyForReview: boolean;
  steps: { id: string; label: string; detail?: string | null; status: string }[];
}

const CLOSE_PATH = "/api/v1/books/monthly-close";

export const caPackZipPath = (jobIds: readonly string[]) => `/api/v1/books/ca-pack-zip?jobs=${jobIds.map(encodeURIComponent).join(",")}`;

export function MonthlyCloseCard({ period }: { period: string | null }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const reload = useReloadBooks();
  const gstPeriod = toGstPeriod(period);
  const close = useBooksRead<MonthlyClose>("monthly-close", gstPeriod ?? "none", `${CLOSE_PATH}?period=${gstPeriod}`, gstPeriod !== null);
  const [closing, setClosing] = useState(false);
  const [jobIds, setJobIds] = useState<string[] | null>(null);
  const [downloading, setDownloading] = useState(false);
  if (gstPeriod === null) return null;
  const data = close.data;
  const runClose = async () => {
    if (closing) return;
    setClosing(true);
    try {
      const answer = await apiFetch<{ exportJobIds?: string[] }>(CLOSE_PATH, { method: "POST", body: JSON.stringify({ gstPeriod, freezeGst: true }) });
      setJobIds(Array.isArray(answer.exportJobIds) ? answer.exportJobIds : []);
      await reload();
    } catch (failure) {
      toast({ title: T.closeFailed, description: errorMessage(failure, T.closeFailed), variant: "destructive" });
    } finally {
      setClosing(false);
    }
  };
  const download = async () => {
    if (!jobIds || downloading) return;
    setDownloading(true);
    try {
      await saveOrShareFile(await apiFetchBlob(caPackZipPath(jobIds)), T.caPackFileName(gstPeriod));
    } catch (failure) {
      toast({ title: T.downloadFailed, description: errorMessage(failure, T.downloadFailed), variant: "destructive" });
    } finally {
      setDownloading(false);
    }
  };
  return (
    <Card data-testid="monthly-close">
      <CardHeader>
        <CardTitle>{T.closeMonth}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        {!data ? (
          <p>{close.isError ? errorMessage(close.error, T.closeFailed) : T.loadingClose}</p>
        ) : (
          <ul className="space-y-1">
            {data.steps.map((step) => (
              <li key={step.id} className={cn(step.status === "blocked" && "text-red-700 dark:text-red-400")} data-testid="close-step" data-status={step.status}>
                {step.status === "done" ? "✓ " : ""}
                {step.label}
                {step.detail ? <span className="text-neutral-500"> — {step.detail}</span> : null}
              </li>
            ))}
          </ul>
        )}
        {data?.readyForReview ? <p className="font-medium text-emerald-700 dark:text-emerald-400">{T.readyForReview}</p> : null}
        {can("report.export") ? (
          <Button data-testid="close-month" disabled={!data?.readyForReview || closing} onClick={() => void runClose()}>
            {closing ? T.closing : T.closeAndDownload}
          </Button>
        ) : null}
        {jobIds ? (
          <div className="space-y-1" data-testid="ca-pack-ready">
            <p>{T.caPackReady(jobIds.length)}</p>
            <Button variant="link" className="h-auto p-0" data-testid="ca-pack-zip" disabled={downloading} onClick={() => void download()}>
              {T.downloadAll(jobIds.length)}
            </Button>
          </div>
        ) : null}
        <div className="flex gap-3">
          <AppLink className="text-sky-700 underline dark:text-sky-400" href={booksHref({ area: "fix", section: null, period })}>
            {T.fixQueue}
          </AppLink>
          <AppLink className="text-sky-700 underline dark:text-sky-400" href={booksHref({ area: "setup", section: "export-jobs", period })}>
            {T.exportJobs}
          </AppLink>
        </div>
      </CardContent>
    </Card>
  );
}
