"use client";
// Maker-checker: the manual journals waiting for a second person, with the
// approver's decision (approve and post, or reject with a reason), in full
// and as a compact card.
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Textarea } from "@/components/ui/textarea";
import { apiFetch } from "@/lib/api/api-client";
import { reasonIsEnough } from "@/lib/books/books-requests";
import { booksTimeText } from "@/lib/books/books-time";
import { LEDGER_TEXTS as T } from "@/lib/books/ledger-texts";
import { indianAmount } from "@/lib/books/party-ledger-sheet";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { formatPaise, toPaiseBigInt } from "@/lib/money/money";

import { BooksNotice } from "./books-notice";
import { errorMessage, useBooksOrg, useBooksRead } from "./books-queries";
import { useBooksWrite } from "./books-write";

export interface ApprovalRequestView {
  id: string;
  requestType: string;
  amountPaise: string | null;
  createdAt: string;
  payloadJson: { narration?: string | null; lines?: { code: string; debitPaise: string; creditPaise: string }[] };
}

export const APPROVALS_PATH = "/api/v1/accounting/approvals";

export function useApprovals() {
  const { can } = useBooksOrg();
  return useBooksRead<ApprovalRequestView[]>("approvals", "PENDING", `${APPROVALS_PATH}?status=PENDING`, can("accounts.view"));
}


export function approvalSubline(request: ApprovalRequestView): string {
  const amount = request.amountPaise === null || request.amountPaise === "" ? T.none : formatPaise(request.amountPaise);
  return `${request.requestType.replace(/_/g, " ")} · ${amount} · ${booksTimeText(request.createdAt)}`;
}

function RequestCard({ request, lineCount }: { request: ApprovalRequestView; lineCount: number }) {
  const { can } = useBooksOrg();
  const { busy, run } = useBooksWrite();
  const sending = busy !== null;
  const [reviewing, setReviewing] = useState(false);
  const [note, setNote] = useState("");
  const decide = async (action: "approve" | "reject") => {
    const trimmed = note.trim();
    await run(
      action,
      async () => {
        await apiFetch(APPROVALS_PATH, { method: "POST", body: JSON.stringify({ action, requestId: request.id, ...(trimmed !== "" ? { note: trimmed } : {}) }) });
        setReviewing(false);
        return T.decisionRecorded;
      },
      T.decisionFailed,
    );
  };
  const lines = (request.payloadJson.lines ?? []).slice(0, lineCount);
  const amount = (paise: string) => indianAmount(toPaiseBigInt(paise));
  return (
    <li className="space-y-1 rounded-md border border-neutral-200 p-3 dark:border-neutral-800" data-testid="approval-request">
      <p className="font-medium">{request.payloadJson.narration?.trim() || request.requestType}</p>
      <p className="text-xs text-neutral-600 dark:text-neutral-400">{approvalSubline(request)}</p>
      <ul className="font-mono text-xs">
        {lines.map((line, index) => (
          <li key={index}>{T.approvalLine(line.code, amount(line.debitPaise), amount(line.creditPaise))}</li>
        ))}
      </ul>
      {!can("accounts.approve") ? (
        <p className="text-xs text-neutral-500">{T.waitingApprover}</p>
      ) : reviewing ? (
        <div className="space-y-2">
          <Textarea aria-label={T.notePlaceholder} placeholder={T.notePlaceholder} value={note} onChange={(event) => setNote(event.target.value)} />
          <div className="flex gap-2">
            <Button size="sm" data-testid="approve-request" disabled={sending} onClick={() => void decide("approve")}>
              {T.approve}
            </Button>
            <Button size="sm" variant="destructive" data-testid="reject-request" disabled={sending || !reasonIsEnough(note)} onClick={() => void decide("reject")}>
              {T.reject}
            </Button>
            <Button size="sm" variant="ghost" onClick={() => setReviewing(false)}>
              {T.cancel}
            </Button>
          </div>
        </div>
      ) : (
        <Button size="sm" variant="outline" onClick={() => setReviewing(true)}>
          {T.review}
        </Button>
      )}
    </li>
  );
}

function ApprovalsList({ lineCount }: { lineCount: number }) {
  const approvals = useApprovals();
  if (approvals.isLoading) return <p className="text-sm text-neutral-500">{T.loadingApprovals}</p>;
  if (approvals.isError) return <p className="text-sm text-red-700 dark:text-red-400">{errorMessage(approvals.error, T.decisionFailed)}</p>;
  const requests = approvals.data ?? [];
  if (requests.length === 0) return <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.noApprovals}</p>;
  return (
    <ul className="space-y-2">
      {requests.map((request) => (
        <RequestCard key={request.id} request={request} lineCount={lineCount} />
      ))}
    </ul>
  );
}

export function ApprovalsSection(_props: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  if (!can("accounts.view")) {
    return <BooksNotice title={T.booksAccessRequired} body={T.booksAccessBody} />;
  }
  return (
    <Card data-testid="books-approvals">
      <CardHeader>
        <CardTitle>{T.approvalsTitle}</CardTitle>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.approvalsIntro}</p>
      </CardHeader>
      <CardContent>
        <ApprovalsList lineCount={6} />
      </CardContent>
    </Card>
  );
}

export function PendingApprovalsCard() {
  return (
    <Card data-testid="books-approvals-compact">
      <CardHeader>
        <CardTitle>{T.compactTitle}</CardTitle>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.compactIntro}</p>
      </CardHeader>
      <CardContent>
        <ApprovalsList lineCount={3} />
      </CardContent>
    </Card>
  );
}
