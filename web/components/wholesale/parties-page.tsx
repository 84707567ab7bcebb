"use client";

// The party directory: search, the add / edit form, the delete that must be
// confirmed by typing the name, and a party's history with its ledger.
import { ArrowLeft } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import { wholesaleStaffHome } from "@/lib/access/warehouse-access";
import { canManageParties, canPlacePartyOrders } from "@/lib/access/wholesale-staff-access";
import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import { GST_STATE_NAMES } from "@/lib/vocabulary/gst-states";
import {
  draftOfParty,
  EMPTY_PARTY_DRAFT,
  PARTY_NAME_MAX,
  PARTY_PATHS,
  PARTY_TEXTS as TEXTS,
  partyBodyOf,
  partyContactLine,
  partyGstinInput,
  partyListAnswerSchema,
  partyListPath,
  partyNameConfirmed,
  partyPhoneInput,
  partySearchScheduler,
  stateFromGstin,
  type PartyDraft,
  type WholesaleParty,
} from "@/lib/wholesale/parties";
import {
  dispatchText,
  ledgerRows,
  orderLineText,
  orderQuantityLine,
  orderStatusLine,
  PARTY_LEDGER_TEXTS as LEDGER,
  partyHistorySchema,
  type PartyHistory,
} from "@/lib/wholesale/party-ledger";
import { formatPaise } from "@/lib/money/money";

const STATE_OPTIONS = Object.entries(GST_STATE_NAMES).sort(([a], [b]) => a.localeCompare(b));

function messageOf(error: unknown): string | undefined {
  return error instanceof Error && error.message.trim() !== "" ? error.message : undefined;
}

function PartyForm({
  editing,
  onSaved,
  onCancel,
}: {
  editing: WholesaleParty | null;
  onSaved: () => void;
  onCancel: () => void;
}) {
  const { toast } = useToast();
  const [draft, setDraft] = useState<PartyDraft>(editing ? draftOfParty(editing) : { ...EMPTY_PARTY_DRAFT });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (busy) return;
    const outcome = partyBodyOf(draft);
    if (!outcome.ok) {
      setError(outcome.message);
      return;
    }
    setError(null);
    setBusy(true);
    try {
      await apiFetch(editing ? PARTY_PATHS.one(editing.id) : PARTY_PATHS.list, {
        method: editing ? "PATCH" : "POST",
        body: JSON.stringify(outcome.body),
      });
      toast({ title: editing ? TEXTS.updated : TEXTS.saved, variant: "success" });
      setDraft({ ...EMPTY_PARTY_DRAFT });
      onSaved();
    } catch (failure) {
      const description = messageOf(failure);
      toast({ title: editing ? TEXTS.updateFailed : TEXTS.saveFailed, variant: "destructive", ...(description ? { description } : {}) });
    } finally {
      setBusy(false);
    }
  }

  return (
    <Card>
      <CardHeader>
        <CardTitle>{editing ? TEXTS.formEdit : TEXTS.formAdd}</CardTitle>
        <CardDescription>{TEXTS.formHint}</CardDescription>
      </CardHeader>
      <CardContent>
        <form className="grid gap-3 sm:grid-cols-2" onSubmit={(event) => void submit(event)} noValidate>
          <div className="flex flex-col gap-1 sm:col-span-2">
            <Label htmlFor="party-name">{TEXTS.name}</Label>
            <Input
              id="party-name"
              value={draft.displayName}
              maxLength={PARTY_NAME_MAX}
              placeholder={TEXTS.namePlaceholder}
              onChange={(event) => setDraft({ ...draft, displayName: event.target.value })}
            />
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="party-phone">{TEXTS.phone}</Label>
            <Input
              id="party-phone"
              inputMode="numeric"
              value={draft.phone}
              placeholder={TEXTS.phonePlaceholder}
              onChange={(event) => setDraft({ ...draft, phone: partyPhoneInput(event.target.value) })}
            />
          </div>
          <div className="flex flex-col gap-1">
            <Label htmlFor="party-gstin">{TEXTS.gstin}</Label>
            <Input
              id="party-gstin"
              value={draft.gstin}
              onChange={(event) => {
                const gstin = partyGstinInput(event.target.value);
                setDraft({ ...draft, gstin, stateCode: stateFromGstin(gstin) ?? draft.stateCode });
              }}
            />
          </div>
          <label className="flex flex-col gap-1 text-sm font-medium">
            {TEXTS.state}
            <select
              aria-label={TEXTS.state}
              className="h-9 rounded-md border border-neutral-300 bg-transparent px-2 text-sm dark:border-neutral-700"
              value={draft.stateCode}
              onChange={(event) => setDraft({ ...draft, stateCode: event.target.value })}
            >
              <option value="">{TEXTS.selectState}</option>
              {STATE_OPTIONS.map(([code, name]) => (
                <option key={code} value={code}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          {error ? (
            <p role="alert" className="text-sm text-red-600 sm:col-span-2">
              {error}
            </p>
          ) : null}
          <div className="flex gap-2 sm:col-span-2">
            <Button type="submit" disabled={busy}>
              {TEXTS.save}
            </Button>
            <Button type="button" variant="outline" onClick={onCancel}>
              {TEXTS.cancel}
            </Button>
          </div>
        </form>
      </CardContent>
    </Card>
  );
}

function DeletePartyDialog({ party, onClose, onDeleted }: { party: WholesaleParty; onClose: () => void; onDeleted: () => void }) {
  const { toast } = useToast();
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const matches = partyNameConfirmed(typed, party.displayName);

  async function confirm() {
    if (busy) return;
    if (!matches) {
      toast({ title: TEXTS.mismatchTitle, description: TEXTS.mismatchBody(party.displayName), variant: "destructive" });
      return;
    }
    setBusy(true);
    try {
      await apiFetch(PARTY_PATHS.one(party.id), { method: "DELETE", body: JSON.stringify({ confirmDisplayName: typed.trim() }) });
      toast({ title: TEXTS.deleted, variant: "success" });
      onDeleted();
    } catch (failure) {
      const description = messageOf(failure);
      toast({ title: TEXTS.deleteFailed, variant: "destructive", ...(description ? { description } : {}) });
    } finally {
      setBusy(false);
    }
  }

  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{TEXTS.deleteTitle}</DialogTitle>
          <DialogDescription>{TEXTS.deleteBody}</DialogDescription>
        </DialogHeader>
        <p className="text-sm font-medium">{TEXTS.deleteParty(party.displayName)}</p>
        <Input aria-label={TEXTS.deletePlaceholder} placeholder={TEXTS.deletePlaceholder} value={typed} onChange={(event) => setTyped(event.target.value)} />
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            {TEXTS.cancel}
          </Button>
          <Button type="button" variant="destructive" disabled={!matches || busy} onClick={() => void confirm()}>
            {TEXTS.deleteConfirm}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function PartyHistoryView({
  history,
  canManage,
  onBack,
  onDelete,
}: {
  history: PartyHistory;
  canManage: boolean;
  onBack: () => void;
  onDelete: () => void;
}) {
  const { party, ledger, orders } = history;
  const timeZone = useAuthStore((state) => state.timezone);
  const rows = ledger ? ledgerRows(ledger, timeZone) : [];
  return (
    <div className="flex flex-col gap-4">
      <div>
        <Button type="button" variant="ghost" size="sm" onClick={onBack}>
          <ArrowLeft className="size-4" aria-hidden /> {TEXTS.allParties}
        </Button>
        <h2 className="mt-2 text-xl font-semibold">{party.displayName}</h2>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{partyContactLine(party)}</p>
      </div>
      {ledger ? (
        <Card>
          <CardHeader className="flex flex-row items-start justify-between gap-2">
            <div>
              <CardTitle>{LEDGER.ledgerTitle}</CardTitle>
              <CardDescription>{LEDGER.ledgerHint}</CardDescription>
            </div>
            {canManage ? (
              <Button type="button" variant="destructive" size="sm" onClick={onDelete}>
                {LEDGER.deleteParty}
              </Button>
            ) : null}
          </CardHeader>
          <CardContent>
            <p className="mb-2 text-sm">{LEDGER.opening(formatPaise(ledger.openingBalancePaise))}</p>
            <Table aria-label={LEDGER.tableTitle(party.displayName)}>
              <TableHeader>
                <TableRow>
                  <TableHead>{LEDGER.colDate}</TableHead>
                  <TableHead>{LEDGER.colParticulars}</TableHead>
                  <TableHead className="text-right">{LEDGER.colDebit}</TableHead>
                  <TableHead className="text-right">{LEDGER.colCredit}</TableHead>
                  <TableHead className="text-right">{LEDGER.colBalance}</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {rows.map((row) => (
                  <TableRow key={row.key}>
                    <TableCell>{row.date}</TableCell>
                    <TableCell>{row.particulars}</TableCell>
                    <TableCell className="text-right">{row.debit}</TableCell>
                    <TableCell className="text-right">{row.credit}</TableCell>
                    <TableCell className="text-right">{row.balance}</TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
            {ledger.lines.length === 0 ? <p className="mt-2 text-sm text-neutral-500">{LEDGER.emptyLedger}</p> : null}
          </CardContent>
        </Card>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{LEDGER.ordersTitle}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          {orders.length === 0 ? <p className="text-sm text-neutral-500">{LEDGER.emptyOrders}</p> : null}
          {orders.map((order) => (
            <div key={order.id} className="rounded-md border border-neutral-200 p-3 text-sm dark:border-neutral-800">
              <AppLink href={`/wholesale/orders/${order.id}`} className="font-semibold underline">
                {order.orderNumber}
              </AppLink>
              <p className="text-neutral-600 dark:text-neutral-400">{orderStatusLine(order, timeZone)}</p>
              <p>{orderQuantityLine(order)}</p>
              <ul className="mt-1 list-disc pl-5">
                {order.lines.map((line, index) => (
                  <li key={index}>{orderLineText(line)}</li>
                ))}
              </ul>
              {order.dispatches.length > 0 ? (
                <div className="mt-2">
                  <p className="font-medium">{LEDGER.dispatch}</p>
                  <ul className="pl-2">
                    {order.dispatches.map((dispatch, index) => (
                      <li key={index}>{dispatchText(dispatch, timeZone)}</li>
                    ))}
                  </ul>
                </div>
              ) : null}
            </div>
          ))}
        </CardContent>
      </Card>
    </div>
  );
}

export function PartiesPage() {
  const { toast } = useToast();
  const role = useAuthStore((state) => state.role);
  const access = useAuthStore((state) => state.linkedStaffAccess);
  const canManage = canManageParties(access, role);
  const backHref = canPlacePartyOrders(access, role) ? "/wholesale/orders" : wholesaleStaffHome(access, role);
  const [search, setSearch] = useState("");
  const [parties, setParties] = useState<WholesaleParty[]>([]);
  const [loading, setLoading] = useState(true);
  const [form, setForm] = useState<{ editing: WholesaleParty | null } | null>(null);
  const [deleting, setDeleting] = useState<WholesaleParty | null>(null);
  const [history, setHistory] = useState<PartyHistory | null>(null);
  const [historyLoading, setHistoryLoading] = useState(false);
  const lastSearch = useRef("");
  const requestSeq = useRef(0);

  const load = useCallback(async (text: string) => {
    lastSearch.current = text;
    const seq = ++requestSeq.current;
    setLoading(true);
    try {
      const answer = partyListAnswerSchema.parse(await apiFetch<unknown>(partyListPath(text)));
      if (seq === requestSeq.current) setParties(answer.parties);
    } catch {
      if (seq === requestSeq.current) setParties([]);
    } finally {
      if (seq === requestSeq.current) setLoading(false);
    }
  }, []);

  const scheduler = useMemo(() => partySearchScheduler((text) => void load(text)), [load]);
  useEffect(() => {
    scheduler.typed(search);
  }, [scheduler, search]);
  useEffect(() => () => scheduler.dispose(), [scheduler]);

  const reload = () => void load(lastSearch.current);

  async function openParty(party: WholesaleParty) {
    setHistoryLoading(true);
    try {
      setHistory(partyHistorySchema.parse(await apiFetch<unknown>(PARTY_PATHS.history(party.id))));
    } catch (failure) {
      const description = messageOf(failure);
      toast({ title: TEXTS.historyFailed, variant: "destructive", ...(description ? { description } : {}) });
    } finally {
      setHistoryLoading(false);
    }
  }

  function afterDelete(party: WholesaleParty) {
    setDeleting(null);
    if (history?.party.id === party.id) setHistory(null);
    if (form?.editing?.id === party.id) setForm(null);
    reload();
  }

  return (
    <PageContainer width="wide">
      <AppLink href={backHref} className="mb-2 inline-flex items-center gap-1 text-sm text-neutral-600 hover:underline dark:text-neutral-400">
        <ArrowLeft className="size-4" aria-hidden /> {backHref === "/wholesale/orders" ? TEXTS.backOrders : TEXTS.back}
      </AppLink>
      <PageHeader
        title={TEXTS.title}
        description={TEXTS.intro}
        actions={
          canManage ? (
            <Button type="button" onClick={() => setForm({ editing: null })}>
              {TEXTS.add}
            </Button>
          ) : null
        }
      />
      {historyLoading ? <p className="mb-3 text-sm text-neutral-500">{TEXTS.historyLoading}</p> : null}
      {history ? (
        <PartyHistoryView
          history={history}
          canManage={canManage}
          onBack={() => setHistory(null)}
          onDelete={() => setDeleting(history.party as WholesaleParty)}
        />
      ) : (
        <div className="flex flex-col gap-4">
          {form && canManage ? (
            <PartyForm
              key={form.editing?.id ?? "new"}
              editing={form.editing}
              onCancel={() => setForm(null)}
              onSaved={() => {
                setForm(null);
                reload();
              }}
            />
          ) : null}
          <Input aria-label={TEXTS.searchPlaceholder} placeholder={TEXTS.searchPlaceholder} value={search} onChange={(event) => setSearch(event.target.value)} />
          <p className="text-xs text-neutral-500">{TEXTS.tapHint}</p>
          {loading ? <p className="text-sm text-neutral-500">{TEXTS.loading}</p> : null}
          {!loading && parties.length === 0 ? <p className="text-sm text-neutral-500">{canManage ? TEXTS.emptyManage : TEXTS.emptyView}</p> : null}
          {parties.length > 0 ? (
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>{TEXTS.colName}</TableHead>
                  <TableHead>{TEXTS.colPhone}</TableHead>
                  <TableHead>{TEXTS.colGstin}</TableHead>
                  <TableHead>{TEXTS.colState}</TableHead>
                  <TableHead>{TEXTS.colActions}</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {parties.map((party) => (
                  <TableRow key={party.id}>
                    <TableCell>
                      <button type="button" className="font-medium underline-offset-2 hover:underline" onClick={() => void openParty(party)}>
                        {party.displayName}
                      </button>
                    </TableCell>
                    <TableCell>{party.phone ?? ""}</TableCell>
                    <TableCell>{party.gstin ?? ""}</TableCell>
                    <TableCell>{party.stateCode ?? ""}</TableCell>
                    <TableCell className="flex gap-1">
                      <Button type="button" size="sm" variant="outline" onClick={() => void openParty(party)}>
                        {TEXTS.ledger}
                      </Button>
                      {canManage ? (
                        <>
                          <Button type="button" size="sm" variant="outline" onClick={() => setForm({ editing: party })}>
                            {TEXTS.edit}
                          </Button>
                          <Button type="button" size="sm" variant="outline" onClick={() => setDeleting(party)}>
                            {TEXTS.delete}
                          </Button>
                        </>
                      ) : null}
                    </TableCell>
                  </TableRow>
                ))}
              </TableBody>
            </Table>
          ) : null}
        </div>
      )}
      {deleting ? <DeletePartyDialog party={deleting} onClose={() => setDeleting(null)} onDeleted={() => afterDelete(deleting)} /> : null}
    </PageContainer>
  );
}
