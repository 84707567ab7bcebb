"use client";
// "Add to books": what waits for the ledger and the failed postings. Every
// write disables its button while it runs and reloads the books afterwards.
import { useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { apiFetch } from "@/lib/api/api-client";
import { booksHref, toGstPeriod } from "@/lib/books/books-location";
import { BOOKS_PATHS, type ImportResult } from "@/lib/books/books-reports";
import { reasonIsEnough } from "@/lib/books/books-requests";
import { booksTimeText } from "@/lib/books/books-time";
import { importedKindsText } from "@/lib/books/books-texts";
import { LEDGER_TEXTS as T } from "@/lib/books/ledger-texts";
import { indianAmount } from "@/lib/books/party-ledger-sheet";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { toPaiseBigInt } from "@/lib/money/money";
import { cn } from "@/lib/utils";

import { PendingApprovalsCard } from "./approvals-section";
import { errorMessage, useBooksOrg, useBooksRead } from "./books-queries";
import { useBooksWrite } from "./books-write";

interface OutboxItem {
  id: string;
  kind: string;
  status: string;
  attempts: number;
  createdAt: string;
  lastError: string | null;
}

interface PostingQueue {
  pendingServerOutbox: number;
  failedServerOutbox: number;
  unpostedTotal: number;
  pendingApprovals: number;
  unpostedSources: { unpostedSales: number; unpostedPurchases: number; unpostedExpenses: number };
  outboxPending: OutboxItem[];
  outboxFailed: OutboxItem[];
}

interface RetailSummary {
  salesCount: number;
  totalPaise: string;
  posted: boolean;
}


/** The import's message, or the first error when it posted nothing. */
export function importOutcome(result: ImportResult): { ok: true; text: string } | { ok: false; text: string } {
  const added = result.salesPosted + result.purchasesPosted + result.expensesPosted;
  const errors = Array.isArray(result.errors) ? result.errors : [];
  if (added === 0 && errors.length > 0) return { ok: false, text: errors[0] ?? T.importFailed };
  return { ok: true, text: added > 0 ? T.importedBills(importedKindsText(result)) : T.allImported };
}

function Tile({ label, value, tone }: { label: string; value: number; tone?: "danger" | "warning" }) {
  return (
    <div
      className={cn(
        "rounded-md border p-3",
        tone === "danger" ? "border-red-300 bg-red-50 dark:border-red-800 dark:bg-red-950" : tone === "warning" ? "border-amber-300 bg-amber-50 dark:border-amber-800 dark:bg-amber-950" : "border-neutral-200 dark:border-neutral-800",
      )}
    >
      <p className="text-xs text-neutral-600 dark:text-neutral-400">{label}</p>
      <p className="text-lg font-semibold">{value}</p>
    </div>
  );
}

function FailedItem({ item, busy, run }: { item: OutboxItem; busy: boolean; run: (body: Record<string, string>) => void }) {
  const [reason, setReason] = useState("");
  return (
    <li className="space-y-1 rounded-md border border-neutral-200 p-2 dark:border-neutral-800" data-testid="failed-outbox-item">
      <p className="font-medium">{item.kind}</p>
      <p className="text-xs text-red-700 dark:text-red-400">{item.lastError || T.unknownError}</p>
      <p className="text-xs text-neutral-500">{booksTimeText(item.createdAt)}</p>
      <div className="flex flex-wrap items-center gap-2">
        <Button size="sm" variant="outline" disabled={busy} onClick={() => run({ action: "retry", outboxId: item.id })}>
          {T.retry}
        </Button>
        <Input aria-label={T.dismissReason} placeholder={T.dismissReason} value={reason} onChange={(event) => setReason(event.target.value)} className="h-8 w-56" />
        <Button size="sm" variant="destructive" disabled={busy || !reasonIsEnough(reason)} onClick={() => run({ action: "dismiss", outboxId: item.id, reason: reason.trim() })}>
          {T.dismiss}
        </Button>
      </div>
    </li>
  );
}

export function PostingQueueSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const gstPeriod = toGstPeriod(period);
  const queue = useBooksRead<PostingQueue>("posting-queue", "all", BOOKS_PATHS.postingQueue);
  const retail = useBooksRead<RetailSummary>("b2c-summary", gstPeriod ?? "none", `/api/v1/books/b2c-summary?period=${gstPeriod}`, gstPeriod !== null);
  const { busy, run: write } = useBooksWrite();

  const importBills = () =>
    write(
      "import",
      async () => {
        const outcome = importOutcome(await apiFetch<ImportResult>(BOOKS_PATHS.postingQueue, { method: "POST", body: JSON.stringify({ action: "sync-unposted" }) }));
        if (!outcome.ok) throw new Error(outcome.text);
        return outcome.text;
      },
      T.importFailed,
    );
  const postRetail = () =>
    write(
      "b2c",
      async () => {
        await apiFetch("/api/v1/books/b2c-summary", { method: "POST", body: JSON.stringify({ gstPeriod }) });
        return T.b2cPosted;
      },
      T.b2cFailed,
    );
  const queueAction = (body: Record<string, string>) =>
    void write(
      `outbox:${body.outboxId}`,
      async () => {
        await apiFetch(BOOKS_PATHS.postingQueue, { method: "POST", body: JSON.stringify(body) });
        return T.queueUpdated;
      },
      T.queueFailed,
    );
  const data = queue.data;
  if (!data) return <p className="text-sm text-neutral-500">{queue.isError ? errorMessage(queue.error, T.queueFailed) : T.loadingQueue}</p>;
  const sources = data.unpostedSources;
  const unposted = sources.unpostedSales + sources.unpostedPurchases + sources.unpostedExpenses;
  return (
    <div className="space-y-4" data-testid="posting-queue">
      <h2 className="text-lg font-semibold">{T.addToBooks}</h2>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        <Tile label={T.outboxPending} value={data.pendingServerOutbox} />
        <Tile label={T.failedSync} value={data.failedServerOutbox} tone={data.failedServerOutbox > 0 ? "danger" : undefined} />
        <Tile label={T.unpostedSources} value={unposted} />
        <Tile label={T.pendingApprovals} value={data.pendingApprovals} tone={data.pendingApprovals > 0 ? "warning" : undefined} />
      </div>
      {unposted > 0 ? (
        <Card>
          <CardHeader>
            <CardTitle>{T.shopBillsNotInLedger}</CardTitle>
            <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.shopBillsHint}</p>
          </CardHeader>
          <CardContent className="space-y-2 text-sm">
            <p>{T.unpostedCounts(sources.unpostedSales, sources.unpostedPurchases, sources.unpostedExpenses)}</p>
            {can("accounts.journal") ? (
              <Button data-testid="queue-import" disabled={busy !== null} onClick={() => void importBills()}>
                {T.importToMoneyBook}
              </Button>
            ) : null}
          </CardContent>
        </Card>
      ) : null}
      {retail.data && retail.data.salesCount > 0 && !retail.data.posted ? (
        <Card data-testid="b2c-summary">
          <CardHeader>
            <CardTitle>{T.b2cTitle}</CardTitle>
            <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.b2cHint}</p>
          </CardHeader>
          <CardContent className="space-y-2 text-sm">
            <p>{T.b2cLine(retail.data.salesCount, indianAmount(toPaiseBigInt(retail.data.totalPaise)))}</p>
            {can("accounts.journal") ? (
              <Button disabled={busy !== null} onClick={() => void postRetail()}>
                {T.postB2c}
              </Button>
            ) : null}
          </CardContent>
        </Card>
      ) : null}
      {data.pendingApprovals > 0 ? <PendingApprovalsCard /> : null}
      <Card>
        <CardHeader>
          <CardTitle>{T.pendingServer}</CardTitle>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.pendingServerHint}</p>
        </CardHeader>
        <CardContent className="text-sm">
          {data.outboxPending.length === 0 ? (
            <p>{T.noPendingOutbox}</p>
          ) : (
            <ul className="space-y-1">
              {data.outboxPending.map((item) => (
                <li key={item.id}>{T.outboxLine(item.kind, item.status, item.attempts, booksTimeText(item.createdAt))}</li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.failedTitle}</CardTitle>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.failedHint}</p>
        </CardHeader>
        <CardContent className="text-sm">
          {data.outboxFailed.length === 0 ? (
            <p>{T.noFailed}</p>
          ) : (
            <ul className="space-y-2">
              {data.outboxFailed.map((item) => (
                <FailedItem key={item.id} item={item} busy={busy !== null || !can("accounts.journal")} run={queueAction} />
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.purchaseReconciliation}</CardTitle>
        </CardHeader>
        <CardContent>
          <AppLink className="text-sm text-sky-700 underline dark:text-sky-400" href={booksHref({ area: "accounts", section: "purchase-reconciliation", period })}>
            {T.openPurchaseMatch}
          </AppLink>
        </CardContent>
      </Card>
    </div>
  );
}
