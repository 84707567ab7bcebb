"use client";
// "Bank": the bank accounts, the month's reconciliation session with its
// tie-out, the statement import and matching, and split matches.
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { toPeriodKey } from "@/lib/books/books-location";
import { RECON_PATHS } from "@/lib/books/reconciliation";
import { RECON_TEXTS as T } from "@/lib/books/reconciliation-texts";
import { formatPaise } from "@/lib/money/money";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { useBooksOrg } from "./books-queries";
import { postJson, useGstRead, useSectionAction } from "./gst-queries";

interface BankAccount {
  id: string;
  name: string;
}

interface StatementLine {
  id: string;
  date: string;
  narration: string;
  amountPaise: string;
}

interface Candidate {
  id: string;
  accountCode: string;
  debitPaise: string;
  creditPaise: string;
  narration: string;
}

interface SessionDetail {
  session: { id: string; periodKey: string; status: string };
  tieOut: {
    statementClosingBalancePaise: string | null;
    booksClosingBalancePaise: string;
    unmatchedStatementPaise: string;
    unmatchedJournalPaise: string;
    reconciled: boolean;
    differencePaise: string;
  };
  unmatchedStatementLines: StatementLine[];
  journalCandidates: Candidate[];
  splitSuggestions: { statementLineId: string; allocations: { journalLineId: string; amountPaise: string }[] }[];
}

const candidateAmount = (candidate: Candidate) => (candidate.debitPaise !== "0" ? candidate.debitPaise : candidate.creditPaise);

function Session({ accountId, periodKey }: { accountId: string; periodKey: string }) {
  const { can } = useBooksOrg();
  const { running, run } = useSectionAction();
  const [csv, setCsv] = useState("");
  const [matching, setMatching] = useState<string | null>(null);
  const sessions = useGstRead<{ id: string }[]>("bank-sessions", `${accountId}:${periodKey}`, `${RECON_PATHS.bankSessions}?bankAccountId=${encodeURIComponent(accountId)}&periodKey=${periodKey}`);
  const sessionId = sessions.data?.[0]?.id ?? "";
  const detail = useGstRead<SessionDetail>("bank-session", sessionId, `${RECON_PATHS.bankSessions}/${encodeURIComponent(sessionId)}`, { enabled: sessionId !== "" });
  const account = useGstRead<{ unmatchedLines: StatementLine[] }>("bank-account", accountId, `${RECON_PATHS.bankAccounts}/${encodeURIComponent(accountId)}`);
  const data = detail.data;
  const reconcile = can("accounts.reconciliation");
  const sessionPath = `${RECON_PATHS.bankSessions}/${encodeURIComponent(sessionId)}`;
  const lines = data?.unmatchedStatementLines ?? account.data?.unmatchedLines ?? [];
  const candidates = data?.journalCandidates ?? [];
  const tie = data?.tieOut;
  return (
    <div className="space-y-4">
      {data && tie ? (
        <Card data-testid="bank-session">
          <CardHeader>
            <CardTitle>{T.sessionTitle(data.session.periodKey)}</CardTitle>
          </CardHeader>
          <CardContent className="space-y-1 text-sm">
            <p>
              {T.statementBalance} {tie.statementClosingBalancePaise === null ? "—" : formatPaise(tie.statementClosingBalancePaise)}
            </p>
            <p>
              {T.booksBalance} {formatPaise(tie.booksClosingBalancePaise)}
            </p>
            <p>
              {T.unmatchedStatement} {formatPaise(tie.unmatchedStatementPaise)}
            </p>
            <p>
              {T.unmatchedJournals} {formatPaise(tie.unmatchedJournalPaise)}
            </p>
            <p data-testid="bank-tie-out">{tie.reconciled ? T.reconciled : T.difference(formatPaise(tie.differencePaise))}</p>
            {reconcile ? (
              <div className="flex gap-2 pt-2">
                <Button size="sm" disabled={running !== null || data.session.status !== "OPEN"} onClick={() => void run("session-match", () => postJson<{ matched: number }>(sessionPath, { action: "auto-match" }), (r) => T.sessionMatched(r.matched), T.sessionAutoMatchFailed)}>
                  {T.sessionAutoMatch}
                </Button>
                {data.session.status === "OPEN" ? (
                  <Button
                    size="sm"
                    variant="outline"
                    disabled={running !== null}
                    onClick={() => {
                      if (window.confirm(T.closeConfirm)) void run("close", () => postJson(sessionPath, { action: "close" }), () => T.sessionClosedDone, T.closeFailed);
                    }}
                  >
                    {T.closeSession}
                  </Button>
                ) : (
                  <span className="text-neutral-600">{T.sessionClosed}</span>
                )}
              </div>
            ) : null}
          </CardContent>
        </Card>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{T.statementImport}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          <Textarea aria-label={T.statementImport} placeholder={T.csvPlaceholder} value={csv} onChange={(event) => setCsv(event.target.value)} rows={4} />
          <div className="flex gap-2">
            {can("accounts.journal") ? (
              <Button
                size="sm"
                data-testid="bank-import"
                disabled={running !== null || csv.trim().length < 10}
                onClick={() =>
                  void run("import", () => postJson<{ imported: number }>(`${RECON_PATHS.bankAccounts}/${encodeURIComponent(accountId)}`, { csv }), (r) => T.imported(r.imported), T.importFailed).then((r) => r && setCsv(""))
                }
              >
                {T.importCsv}
              </Button>
            ) : null}
            {reconcile ? (
              <Button
                size="sm"
                variant="outline"
                disabled={running !== null}
                onClick={() => void run("auto", () => postJson<{ matched: number }>(`${RECON_PATHS.bankAccounts}/${encodeURIComponent(accountId)}?action=auto-match&periodKey=${periodKey}`, {}), (r) => T.matched(r.matched), T.autoMatchFailed)}
              >
                {T.autoMatch}
              </Button>
            ) : null}
          </div>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.statementLines}</CardTitle>
        </CardHeader>
        <CardContent>
          {lines.length === 0 ? (
            <p className="text-sm text-neutral-600">{T.noStatementLines}</p>
          ) : (
            <ul className="space-y-2 text-sm" data-testid="bank-lines">
              {lines.map((line) => {
                const split = data?.splitSuggestions.find((entry) => entry.statementLineId === line.id);
                return (
                  <li key={line.id} className="space-y-1 rounded-md border border-neutral-200 p-2 dark:border-neutral-800">
                    <div className="flex justify-between gap-2">
                      <span>
                        {new Date(line.date).toLocaleDateString("en-IN")} · {line.narration}
                      </span>
                      <span>{formatPaise(line.amountPaise)}</span>
                    </div>
                    {reconcile ? (
                      <div className="flex flex-wrap gap-2">
                        <Button size="sm" variant="outline" disabled={running !== null} onClick={() => setMatching(matching === line.id ? null : line.id)}>
                          {T.matchToJournal}
                        </Button>
                        {split && sessionId ? (
                          <Button
                            size="sm"
                            variant="outline"
                            disabled={running !== null}
                            onClick={() => void run("split", () => postJson(sessionPath, { action: "allocate", statementLineId: line.id, allocations: split.allocations }), () => T.splitApplied, T.splitFailed)}
                          >
                            {T.applySplit(split.allocations.length)}
                          </Button>
                        ) : null}
                      </div>
                    ) : null}
                    {matching === line.id ? (
                      <ul className="space-y-1 pl-3">
                        {candidates.map((candidate) => (
                          <li key={candidate.id}>
                            <Button
                              size="sm"
                              variant="ghost"
                              disabled={running !== null}
                              onClick={() =>
                                void run("line", () => postJson(`${RECON_PATHS.bankLines}/${encodeURIComponent(line.id)}`, { journalLineId: candidate.id }, "PATCH"), () => T.lineUpdated, T.matchFailed).then(() => setMatching(null))
                              }
                            >
                              {candidate.accountCode} {formatPaise(candidateAmount(candidate))} · {candidate.narration}
                            </Button>
                          </li>
                        ))}
                      </ul>
                    ) : null}
                  </li>
                );
              })}
            </ul>
          )}
        </CardContent>
      </Card>
      {candidates.length > 0 ? (
        <Card>
          <CardHeader>
            <CardTitle>{T.booksCandidates}</CardTitle>
          </CardHeader>
          <CardContent>
            <ul className="space-y-1 text-sm">
              {candidates.slice(0, 12).map((candidate) => (
                <li key={candidate.id} className="flex justify-between gap-2">
                  <span>
                    {candidate.accountCode} · {candidate.narration}
                  </span>
                  <span>{formatPaise(candidateAmount(candidate))}</span>
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      ) : null}
    </div>
  );
}

export function BankSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { running, run } = useSectionAction();
  const [name, setName] = useState("");
  const [picked, setPicked] = useState<string | null>(null);
  const accounts = useGstRead<BankAccount[]>("bank-accounts", "all", RECON_PATHS.bankAccounts);
  const list = accounts.data ?? [];
  const selected = list.find((account) => account.id === picked) ?? list[0] ?? null;
  const periodKey = toPeriodKey(period);
  const add = async () => {
    const created = await run("add", () => postJson<BankAccount>(RECON_PATHS.bankAccounts, { name: name.trim() }), () => T.accountAdded, T.addAccountFailed);
    if (created) {
      setPicked(created.id);
      setName("");
    }
  };
  return (
    <div className="space-y-4" data-testid="bank-section">
      <Card>
        <CardHeader>
          <CardTitle>{T.bankAccounts}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          <div className="flex flex-wrap gap-2">
            {list.map((account) => (
              <Button key={account.id} size="sm" variant={selected?.id === account.id ? "default" : "outline"} onClick={() => setPicked(account.id)}>
                {account.name}
              </Button>
            ))}
          </div>
          {can("accounts.journal") ? (
            <div className="flex gap-2">
              <Input aria-label={T.accountName} placeholder={T.accountName} value={name} onChange={(event) => setName(event.target.value)} className="w-64" />
              <Button size="sm" disabled={running !== null || name.trim() === ""} onClick={() => void add()}>
                {T.addAccount}
              </Button>
            </div>
          ) : null}
          {!selected ? <p className="text-sm text-neutral-600">{T.noAccount}</p> : null}
        </CardContent>
      </Card>
      {selected && periodKey ? <Session accountId={selected.id} periodKey={periodKey} /> : null}
    </div>
  );
}
