"use client";
// "Fixed assets" (recording a purchase and the register), "Depreciation"
// (the month's run) and "Loans" (new loans, their dues and interest accrual).
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import { Table, TableBody, TableCell, TableFooter, TableRow } from "@/components/ui/table";
import { toPeriodKey } from "@/lib/books/books-location";
import { ASSET_TEXTS, assetDraftError, loanDraftError, loanRequest, PAID_VIA, RECON_PATHS, recordAsset, type AssetDraft, type PendingAsset } from "@/lib/books/reconciliation";
import { RECON_TEXTS as T } from "@/lib/books/reconciliation-texts";
import { formatPaise } from "@/lib/money/money";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { errorMessage, useBooksOrg, useReloadBooks } from "./books-queries";
import { BooksTableHeader } from "./books-table";
import { postJson, useGstRead, useSectionAction } from "./gst-queries";

function RecordAssetForm() {
  const { toast } = useToast();
  const reload = useReloadBooks();
  const [draft, setDraft] = useState<AssetDraft>({ name: "", amount: "", paidVia: "CASH" });
  const [pending, setPending] = useState<PendingAsset | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (busy) return;
    const problem = pending ? null : assetDraftError(draft);
    if (problem) {
      toast({ title: problem, variant: "destructive" });
      return;
    }
    setBusy(true);
    try {
      const outcome = await recordAsset(draft, pending, {
        categories: () => postJson<{ id: string }[]>(`${RECON_PATHS.assets}?view=categories`, undefined, "GET"),
        createCategory: (name) => postJson<{ id: string }>(RECON_PATHS.assets, { kind: "category", name }),
        createAsset: (body) => postJson<{ id: string }>(RECON_PATHS.assets, body),
        postJournal: (body) => postJson(RECON_PATHS.journals, body),
        now: () => new Date(),
      });
      if (outcome.ok) {
        setPending(null);
        setDraft({ name: "", amount: "", paidVia: draft.paidVia });
        toast({ title: ASSET_TEXTS.posted, variant: "success" });
      } else {
        setPending(outcome.pending);
        toast({ title: ASSET_TEXTS.failed, description: errorMessage(outcome.error, ASSET_TEXTS.failed), variant: "destructive" });
      }
      await reload();
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card data-testid="record-asset">
      <CardHeader>
        <CardTitle>{T.recordAssetTitle}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col gap-1 text-sm">
          {T.whatBought}
          <Input aria-label={T.whatBought} value={draft.name} disabled={pending !== null} onChange={(event) => setDraft({ ...draft, name: event.target.value })} />
        </label>
        <label className="flex flex-col gap-1 text-sm">
          {T.purchaseAmount}
          <Input aria-label={T.purchaseAmount} type="number" min={0} step="0.01" value={draft.amount} disabled={pending !== null} onChange={(event) => setDraft({ ...draft, amount: event.target.value })} />
        </label>
        <NativeSelect label={T.paidVia} value={draft.paidVia} options={PAID_VIA} disabled={pending !== null} onChange={(paidVia) => setDraft({ ...draft, paidVia })} />
        <Button data-testid="record-asset-submit" disabled={busy} onClick={() => void submit()}>
          {T.recordAsset}
        </Button>
        {pending ? (
          <p className="w-full text-sm text-amber-800" data-testid="asset-not-posted">
            {ASSET_TEXTS.notPosted(pending.name)}
          </p>
        ) : null}
      </CardContent>
    </Card>
  );
}

interface AssetRegister {
  rows: { id: string; name: string; categoryName: string; costPaise: string; accumulatedDepreciationPaise: string; bookValuePaise: string }[];
  totals: { costPaise: string; accumulatedDepreciationPaise: string; bookValuePaise: string };
}

function AssetRegisterCard({ periodKey }: { periodKey: string }) {
  const register = useGstRead<AssetRegister>("asset-register", periodKey, `${RECON_PATHS.assets}?periodKey=${periodKey}`);
  const rows = register.data?.rows ?? [];
  return (
    <Card data-testid="asset-register">
      <CardHeader>
        <CardTitle>{T.registerTitle}</CardTitle>
      </CardHeader>
      <CardContent>
        {rows.length === 0 ? (
          <p className="text-sm text-neutral-600">{T.noAssets}</p>
        ) : (
          <Table>
            <BooksTableHeader columns={T.assetColumns} />
            <TableBody>
              {rows.map((row) => (
                <TableRow key={row.id}>
                  <TableCell>{row.name}</TableCell>
                  <TableCell>{row.categoryName}</TableCell>
                  <TableCell>{formatPaise(row.costPaise)}</TableCell>
                  <TableCell>{formatPaise(row.accumulatedDepreciationPaise)}</TableCell>
                  <TableCell>{formatPaise(row.bookValuePaise)}</TableCell>
                </TableRow>
              ))}
            </TableBody>
            {register.data ? (
              <TableFooter>
                <TableRow>
                  <TableCell colSpan={2}>{T.total}</TableCell>
                  <TableCell>{formatPaise(register.data.totals.costPaise)}</TableCell>
                  <TableCell>{formatPaise(register.data.totals.accumulatedDepreciationPaise)}</TableCell>
                  <TableCell>{formatPaise(register.data.totals.bookValuePaise)}</TableCell>
                </TableRow>
              </TableFooter>
            ) : null}
          </Table>
        )}
      </CardContent>
    </Card>
  );
}

export function FixedAssetsSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const periodKey = toPeriodKey(period);
  return (
    <div className="space-y-4" data-testid="fixed-assets">
      {can("accounts.journal") || can("accounts.assets") ? <RecordAssetForm /> : null}
      {periodKey ? <AssetRegisterCard periodKey={periodKey} /> : null}
    </div>
  );
}

interface DepreciationPreview {
  periodKey: string;
  totalDepreciation: string;
  lines: { assetId: string; assetName: string; amountPaise: string }[];
  existingStatus: string | null;
}

export function DepreciationSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { running, run } = useSectionAction();
  const periodKey = toPeriodKey(period) ?? "";
  const preview = useGstRead<DepreciationPreview>("depreciation", periodKey, `${RECON_PATHS.assets}?view=depreciation&periodKey=${periodKey}`, { enabled: periodKey !== "" });
  const data = preview.data;
  return (
    <Card data-testid="depreciation">
      <CardHeader>
        <CardTitle>{T.depreciationTitle}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-1 text-sm">
        {preview.isPending ? <p>{T.loadingDepreciation}</p> : null}
        {data ? (
          <>
            <p>{T.periodLine(data.periodKey)}</p>
            <p>{T.totalLine(formatPaise(data.totalDepreciation))}</p>
            {data.lines.length === 0 ? <p className="text-neutral-600">{T.noDepreciation}</p> : data.lines.map((line) => <p key={line.assetId}>{`${line.assetName}: ${formatPaise(line.amountPaise)}`}</p>)}
            {data.existingStatus === "POSTED" ? (
              <p>{T.alreadyPosted}</p>
            ) : can("accounts.assets") ? (
              <Button
                size="sm"
                disabled={running !== null || Number(data.totalDepreciation) === 0}
                onClick={() => void run("depreciation", () => postJson(RECON_PATHS.assets, { kind: "post-depreciation", periodKey }), () => T.depreciationPosted, T.depreciationFailed)}
              >
                {T.postDepreciation}
              </Button>
            ) : null}
          </>
        ) : null}
      </CardContent>
    </Card>
  );
}

interface LoanRow {
  id: string;
  lenderName: string;
  principalRemaining: string;
  interestRemaining: string;
  nextDueDate: string | null;
}

export function LoansSection({ period }: { period: string | null; status: BooksStatus }) {
  const { can } = useBooksOrg();
  const { toast } = useToast();
  const { running, run } = useSectionAction();
  const [draft, setDraft] = useState({ lender: "", principal: "", rate: "12", tenure: "12" });
  const periodKey = toPeriodKey(period) ?? "";
  const loans = useGstRead<LoanRow[]>("loans", "all", RECON_PATHS.loans);
  const interest = useGstRead<{ totalInterestPaise: string; alreadyPosted: boolean }>("loan-interest", periodKey, `${RECON_PATHS.loans}?view=interest-accrual&periodKey=${periodKey}`, { enabled: periodKey !== "" });
  const allowed = can("accounts.loans");
  const add = async () => {
    const problem = loanDraftError(draft);
    if (problem) {
      toast({ title: problem, variant: "destructive" });
      return;
    }
    const created = await run("loan", () => postJson(RECON_PATHS.loans, loanRequest(draft, new Date())), () => T.loanCreated, T.loanFailed);
    if (created) setDraft({ lender: "", principal: "", rate: "12", tenure: "12" });
  };
  const field = (key: keyof typeof draft, label: string, type = "text") => (
    <label className="flex flex-col gap-1 text-sm">
      {label}
      <Input aria-label={label} type={type} value={draft[key]} onChange={(event) => setDraft({ ...draft, [key]: event.target.value })} className="w-40" />
    </label>
  );
  return (
    <Card data-testid="loans">
      <CardHeader>
        <CardTitle>{T.loansTitle}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-3 text-sm">
        {allowed ? (
          <div className="flex flex-wrap items-end gap-2">
            {field("lender", T.lender)}
            {field("principal", T.principal, "number")}
            {field("rate", T.rate, "number")}
            {field("tenure", T.tenure, "number")}
            <Button disabled={running !== null} onClick={() => void add()}>
              {T.addLoan}
            </Button>
          </div>
        ) : null}
        {(loans.data ?? []).length === 0 ? (
          <p className="text-neutral-600">{T.noLoans}</p>
        ) : (
          <ul className="space-y-2">
            {(loans.data ?? []).map((loan) => (
              <li key={loan.id}>
                <p className="font-medium">{loan.lenderName}</p>
                <p>{T.loanLine(formatPaise(loan.principalRemaining), formatPaise(loan.interestRemaining))}</p>
                {loan.nextDueDate ? <p className="text-neutral-600">{T.nextDue(new Date(loan.nextDueDate).toLocaleDateString("en-IN"))}</p> : null}
              </li>
            ))}
          </ul>
        )}
        {interest.data ? (
          <div className="space-y-1">
            <p>{T.interestDue(formatPaise(interest.data.totalInterestPaise))}</p>
            {interest.data.alreadyPosted ? (
              <p>{T.alreadyAccrued}</p>
            ) : allowed ? (
              <Button
                size="sm"
                variant="outline"
                disabled={running !== null || Number(interest.data.totalInterestPaise) === 0}
                onClick={() => void run("accrue", () => postJson(RECON_PATHS.loans, { kind: "accrue-interest", periodKey }), () => T.accrued, T.accrueFailed)}
              >
                {T.accrue}
              </Button>
            ) : null}
          </div>
        ) : null}
      </CardContent>
    </Card>
  );
}
