"use client";
// "Return prep": the month's returns with their preparation (build, review,
// freeze) and the sandbox filing of frozen GSTR-1 and GSTR-3B, the last
// filing attempts and the autopilot's last run.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { booksHref, toPeriodKey } from "@/lib/books/books-location";
import {
  arnText,
  attemptLine,
  GST_PATHS,
  GST_TEXTS as T,
  prepActions,
  preparationBlockers,
  preparationRequest,
  REGISTER_LABELS,
  type Applicability,
  type ApplicabilityAnswer,
  type FilingAttempt,
  type Preparation,
  type PreparationAction,
} from "@/lib/books/gst-returns";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { useAuthStore } from "@/lib/session/auth-store";
import { DEFAULT_ORG_TIME_ZONE } from "@/lib/vocabulary/zoned-dates";

import { errorMessage, useBooksOrg, useReloadBooks } from "./books-queries";
import { postJson, useGstRead } from "./gst-queries";

const ACTION_LABELS: Readonly<Record<PreparationAction, string>> = { draft: T.buildDraft, review: T.markReviewed, freeze: T.freeze, file: T.fileSandbox };

const returnLabel = (type: string) => ({ ...REGISTER_LABELS, GSTR3B: "GSTR-3B", GSTR1A: "GSTR-1A", GSTR9: "GSTR-9" } as Record<string, string>)[type] ?? type;

function PrepRow({
  entry,
  preparation,
  gstinConfigured,
  running,
  onAction,
}: {
  entry: Applicability;
  preparation: Preparation | undefined;
  gstinConfigured: boolean;
  running: string | null;
  onAction: (action: PreparationAction) => void;
}) {
  const blockers = preparationBlockers(preparation);
  const status = preparation?.status ?? null;
  const actions = prepActions({ applicable: entry.applicable, artifactType: entry.artifact, status, blockers, gstinConfigured });
  const ack = preparation?.filedAckJson;
  // The filing's day on the organisation's calendar, not the computer's.
  const timeZone = useAuthStore((state) => state.timezone) || DEFAULT_ORG_TIME_ZONE;
  const filed = preparation?.filedAt ? new Date(preparation.filedAt).toLocaleDateString("en-IN", { dateStyle: "medium", timeZone }) : null;
  return (
    <li className="space-y-1 rounded-md border border-neutral-200 p-3 text-sm dark:border-neutral-800" data-testid={`prep-row-${entry.artifact}`}>
      <p className="font-medium">
        {returnLabel(entry.artifact)}
        {entry.optional ? T.optional : ""} · {entry.applicable ? T.applicable : T.notApplicable}
      </p>
      {entry.reason ? <p className="text-neutral-600">{entry.reason}</p> : null}
      {status ? <p data-testid={`prep-status-${entry.artifact}`}>{T.statusLine(status, filed)}</p> : null}
      {status && blockers > 0 ? <p className="text-red-700">{T.blockersOnDraft(blockers)}</p> : null}
      {status === "FROZEN" && blockers === 0 ? <p className="text-emerald-700">{T.readyForPortal}</p> : null}
      {ack?.arn ? <p data-testid={`prep-arn-${entry.artifact}`}>{T.portalArn(arnText(ack.arn, ack.sandbox === true))}</p> : null}
      {entry.artifact === "GSTR3B" && status === "FROZEN" ? <p className="text-xs text-neutral-600">{T.gstr3bNote}</p> : null}
      {actions.length > 0 ? (
        <div className="flex flex-wrap gap-2 pt-1">
          {actions.map(({ action, enabled }) => (
            <Button
              key={action}
              size="sm"
              variant={action === "file" ? "default" : "outline"}
              data-testid={`prep-${action}-${entry.artifact}`}
              disabled={!enabled || running !== null}
              onClick={() => onAction(action)}
            >
              {ACTION_LABELS[action]}
            </Button>
          ))}
        </div>
      ) : null}
    </li>
  );
}

export function GstReturnPrep({ period, status }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const reload = useReloadBooks();
  const [running, setRunning] = useState<string | null>(null);
  const periodKey = toPeriodKey(period) ?? "";
  const allowed = can("accounts.gst_export");
  const applicability = useGstRead<ApplicabilityAnswer>("gst-applicability", periodKey, `${GST_PATHS.applicability}?periodKey=${encodeURIComponent(periodKey)}`, { enabled: allowed && periodKey !== "" });
  const attempts = useGstRead<FilingAttempt[]>("gst-filing", periodKey, `${GST_PATHS.filing}?periodKey=${encodeURIComponent(periodKey)}`, { enabled: allowed && periodKey !== "" });
  if (!allowed) return <p className="text-sm text-neutral-600">{T.noPermission}</p>;

  const gstinConfigured = status.gstinConfigured !== false;
  const preparations = applicability.data?.preparations ?? [];
  const act = async (artifactType: string, action: PreparationAction) => {
    if (running !== null) return;
    setRunning(`${artifactType}:${action}`);
    try {
      if (action === "file") {
        const answer = await postJson<{ arn: string }>(GST_PATHS.filing, { action: "submit", periodKey, artifactType });
        toast({ title: T.filedSandbox(returnLabel(artifactType), answer.arn), variant: "success" });
      } else {
        await postJson(GST_PATHS.preparation, preparationRequest(action, periodKey, artifactType, preparations));
        toast({ title: T.prepUpdated(returnLabel(artifactType), action), variant: "success" });
      }
      await reload();
    } catch (error) {
      toast({ title: action === "file" ? T.filingFailed : T.prepFailed, description: errorMessage(error, ""), variant: "destructive" });
    } finally {
      setRunning(null);
    }
  };
  const autopilot = applicability.data?.autopilot;
  const profile = applicability.data?.profile;
  return (
    <Card data-testid="gst-return-prep">
      <CardHeader>
        <CardTitle>{T.prepTitle}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-3 text-sm">
        <div className="rounded-md border border-sky-200 bg-sky-50 px-3 py-2 dark:border-sky-900 dark:bg-sky-950">
          <p className="font-medium">{T.sandboxTitle}</p>
          <p>{T.sandboxBody}</p>
        </div>
        {applicability.isPending ? <p className="text-neutral-600">{T.loadingApplicability}</p> : null}
        {applicability.isError ? <p className="text-red-700">{errorMessage(applicability.error, T.prepFailed)}</p> : null}
        {profile ? <p>{T.filingLine(profile.filingFrequency ?? "—", profile.registrationType ?? "—")}</p> : null}
        {!gstinConfigured ? <p className="text-amber-800" data-testid="prep-gstin-needed">{T.gstinNeeded}</p> : null}
        {autopilot?.ranAt ? (
          <div className="space-y-1 rounded-md border border-neutral-200 p-2 dark:border-neutral-800">
            <p>{T.autopilotRan(new Date(autopilot.ranAt).toLocaleString("en-IN"))}</p>
            <p>{T.autopilotOutcome(autopilot.outcome ?? "—", (autopilot.actions ?? []).slice(0, 4).join(", "))}</p>
            <p className="text-xs text-neutral-600">{T.autopilotOverride}</p>
            <AppLink className="text-sky-700 underline" href={booksHref({ area: "setup", section: "gst-autopilot", period })}>
              {T.configureAutopilot}
            </AppLink>
          </div>
        ) : null}
        <ul className="space-y-2">
          {(applicability.data?.applicability ?? []).map((entry) => (
            <PrepRow
              key={entry.artifact}
              entry={entry}
              preparation={preparations.find((prep) => prep.artifactType === entry.artifact)}
              gstinConfigured={gstinConfigured}
              running={running}
              onAction={(action) => void act(entry.artifact, action)}
            />
          ))}
        </ul>
        {(attempts.data ?? []).length > 0 ? (
          <div>
            <p className="font-medium">{T.attemptsTitle}</p>
            <ul className="text-xs" data-testid="filing-attempts">
              {(attempts.data ?? []).slice(0, 5).map((attempt) => (
                <li key={attempt.id}>{attemptLine(attempt)}</li>
              ))}
            </ul>
          </div>
        ) : null}
        <p className="text-xs text-neutral-600">{T.reconcileNote}</p>
      </CardContent>
    </Card>
  );
}
