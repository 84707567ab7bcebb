"use client";
// "Parties": supplier and customer ledgers, a party's open bills with a
// payment against one of them, its tax defaults and the printed-style
// general ledger sheet. A payment keeps the id of its attempt until it is
// recorded, so a retry after a lost answer cannot record it twice.
import { useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { FieldError } from "@/components/ui/field-error";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import { apiFetch } from "@/lib/api/api-client";
import { allocationRequest, newSettlementSourceId } from "@/lib/books/books-requests";
import { LEDGER_TEXTS as T } from "@/lib/books/ledger-texts";
import { buildLedgerSheet, LEDGER_SHEET_TEXTS as S, sheetDate, type PartyLedgerLine, type PartyRole } from "@/lib/books/party-ledger-sheet";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { formatPaise } from "@/lib/money/money";

import { errorMessage, useBooksOrg, useBooksRead } from "./books-queries";
import { useBooksWrite } from "./books-write";

export interface PartySummaryRow {
  partyId: string;
  displayName: string;
  gstin: string | null;
  balancePaise: string;
  overdueDays: number;
  openItemCount: number;
}

interface OpenItem {
  id: string;
  documentDate: string;
  billLabel?: string;
  amountPaise: string;
  balancePaise: string;
  status: string;
}

export interface PartyTaxDefaults {
  pan: string | null;
  defaultTdsSectionCode: string | null;
  defaultTcsSectionCode: string | null;
  tdsExempt: boolean;
  tcsExempt: boolean;
}

export interface PartyLedger {
  party: { displayName: string; role: PartyRole; gstin: string | null };
  defaults?: PartyTaxDefaults;
  accountCode: string;
  balancePaise: string;
  openingBalancePaise: string;
  openItems: OpenItem[];
  lines: PartyLedgerLine[];
}

type Filter = "all" | "registered" | "non-registered";

const isRegistered = (gstin: string | null | undefined) => typeof gstin === "string" && gstin.trim() !== "";

export function filterParties(rows: readonly PartySummaryRow[], filter: Filter): PartySummaryRow[] {
  if (filter === "all") return [...rows];
  return rows.filter((row) => isRegistered(row.gstin) === (filter === "registered"));
}

function partyType(role: PartyRole, gstin: string | null | undefined): string {
  if (isRegistered(gstin)) return T.registered;
  return role === "SUPPLIER" ? T.nonRegistered : T.b2c;
}

function emptyText(role: PartyRole, filter: Filter): string {
  if (role === "SUPPLIER" && filter === "registered") return T.noRegisteredSuppliers;
  if (role === "SUPPLIER" && filter === "non-registered") return T.noNonRegisteredSuppliers;
  return role === "SUPPLIER" ? T.noSuppliers : T.noCustomers;
}

function PartiesList({ onOpen }: { onOpen: (id: string) => void }) {
  const [role, setRole] = useState<PartyRole>("SUPPLIER");
  const [filter, setFilter] = useState<Filter>("all");
  const list = useBooksRead<PartySummaryRow[]>("parties", role, `/api/v1/accounting/parties/ledger-summary?role=${role}`);
  const rows = filterParties(list.data ?? [], role === "SUPPLIER" ? filter : "all");
  const pickRole = (next: PartyRole) => {
    setRole(next);
    setFilter("all");
  };
  return (
    <Card data-testid="books-parties">
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
        <div>
          <CardTitle>{T.parties}</CardTitle>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.partiesIntro}</p>
        </div>
        {role === "SUPPLIER" ? (
          <AppLink className="text-sm text-sky-700 underline dark:text-sky-400" href={T.shopSuppliersPath}>
            {T.shopSuppliers}
          </AppLink>
        ) : null}
      </CardHeader>
      <CardContent className="space-y-3">
        <div className="flex flex-wrap items-end gap-2">
          {(["SUPPLIER", "CUSTOMER"] as const).map((value) => (
            <Button key={value} size="sm" variant={role === value ? "default" : "outline"} aria-pressed={role === value} onClick={() => pickRole(value)}>
              {value === "SUPPLIER" ? T.suppliers : T.customers}
            </Button>
          ))}
          {role === "SUPPLIER" ? (
            <NativeSelect
              label={T.filter}
              value={filter}
              options={[
                { value: "all", label: T.all },
                { value: "registered", label: T.registered },
                { value: "non-registered", label: T.nonRegistered },
              ]}
              onChange={setFilter}
            />
          ) : null}
        </div>
        {list.isLoading ? (
          <p className="text-sm text-neutral-500">{T.loadingParties}</p>
        ) : rows.length === 0 ? (
          <div className="text-sm text-neutral-600 dark:text-neutral-400" data-testid="parties-empty">
            <p className="font-medium">{emptyText(role, filter)}</p>
            <p>{T.bridgeHint}</p>
          </div>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b text-left">
                <th className="py-1">{T.name}</th>
                {role === "SUPPLIER" ? <th>{T.type}</th> : null}
                <th>{T.gstin}</th>
                <th className="text-right">{T.balance}</th>
                <th className="text-right">{T.overdue}</th>
                <th className="text-right">{T.openBills}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.partyId} className="border-b" data-testid="party-row">
                  <td className="py-1">{row.displayName}</td>
                  {role === "SUPPLIER" ? <td>{partyType(role, row.gstin)}</td> : null}
                  <td className="font-mono">{isRegistered(row.gstin) ? row.gstin : T.none}</td>
                  <td className="text-right">{formatPaise(row.balancePaise)}</td>
                  <td className="text-right">{row.overdueDays > 0 ? T.overdueDays(row.overdueDays) : T.none}</td>
                  <td className="text-right">{row.openItemCount}</td>
                  <td className="text-right">
                    <Button size="sm" variant="ghost" onClick={() => onOpen(row.partyId)}>
                      {T.viewLedger}
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </CardContent>
    </Card>
  );
}

function PaymentForm({ partyId, items }: { partyId: string; items: readonly OpenItem[] }) {
  const { busy, run } = useBooksWrite();
  const sending = busy !== null;
  const [itemId, setItemId] = useState("");
  const [amount, setAmount] = useState("");
  const [attempt, setAttempt] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const edit = (change: () => void) => {
    change();
    setAttempt(null);
    setError(null);
  };
  const record = async () => {
    if (sending) return;
    const sourceId = attempt ?? newSettlementSourceId(Date.now());
    const request = allocationRequest(itemId, amount, sourceId);
    if ("error" in request) {
      setError(request.error);
      return;
    }
    setAttempt(sourceId);
    await run(
      "payment",
      async () => {
        await apiFetch(`/api/v1/accounting/parties/${encodeURIComponent(partyId)}/allocate`, { method: "POST", body: JSON.stringify(request) });
        setAttempt(null);
        setItemId("");
        setAmount("");
        return T.paymentRecorded;
      },
      T.paymentFailed,
    );
  };
  const options = [{ value: "", label: T.selectBillOption }, ...items.map((item) => ({ value: item.id, label: T.billOption(sheetDate(item.documentDate), formatPaise(item.balancePaise)) }))];
  return (
    <Card data-testid="party-payment">
      <CardHeader>
        <CardTitle>{T.recordPayment}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-wrap items-end gap-2">
        <NativeSelect label={T.bill} value={itemId} options={options} onChange={(value) => edit(() => setItemId(value))} />
        <label className="flex flex-col gap-1 text-xs font-medium text-neutral-600 dark:text-neutral-400">
          {T.amountRupees}
          <Input aria-label={T.amountRupees} inputMode="decimal" value={amount} onChange={(event) => edit(() => setAmount(event.target.value))} className="w-40" />
        </label>
        <Button data-testid="record-payment" disabled={sending} onClick={() => void record()}>
          {sending ? T.recording : T.recordPaymentButton}
        </Button>
        <FieldError text={error} className="w-full" />
      </CardContent>
    </Card>
  );
}

const PAN = /^[A-Z]{5}\d{4}[A-Z]$/;

function TaxDefaultsEditor({ partyId, defaults }: { partyId: string; defaults: PartyTaxDefaults }) {
  const { busy, run } = useBooksWrite();
  const saving = busy !== null;
  const [pan, setPan] = useState(defaults.pan ?? "");
  const [tds, setTds] = useState(defaults.defaultTdsSectionCode ?? "");
  const [tcs, setTcs] = useState(defaults.defaultTcsSectionCode ?? "");
  const [tdsExempt, setTdsExempt] = useState(defaults.tdsExempt);
  const [tcsExempt, setTcsExempt] = useState(defaults.tcsExempt);
  const [error, setError] = useState<string | null>(null);
  const save = async () => {
    const panText = pan.trim().toUpperCase();
    if (panText !== "" && !PAN.test(panText)) {
      setError(T.badPan);
      return;
    }
    setError(null);
    const orNull = (text: string) => (text.trim() === "" ? null : text.trim().toUpperCase());
    await run(
      "defaults",
      () =>
        apiFetch(`/api/v1/accounting/parties/${encodeURIComponent(partyId)}`, {
          method: "PATCH",
          body: JSON.stringify({ pan: orNull(panText), defaultTdsSectionCode: orNull(tds), defaultTcsSectionCode: orNull(tcs), tdsExempt, tcsExempt }),
        }).then(() => T.defaultsSaved),
      T.defaultsFailed,
    );
  };
  const box = (label: string, value: string, set: (text: string) => void) => (
    <label className="flex flex-col gap-1 text-xs font-medium text-neutral-600 dark:text-neutral-400">
      {label}
      <Input aria-label={label} value={value} onChange={(event) => set(event.target.value.toUpperCase())} className="w-40 font-mono" />
    </label>
  );
  const check = (label: string, value: boolean, set: (next: boolean) => void) => (
    <label className="flex items-center gap-2 text-sm">
      <input type="checkbox" checked={value} onChange={(event) => set(event.target.checked)} />
      {label}
    </label>
  );
  return (
    <Card data-testid="party-tax-defaults">
      <CardHeader>
        <CardTitle>{T.taxDefaults}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-wrap items-end gap-3">
        {box(T.pan, pan, setPan)}
        {box(T.defaultTds, tds, setTds)}
        {box(T.defaultTcs, tcs, setTcs)}
        {check(T.tdsExempt, tdsExempt, setTdsExempt)}
        {check(T.tcsExempt, tcsExempt, setTcsExempt)}
        <Button disabled={saving} onClick={() => void save()}>
          {saving ? T.saving : T.saveDefaults}
        </Button>
        <FieldError text={error} className="w-full" />
      </CardContent>
    </Card>
  );
}

export function LedgerSheetView({ ledger, month }: { ledger: PartyLedger; month: Date }) {
  const sheet = buildLedgerSheet({
    role: ledger.party.role,
    name: ledger.party.displayName,
    gstin: ledger.party.gstin,
    accountCode: ledger.accountCode,
    openingBalancePaise: ledger.openingBalancePaise,
    lines: ledger.lines,
    month,
  });
  const cell = "border border-neutral-300 px-2 py-1 dark:border-neutral-700";
  return (
    <Card data-testid="ledger-sheet">
      <CardHeader>
        <CardTitle>{S.title}</CardTitle>
        <dl className="grid grid-cols-2 gap-x-4 text-sm">
          <dt className="font-medium">{S.account}</dt>
          <dd>{sheet.account}</dd>
          <dt className="font-medium">{S.accountNumber}</dt>
          <dd className="font-mono">{sheet.accountNumber}</dd>
          <dt className="font-medium">{S.month}</dt>
          <dd>{sheet.month}</dd>
          <dt className="font-medium">{S.number}</dt>
          <dd>{sheet.folio}</dd>
        </dl>
      </CardHeader>
      <CardContent>
        <table className="w-full border-collapse text-sm">
          <caption className="caption-top pb-1 text-left font-medium">{S.step}</caption>
          <thead>
            <tr>
              <th rowSpan={2} className={cell}>{S.date}</th>
              <th rowSpan={2} className={cell}>{S.description}</th>
              <th rowSpan={2} className={cell}>{S.reference}</th>
              <th colSpan={2} className={cell}>{S.transaction}</th>
              <th colSpan={2} className={cell}>{S.balance}</th>
            </tr>
            <tr>
              <th className={cell}>{S.debit}</th>
              <th className={cell}>{S.credit}</th>
              <th className={cell}>{S.debit}</th>
              <th className={cell}>{S.credit}</th>
            </tr>
          </thead>
          <tbody>
            {sheet.rows.map((row) => (
              <tr key={row.key} data-testid="ledger-sheet-row">
                <td className={cell}>{row.date}</td>
                <td className={cell}>{row.description}</td>
                <td className={cell}>{row.reference}</td>
                <td className={`${cell} text-right`}>{row.debit}</td>
                <td className={`${cell} text-right`}>{row.credit}</td>
                <td className={`${cell} text-right`}>{row.balanceDebit}</td>
                <td className={`${cell} text-right`}>{row.balanceCredit}</td>
              </tr>
            ))}
            {Array.from({ length: sheet.fillerRows }, (_, index) => (
              <tr key={`filler-${index}`} aria-hidden className="h-7">
                {Array.from({ length: 7 }, (_, column) => (
                  <td key={column} className={cell} />
                ))}
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr className="font-medium" data-testid="ledger-sheet-totals">
              <td colSpan={3} className={cell}>{S.totals}</td>
              <td className={`${cell} text-right`}>{sheet.totals.debit}</td>
              <td className={`${cell} text-right`}>{sheet.totals.credit}</td>
              <td className={`${cell} text-right`}>{sheet.totals.closingDebit}</td>
              <td className={`${cell} text-right`}>{sheet.totals.closingCredit}</td>
            </tr>
          </tfoot>
        </table>
        {sheet.emptyNote ? <p className="mt-2 text-sm text-neutral-600 dark:text-neutral-400">{sheet.emptyNote}</p> : null}
      </CardContent>
    </Card>
  );
}

function PartyLedgerView({ partyId, onBack }: { partyId: string; onBack: () => void }) {
  const { can } = useBooksOrg();
  const ledger = useBooksRead<PartyLedger>("party-ledger", partyId, `/api/v1/accounting/parties/${encodeURIComponent(partyId)}/ledger`);
  const back = (
    <Button variant="ghost" size="sm" onClick={onBack}>
      {T.backToParties}
    </Button>
  );
  const data = ledger.data;
  if (!data) {
    return (
      <div className="space-y-2">
        {back}
        <p className="text-sm text-neutral-500">{ledger.isError ? errorMessage(ledger.error, T.loadingPartyLedger) : T.loadingPartyLedger}</p>
      </div>
    );
  }
  const role = data.party.role;
  const open = data.openItems.filter((item) => item.status === "OPEN" || item.status === "PARTIAL");
  return (
    <div className="space-y-4" data-testid="party-ledger">
      {back}
      <div>
        <h2 className="text-lg font-semibold">{data.party.displayName}</h2>
        <p className="text-sm text-neutral-600 dark:text-neutral-400" data-testid="party-ledger-header">
          {T.partyHeader(role === "SUPPLIER" ? T.supplier : T.customer, partyType(role, data.party.gstin), data.accountCode, formatPaise(data.balancePaise))}
        </p>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>{T.billWise}</CardTitle>
        </CardHeader>
        <CardContent>
          {open.length === 0 ? (
            <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.noOutstanding}</p>
          ) : (
            <table className="w-full text-sm" data-testid="open-bills">
              <thead>
                <tr className="border-b text-left">
                  <th>{T.date}</th>
                  <th>{T.bill}</th>
                  <th className="text-right">{T.due}</th>
                  <th>{T.status}</th>
                </tr>
              </thead>
              <tbody>
                {open.map((item) => (
                  <tr key={item.id} className="border-b" data-testid="open-bill">
                    <td>{sheetDate(item.documentDate)}</td>
                    <td>{item.billLabel ?? item.id}</td>
                    <td className="text-right">{formatPaise(item.balancePaise)}</td>
                    <td>{item.status}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </CardContent>
      </Card>
      {can("accounts.journal") ? <PaymentForm partyId={partyId} items={open} /> : null}
      {can("accounts.tds") && data.defaults ? <TaxDefaultsEditor key={JSON.stringify(data.defaults)} partyId={partyId} defaults={data.defaults} /> : null}
      <LedgerSheetView ledger={data} month={new Date()} />
    </div>
  );
}

export function PartiesSection(_props: { period: string | null; status: BooksStatus }) {
  const [partyId, setPartyId] = useState<string | null>(null);
  return partyId === null ? <PartiesList onOpen={setPartyId} /> : <PartyLedgerView partyId={partyId} onBack={() => setPartyId(null)} />;
}
