"use client";
// The tax tools of the books: HSN/SAC codes per item, TDS/TCS, the GST
// autopilot and e-invoicing. The client computes no tax: it shows the
// server's answers and sends the user's decisions, each button disabled
// while its request runs.
import { useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import { apiFetch } from "@/lib/api/api-client";
import { INVOICE_SETTINGS_PATH } from "@/lib/books/books-overview";
import { booksHref, toPeriodKey } from "@/lib/books/books-location";
import { attemptLine, certificateRequest, cleanHsnCode, einvoiceLine, ewayDistanceKm, foundBillLine, ewayThresholdRupees, hsnDecision, tdsRecordRequest, vehicleNumber, type HsnDecision } from "@/lib/books/books-requests";
import { AUTOPILOT_SWITCHES, autopilotSwitchEditable, type AutopilotKey } from "@/lib/books/books-setup";
import { booksTimeText } from "@/lib/books/books-time";
import { TAX_TEXTS as T } from "@/lib/books/ledger-texts";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { formatPaise } from "@/lib/money/money";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { shopHref } from "@/lib/shell/shop-branch";
import { cn } from "@/lib/utils";

import { BooksNotice } from "./books-notice";
import { errorMessage, useBooksOrg, useBooksRead } from "./books-queries";
import { useBooksWrite } from "./books-write";

type Props = { period: string | null; status: BooksStatus };


// ---------------------------------------------------------------------------
// HSN/SAC

interface HsnRow {
  entityType: string;
  entityId: string;
  label: string;
  hsnSac: string | null;
  issues: { message: string }[];
  suggestion: { code: string; description: string; confidence: number } | null;
}

function HsnEditor({ row, mode, onClose }: { row: HsnRow; mode: "review" | "manual"; onClose: () => void }) {
  const { busy, run } = useBooksWrite();
  const [manual, setManual] = useState(mode === "manual");
  const [typed, setTyped] = useState(row.hsnSac ?? "");
  const send = async (decision: HsnDecision | { error: string }) => {
    if ("error" in decision) return;
    const saved = await run(
      "hsn",
      () => apiFetch("/api/v1/gst/hsn-sac", { method: "POST", body: JSON.stringify(decision) }).then(() => (decision.decisionAction === "REJECT" ? T.dismissed : T.codeSaved)),
      T.codeFailed,
    );
    if (saved) onClose();
  };
  if (!manual && row.suggestion) {
    return (
      <div className="space-y-2 rounded-md border border-neutral-300 p-3 text-sm dark:border-neutral-700" role="dialog" aria-label={T.confirmTitle}>
        <p className="font-medium">{T.confirmTitle}</p>
        <p>{T.confirmQuestion(row.label, row.suggestion.code)}</p>
        <p className="text-neutral-600">{row.suggestion.description}</p>
        <p>{row.hsnSac ? T.currentIs(row.hsnSac) : T.noCodeYet}</p>
        <div className="flex flex-wrap gap-2">
          <Button size="sm" disabled={busy !== null} onClick={() => void send(hsnDecision(row, "ACCEPT"))}>
            {T.yesApply}
          </Button>
          <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void send(hsnDecision(row, "REJECT"))}>
            {T.noKeep}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setManual(true)}>
            {T.enterDifferent}
          </Button>
        </div>
      </div>
    );
  }
  const invalid = typed.trim() !== "" && cleanHsnCode(typed) === null;
  return (
    <div className="space-y-2 rounded-md border border-neutral-300 p-3 text-sm dark:border-neutral-700" role="dialog" aria-label={T.manualTitle}>
      <p className="font-medium">{T.manualTitle}</p>
      <p>{T.manualSet(row.label)}</p>
      <p className="text-neutral-600">{T.manualHint}</p>
      <Input aria-label={T.codeField} placeholder={T.codePlaceholder} value={typed} onChange={(event) => setTyped(event.target.value)} className="w-48 font-mono" />
      {invalid ? <p className="text-red-700">{T.hsnDigitsHint}</p> : null}
      <p className="text-neutral-600">{row.suggestion ? T.catalogSuggestion(row.suggestion.code, row.suggestion.description) : T.noCatalogMatch}</p>
      <div className="flex gap-2">
        <Button size="sm" variant="ghost" onClick={onClose}>
          {T.cancel}
        </Button>
        <Button size="sm" disabled={busy !== null || cleanHsnCode(typed) === null} onClick={() => void send(hsnDecision(row, "CHANGE", typed))}>
          {busy ? T.saving : T.saveCode}
        </Button>
      </div>
    </div>
  );
}

export function HsnSection(_props: Props) {
  const { can } = useBooksOrg();
  const verify = useBooksRead<{ packageVersion: string; rows: HsnRow[] }>("hsn-sac", "verify", "/api/v1/gst/hsn-sac?view=verify");
  const [open, setOpen] = useState<{ id: string; mode: "review" | "manual" } | null>(null);
  const rows = (verify.data?.rows ?? []).filter((row) => row.entityType === "inventory_item");
  const missing = rows.filter((row) => !row.hsnSac).length;
  const review = rows.filter((row) => row.issues.length > 0).length;
  return (
    <Card data-testid="books-hsn">
      <CardHeader>
        <CardTitle>{T.hsnTitle}</CardTitle>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.hsnIntro}</p>
      </CardHeader>
      <CardContent className="space-y-2 text-sm">
        {verify.isLoading ? (
          <p>{T.loadingHsn}</p>
        ) : rows.length === 0 ? (
          <p>{T.noItems}</p>
        ) : (
          <>
            <p className="text-neutral-600">{T.hsnCounts(verify.data?.packageVersion ?? "", rows.length, missing, review)}</p>
            <table className="w-full">
              <thead>
                <tr className="border-b text-left">
                  <th>{T.item}</th>
                  <th>{T.currentCode}</th>
                  <th>{T.status}</th>
                  <th>{T.suggested}</th>
                  <th>{T.action}</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((row) => {
                  const needsWork = row.issues.length > 0 || !row.hsnSac;
                  return (
                    <tr key={row.entityId} className="border-b align-top" data-testid="hsn-row">
                      <td>{row.label}</td>
                      <td className="font-mono">{row.hsnSac ?? "—"}</td>
                      <td>{row.issues[0]?.message ?? T.ok}</td>
                      <td>{row.suggestion ? <span><span className="font-mono">{row.suggestion.code}</span> {T.match(row.suggestion.description, row.suggestion.confidence)}</span> : T.notInCatalog}</td>
                      <td className="space-y-1">
                        {can("accounts.manage_coa") ? (
                          open?.id === row.entityId ? (
                            <HsnEditor row={row} mode={open.mode} onClose={() => setOpen(null)} />
                          ) : needsWork ? (
                            <div className="flex gap-1">
                              {row.suggestion ? (
                                <Button size="sm" variant="outline" onClick={() => setOpen({ id: row.entityId, mode: "review" })}>
                                  {T.review}
                                </Button>
                              ) : null}
                              <Button size="sm" variant="ghost" onClick={() => setOpen({ id: row.entityId, mode: "manual" })}>
                                {T.enterCode}
                              </Button>
                            </div>
                          ) : (
                            <Button size="sm" variant="ghost" onClick={() => setOpen({ id: row.entityId, mode: "manual" })}>
                              {T.edit}
                            </Button>
                          )
                        ) : null}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </>
        )}
      </CardContent>
    </Card>
  );
}

// ---------------------------------------------------------------------------
// TDS / TCS

interface TdsSummary {
  eventCount: number;
  tds: { basePaise: string; amountPaise: string };
  tcs: { basePaise: string; amountPaise: string };
  bySection: { sectionCode: string; kind: string; amountPaise: string }[];
  byParty: { partyId: string; partyName: string; sectionCode: string; kind: string; basePaise: string; amountPaise: string }[];
}

interface TdsSection {
  sectionCode: string;
  kind: string;
  rateBps: number;
  description: string;
  thresholdPaise: string | null;
}

interface TdsEvent {
  id: string;
  kind: string;
  sectionCode: string;
  status: string;
  sourceEntityType: string | null;
  party: { displayName: string } | null;
  basePaise: string;
  amountPaise: string;
}

export function TdsSectionView({ period }: Props) {
  const { can } = useBooksOrg();
  const periodKey = toPeriodKey(period);
  const key = periodKey ?? "none";
  const automation = useBooksRead<{ tdsOnPayments: boolean; tcsOnSales: boolean; promptBeforePost: boolean }>("tds-automation", "all", "/api/v1/tds/automation");
  const summary = useBooksRead<TdsSummary>("tds-summary", key, `/api/v1/tds?view=summary&periodKey=${periodKey}`, periodKey !== null);
  const sections = useBooksRead<{ packageVersion: string; sections: TdsSection[] }>("tds-sections", "all", "/api/v1/tds?view=sections");
  const events = useBooksRead<TdsEvent[]>("tds-events", key, `/api/v1/tds?view=events&periodKey=${periodKey}`, periodKey !== null);
  const certificates = useBooksRead<{ id: string; formType: string; certificateNo: string; sectionCode: string; amountPaise: string }[]>("tds-certificates", key, `/api/v1/tds?view=certificates&periodKey=${periodKey}`, periodKey !== null);
  const { busy, run } = useBooksWrite();
  const [section, setSection] = useState("194J");
  const [base, setBase] = useState("");
  const [narration, setNarration] = useState("");
  const [certNo, setCertNo] = useState("");
  const [certAmount, setCertAmount] = useState("");
  const [error, setError] = useState<string | null>(null);
  const mayEdit = can("accounts.tds");
  const toggle = (field: "tdsOnPayments" | "tcsOnSales", value: boolean) =>
    void run(field, () => apiFetch("/api/v1/tds/automation", { method: "PATCH", body: JSON.stringify({ [field]: value }) }).then(() => T.automation), T.automationFailed);
  const record = () => {
    const request = tdsRecordRequest(section, base, narration, new Date());
    if ("error" in request) {
      setError(request.error);
      return;
    }
    setError(null);
    void run(
      "record",
      async () => {
        const event = await apiFetch<TdsEvent>("/api/v1/tds", { method: "POST", body: JSON.stringify(request) });
        setBase("");
        setNarration("");
        return T.recorded(event.kind, event.sectionCode, formatPaise(event.amountPaise), formatPaise(event.basePaise));
      },
      T.recordFailed,
    );
  };
  const issue = () => {
    const request = certificateRequest(section, certNo, certAmount, periodKey ?? "", new Date());
    if ("error" in request) {
      setError(request.error);
      return;
    }
    setError(null);
    void run(
      "certificate",
      async () => {
        await apiFetch("/api/v1/tds", { method: "POST", body: JSON.stringify(request) });
        setCertNo("");
        setCertAmount("");
        return T.certificateRecorded;
      },
      T.certificateFailed,
    );
  };
  const data = summary.data;
  return (
    <div className="space-y-4 text-sm" data-testid="books-tds">
      <Card>
        <CardHeader>
          <CardTitle>{T.automation}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          {!automation.data ? (
            <p>{T.loadingAutomation}</p>
          ) : (
            <>
              <p>
                {T.promptFirst}
                <AppLink className="text-sky-700 underline dark:text-sky-400" href={booksHref({ area: "accounts", section: "parties", period })}>
                  {T.partiesLink}
                </AppLink>
                .
              </p>
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={automation.data.tdsOnPayments} disabled={!mayEdit || busy !== null} onChange={(event) => toggle("tdsOnPayments", event.target.checked)} />
                {T.tdsOnPayments}
              </label>
              <label className="flex items-center gap-2">
                <input type="checkbox" checked={automation.data.tcsOnSales} disabled={!mayEdit || busy !== null} onChange={(event) => toggle("tcsOnSales", event.target.checked)} />
                {T.tcsOnSales}
              </label>
              <label className="flex items-center gap-2">
                <input type="checkbox" checked disabled readOnly />
                {T.promptBeforePost}
              </label>
            </>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.guideTitle}</CardTitle>
        </CardHeader>
        <CardContent>
          <ul className="list-disc space-y-1 pl-5">
            <li>{T.guideTds}</li>
            <li>{T.guideTcs}</li>
            <li>{T.guideRecord}</li>
          </ul>
        </CardContent>
      </Card>
      {periodKey ? (
        <Card data-testid="tds-summary">
          <CardHeader>
            <CardTitle>{T.summaryTitle(periodKey)}</CardTitle>
          </CardHeader>
          <CardContent className="space-y-1">
            {!data || data.eventCount === 0 ? (
              <p>{T.noEvents}</p>
            ) : (
              <>
                <p>{T.eventsThisPeriod(data.eventCount)}</p>
                <p>{`${T.tdsPayable}: ${formatPaise(data.tds.amountPaise)} ${T.baseOf(formatPaise(data.tds.basePaise))}`}</p>
                <p>{`${T.tcsPayable}: ${formatPaise(data.tcs.amountPaise)} ${T.baseOf(formatPaise(data.tcs.basePaise))}`}</p>
                <ul>
                  {data.bySection.map((row) => (
                    <li key={`${row.sectionCode}-${row.kind}`}>{`${row.sectionCode} · ${row.kind}: ${formatPaise(row.amountPaise)}`}</li>
                  ))}
                </ul>
              </>
            )}
          </CardContent>
        </Card>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{T.sectionMaster}</CardTitle>
        </CardHeader>
        <CardContent>
          {!sections.data ? (
            <p>{T.loadingSections}</p>
          ) : (
            <>
              <p className="text-neutral-600">{T.packageLine(sections.data.packageVersion)}</p>
              <ul className="space-y-1">
                {sections.data.sections.map((entry) => (
                  <li key={entry.sectionCode}>
                    <span className="font-medium">{T.sectionLine(entry.sectionCode, entry.kind, entry.rateBps)}</span> — {entry.description}
                    {entry.thresholdPaise ? <span className="text-neutral-500"> · {T.threshold(formatPaise(entry.thresholdPaise))}</span> : null}
                  </li>
                ))}
              </ul>
            </>
          )}
        </CardContent>
      </Card>
      {mayEdit ? (
        <Card data-testid="tds-record">
          <CardHeader>
            <CardTitle>{T.recordTitle}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-wrap items-end gap-2">
            <NativeSelect label={T.section} value={section} options={(sections.data?.sections ?? [{ sectionCode: "194J" }]).map((entry) => ({ value: entry.sectionCode, label: entry.sectionCode }))} onChange={setSection} />
            <Input aria-label={T.baseAmount} placeholder={T.baseAmount} value={base} onChange={(event) => setBase(event.target.value)} className="w-40" />
            <Input aria-label={T.narration} placeholder={T.narration} value={narration} onChange={(event) => setNarration(event.target.value)} className="w-56" />
            <Button data-testid="tds-record-post" disabled={busy !== null || base.trim() === "" || periodKey === null} onClick={record}>
              {busy === "record" ? T.recording : T.recordPost}
            </Button>
            {error ? <p className="w-full text-red-700">{error}</p> : null}
          </CardContent>
        </Card>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{T.partyRegister}</CardTitle>
        </CardHeader>
        <CardContent>
          {(data?.byParty ?? []).length === 0 ? (
            <p>{T.noPartyRegister}</p>
          ) : (
            <ul>
              {data?.byParty.map((row, index) => (
                <li key={index}>{`${row.partyName} · ${row.sectionCode} · ${row.kind} · ${formatPaise(row.basePaise)} · ${formatPaise(row.amountPaise)}`}</li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.recentEvents}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-3">
          {(events.data ?? []).length === 0 ? (
            <p>{T.noPeriodEvents}</p>
          ) : (
            <ul className="space-y-1" data-testid="tds-events">
              {events.data?.map((event) => (
                <li key={event.id}>
                  <p>
                    {T.eventLine(event.kind, event.sectionCode, event.status)}
                    {event.sourceEntityType ? ` · ${T.auto}` : ""}
                  </p>
                  <p className="text-neutral-600">{T.eventBase(event.party?.displayName ?? T.noParty, formatPaise(event.basePaise), formatPaise(event.amountPaise))}</p>
                </li>
              ))}
            </ul>
          )}
          <p className="font-medium">{T.certificates}</p>
          <ul>
            {(certificates.data ?? []).map((certificate) => (
              <li key={certificate.id}>{T.certificateLine(certificate.formType, certificate.certificateNo, certificate.sectionCode, formatPaise(certificate.amountPaise))}</li>
            ))}
          </ul>
          {mayEdit && periodKey ? (
            <div className="flex flex-wrap items-end gap-2">
              <Input aria-label={T.certificateNo} placeholder={T.certificateNo} value={certNo} onChange={(event) => setCertNo(event.target.value)} className="w-40" />
              <Input aria-label={T.amount} placeholder={T.amount} value={certAmount} onChange={(event) => setCertAmount(event.target.value)} className="w-32" />
              <Button variant="outline" disabled={busy !== null} onClick={issue}>
                {busy === "certificate" ? T.saving : T.issueCertificate}
              </Button>
            </div>
          ) : null}
        </CardContent>
      </Card>
    </div>
  );
}

// ---------------------------------------------------------------------------
// GST autopilot

interface Autopilot {
  config: Record<AutopilotKey, boolean>;
  status: { lastRun: { ranAt: string; periodKey: string; outcome: string; actions: string[] } | null };
}

interface RunAnswer {
  skipped?: boolean;
  message?: string | null;
  reason?: string | null;
  periodKey?: string;
  outcome?: string;
  actions?: string[];
}

export function runAnswerText(answer: RunAnswer, periodKey: string): string {
  if (answer.skipped) {
    if (answer.message) return answer.message;
    if (answer.reason === "no valid gstin") return T.skippedGstin;
    return T.skipped(answer.reason || T.unknownReason);
  }
  return T.finished(answer.periodKey ?? periodKey, answer.outcome ?? "", answer.actions ?? []);
}

export function AutopilotSection({ period, status }: Props) {
  const { can } = useBooksOrg();
  const { branchKey } = useShopBranchKey();
  const autopilot = useBooksRead<Autopilot>("gst-automation", "all", "/api/v1/gst/automation");
  const { busy, run } = useBooksWrite();
  const periodKey = toPeriodKey(period);
  const mayManage = can("settings.manage");
  if (autopilot.isLoading) return <p className="text-sm">{T.loadingAutopilot}</p>;
  const data = autopilot.data;
  if (!data?.config || !data.status) return <p className="text-sm">{T.autopilotLoadFailed}</p>;
  const enabled = data.config.enabled === true;
  const change = (key: AutopilotKey, value: boolean) =>
    void run(key, () => apiFetch("/api/v1/gst/automation", { method: "PATCH", body: JSON.stringify({ [key]: value }) }).then(() => T.autopilotTitle), T.autopilotFailed);
  const runNow = () =>
    void run("run", () => apiFetch<RunAnswer>("/api/v1/gst/automation/run", { method: "POST", body: JSON.stringify({ periodKey }) }).then((answer) => runAnswerText(answer, periodKey ?? "")), T.runFailed);
  const last = data.status.lastRun;
  return (
    <div className="space-y-4 text-sm" data-testid="books-autopilot">
      {status.gstinConfigured === false ? (
        <div className="rounded-md border border-amber-300 bg-amber-50 p-3 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100">
          {T.gstinWarning}{" "}
          <AppLink className="underline" href={shopHref(INVOICE_SETTINGS_PATH, branchKey)}>
            {T.openInvoiceSettings}
          </AppLink>
        </div>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{T.autopilotTitle}</CardTitle>
          <p className="text-neutral-600 dark:text-neutral-400">{T.autopilotIntro}</p>
        </CardHeader>
        <CardContent className="space-y-2">
          {AUTOPILOT_SWITCHES.map((entry) => (
            <label key={entry.key} className="flex items-start gap-2" data-testid={`autopilot-${entry.key}`}>
              <input
                type="checkbox"
                className="mt-1"
                checked={data.config[entry.key] === true}
                disabled={!autopilotSwitchEditable(entry.key, mayManage, enabled, busy !== null)}
                onChange={(event) => change(entry.key, event.target.checked)}
              />
              <span>
                <span className="font-medium">{entry.label}</span>
                <span className="block text-neutral-600 dark:text-neutral-400">{entry.description}</span>
              </span>
            </label>
          ))}
          {!mayManage ? <p className="text-neutral-600">{T.ownerOnly}</p> : null}
          {mayManage ? (
            <Button data-testid="autopilot-run" disabled={!autopilotSwitchEditable("runNow", mayManage, enabled, busy !== null) || periodKey === null} onClick={runNow}>
              {busy === "run" ? T.running : T.runNow}
            </Button>
          ) : null}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.lastRun}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-1">
          {!last ? (
            <p>{T.notRunYet}</p>
          ) : (
            <>
              <p>{`${T.ran} ${booksTimeText(last.ranAt)}`}</p>
              <p>{`${T.period} ${last.periodKey}`}</p>
              <p>
                {T.outcome}{" "}
                <span className={cn(last.outcome === "completed" && "text-emerald-700", last.outcome === "exceptions" && "text-amber-700")}>{last.outcome}</span>
              </p>
              {last.actions.length === 0 ? (
                <p>{T.noActions}</p>
              ) : (
                <ul className="list-disc pl-5">
                  {last.actions.slice(0, 6).map((action, index) => (
                    <li key={index}>{action}</li>
                  ))}
                  {last.actions.length > 6 ? <li>{T.moreActions(last.actions.length - 6)}</li> : null}
                </ul>
              )}
            </>
          )}
        </CardContent>
      </Card>
    </div>
  );
}

// ---------------------------------------------------------------------------
// E-invoice and e-way

interface IrpConfig {
  provider: "SANDBOX" | "GSP_STUB";
  eWayThresholdRupees: number;
  autoIssueOnSale: boolean;
}

interface EinvoiceEntry {
  shopSaleId: string;
  shopSale: { billNumber: string | null } | null;
  status: string;
  provider?: string | null;
  irn: string | null;
  errorMessage: string | null;
}

interface Attempt {
  id: string;
  operation: string;
  provider: string;
  status: string;
  errorMessage: string | null;
  createdAt: string;
}

const isSandbox = (provider: string | null | undefined) => provider === "SANDBOX" || provider === "GSP_STUB";

export function EinvoiceSection(_props: Props) {
  const { can } = useBooksOrg();
  const allowed = can("accounts.einvoice");
  const config = useBooksRead<IrpConfig>("irp-config", "all", "/api/v1/gst/irp/config", allowed);
  const list = useBooksRead<EinvoiceEntry[]>("einvoices", "all", "/api/v1/books/einvoice", allowed);
  const attempts = useBooksRead<Attempt[]>("irp-attempts", "all", "/api/v1/gst/irp/attempts", allowed);
  const { busy, run } = useBooksWrite();
  const [threshold, setThreshold] = useState<string | null>(null);
  const [bill, setBill] = useState("");
  const [sale, setSale] = useState<{ id: string; billNumber: string | null } | null>(null);
  const [distance, setDistance] = useState("");
  const [vehicle, setVehicle] = useState("");
  if (!allowed) {
    return <BooksNotice title={T.einvoiceRequired} body={T.einvoiceRequiredBody} />;
  }
  const irp = config.data;
  const saveConfig = (patch: Partial<IrpConfig>) => void run("config", () => apiFetch("/api/v1/gst/irp/config", { method: "POST", body: JSON.stringify(patch) }).then(() => T.irpUpdated), T.irpFailed);
  const find = () =>
    void run(
      "find",
      async () => {
        try {
          const found = await apiFetch<{ id: string; billNumber: string | null }>(`/api/v1/books/sales/lookup?bill=${encodeURIComponent(bill.trim())}`);
          setSale(found);
          return foundBillLine(found, T);
        } catch {
          setSale(null);
          throw new Error(T.billNotFound);
        }
      },
      T.billNotFound,
    );
  const generateIrn = (saleId: string) =>
    void run(
      `irn:${saleId}`,
      async () => {
        const answer = await apiFetch<{ irn?: string | null; provider?: string | null }>("/api/v1/books/einvoice", { method: "POST", body: JSON.stringify({ saleId }) });
        return answer.irn ? T.irnShort(answer.irn, isSandbox(answer.provider)) : T.einvoiceSaved;
      },
      T.irnFailed,
    );
  const generateEway = (saleId: string) =>
    void run(
      "eway",
      async () => {
        const answer = await apiFetch<{ ewbNo?: string | null; provider?: string | null }>("/api/v1/books/eway", { method: "POST", body: JSON.stringify({ saleId, distanceKm: ewayDistanceKm(distance), vehicleNo: vehicleNumber(vehicle) }) });
        return answer.ewbNo ? T.ewayShort(answer.ewbNo, isSandbox(answer.provider)) : T.ewaySaved;
      },
      T.ewayFailed,
    );
  const cancel = (saleId: string) =>
    void run(`cancel:${saleId}`, () => apiFetch("/api/v1/gst/irp/cancel", { method: "POST", body: JSON.stringify({ kind: "einvoice", saleId, reason: T.cancelReason }) }).then(() => T.irnCancelled), T.cancelFailed);
  return (
    <div className="space-y-4 text-sm" data-testid="books-einvoice">
      <Card>
        <CardHeader>
          <CardTitle>{T.irpProvider}</CardTitle>
          <p className="text-neutral-600 dark:text-neutral-400">{T.irpProviderHint}</p>
        </CardHeader>
        {irp ? (
          <CardContent className="space-y-2">
            <div className="flex flex-wrap items-end gap-2">
              <NativeSelect
                label={T.provider}
                value={irp.provider}
                disabled={busy !== null}
                options={[
                  { value: "SANDBOX", label: T.sandbox },
                  { value: "GSP_STUB", label: T.gspStub },
                ]}
                onChange={(provider) => saveConfig({ provider })}
              />
              <label className="flex flex-col gap-1 text-xs font-medium text-neutral-600">
                {T.ewayThreshold}
                <Input
                  aria-label={T.ewayThreshold}
                  value={threshold ?? String(irp.eWayThresholdRupees)}
                  onChange={(event) => setThreshold(event.target.value)}
                  onBlur={() => {
                    if (threshold === null) return;
                    saveConfig({ eWayThresholdRupees: ewayThresholdRupees(threshold) });
                    setThreshold(null);
                  }}
                  className="w-36"
                />
              </label>
            </div>
            {irp.provider === "SANDBOX" ? <p className="text-amber-800 dark:text-amber-300">{T.sandboxNote}</p> : null}
            <p>{T.autoIssue(irp.autoIssueOnSale)}</p>
            <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => saveConfig({ autoIssueOnSale: !irp.autoIssueOnSale })}>
              {T.toggleAutoIssue}
            </Button>
          </CardContent>
        ) : null}
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.generateTitle}</CardTitle>
        </CardHeader>
        <CardContent className="space-y-2">
          <div className="flex flex-wrap items-end gap-2">
            <Input aria-label={T.billNumber} placeholder={T.billNumber} value={bill} onChange={(event) => setBill(event.target.value)} className="w-40" />
            <Button variant="outline" disabled={busy !== null || bill.trim() === ""} onClick={find}>
              {T.findBill}
            </Button>
          </div>
          <p data-testid="einvoice-selected">{foundBillLine(sale, T)}</p>
          <div className="flex flex-wrap items-end gap-2">
            <Button data-testid="generate-irn" disabled={busy !== null || sale === null} onClick={() => sale && generateIrn(sale.id)}>
              {T.generateIrn}
            </Button>
            <Input aria-label={T.distance} placeholder="50" value={distance} onChange={(event) => setDistance(event.target.value)} className="w-28" />
            <Input aria-label={T.vehicle} placeholder={T.vehicle} value={vehicle} onChange={(event) => setVehicle(event.target.value.toUpperCase())} className="w-36" />
            <Button variant="outline" disabled={busy !== null || sale === null} onClick={() => sale && generateEway(sale.id)}>
              {T.generateEway}
            </Button>
          </div>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.recentEinvoices}</CardTitle>
        </CardHeader>
        <CardContent>
          {(list.data ?? []).length === 0 ? (
            <p>{T.noEinvoices}</p>
          ) : (
            <ul className="space-y-1" data-testid="einvoice-list">
              {list.data?.map((entry) => (
                <li key={entry.shopSaleId} className="flex flex-wrap items-center gap-2">
                  <span>{einvoiceLine(entry)}</span>
                  {entry.status === "ISSUED" && entry.irn ? (
                    <Button size="sm" variant="ghost" disabled={busy !== null} onClick={() => cancel(entry.shopSaleId)}>
                      {T.cancelIrn}
                    </Button>
                  ) : null}
                  {entry.status === "PENDING" ? (
                    <Button size="sm" variant="ghost" disabled={busy !== null} onClick={() => generateIrn(entry.shopSaleId)}>
                      {T.retry}
                    </Button>
                  ) : null}
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.attemptLog}</CardTitle>
        </CardHeader>
        <CardContent>
          {(attempts.data ?? []).length === 0 ? (
            <p>{T.noAttempts}</p>
          ) : (
            <ul className="space-y-1 font-mono text-xs" data-testid="irp-attempts">
              {attempts.data?.slice(0, 20).map((entry) => (
                <li key={entry.id}>{attemptLine(entry, booksTimeText(entry.createdAt))}</li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
