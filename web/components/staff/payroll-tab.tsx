"use client";
// The staff hub's Payroll tab: the month, the manager's report, advance and
// generate buttons, the open advances and one card per entry. Typed amounts
// live here per entry and are dropped when the month changes.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { PayrollAdvancePanel } from "@/components/staff/payroll-advance-panel";
import { PayrollEntryCard } from "@/components/staff/payroll-entry-card";
import { StaffReportButton } from "@/components/staff/staff-report-button";
import { errorMessage, useRefreshStaff } from "@/components/staff/staff-queries";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { EmptyState } from "@/components/ui/empty-state";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  type EntryDraft,
  monthName,
  openAdvanceLines,
  PAYROLL_TEXTS as T,
  payrollEmptyHint,
  type PayrollAction,
  payrollRequest,
  type PayrollMonth,
  reportFileName,
  startingMonth,
} from "@/lib/staff/payroll";
import { PAYROLL_PATHS, PayrollEntry, StaffAdvance } from "@/lib/staff/payroll-contract";
import { MONTH_NAMES, todayInTimeZone } from "@/lib/vocabulary/zoned-dates";

const MONTH_OPTIONS = MONTH_NAMES.map((name, index) => ({ value: String(index + 1), label: name }));

function ReportButtons({ choice }: { choice: PayrollMonth }) {
  return (
    <StaffReportButton
      texts={T}
      pathFor={(format) => PAYROLL_PATHS.report(choice.year, choice.month, format)}
      fileNameFor={(format) => reportFileName(choice, format)}
      testId="payroll-report"
    />
  );
}

export function PayrollTab() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const canManage = useAuthStore((state) => roleHasPermission(state.role, "payroll.manage"));
  const queryClient = useQueryClient();
  const refreshStaff = useRefreshStaff();
  const { toast } = useToast();
  const [choice, setChoice] = useState<PayrollMonth>(() => startingMonth(timeZone));
  const [yearText, setYearText] = useState(() => String(choice.year));
  const [drafts, setDrafts] = useState<Readonly<Record<string, EntryDraft>>>({});
  const [generating, setGenerating] = useState(false);
  const [advanceOpen, setAdvanceOpen] = useState(false);

  const entries = useQuery({
    queryKey: queryKeys.staff.payroll(organizationId, { year: choice.year, month: choice.month }),
    queryFn: async () => PayrollEntry.array().parse(await apiFetch<unknown>(PAYROLL_PATHS.month(choice.year, choice.month))),
    enabled: organizationId !== "",
  });
  const advances = useQuery({
    queryKey: queryKeys.staff.advances(organizationId, "OPEN"),
    queryFn: async () => StaffAdvance.array().parse(await apiFetch<unknown>(PAYROLL_PATHS.openAdvances)),
    enabled: organizationId !== "",
  });
  const openAdvances = advances.data ?? [];

  async function reload(withExpenses: boolean) {
    const jobs = [refreshStaff()];
    if (withExpenses) jobs.push(queryClient.invalidateQueries({ queryKey: queryKeys.modules.shop.expenses(organizationId).slice(0, -1) }));
    await Promise.all(jobs);
  }

  function chooseMonth(next: PayrollMonth) {
    setChoice(next);
    setDrafts({});
  }

  async function generate() {
    if (generating) return;
    setGenerating(true);
    try {
      await apiFetch(PAYROLL_PATHS.list, { method: "POST", body: JSON.stringify({ year: choice.year, month: choice.month }) });
      await reload(false);
    } catch (error) {
      toast({ title: T.generateFailed, description: errorMessage(error, T.generateFailed), variant: "destructive" });
    } finally {
      setGenerating(false);
    }
  }

  async function act(action: PayrollAction, entry: PayrollEntry): Promise<boolean> {
    const request = payrollRequest(action, entry, drafts[entry.id]);
    if ("error" in request) {
      toast({ title: T.saveFailed, description: request.error, variant: "destructive" });
      return false;
    }
    try {
      await apiFetch(PAYROLL_PATHS.list, { method: "PATCH", body: JSON.stringify(request) });
      if (action === "save") {
        setDrafts((current) => {
          const { [entry.id]: _saved, ...rest } = current;
          return rest;
        });
        toast({ title: T.saved, variant: "success" });
      }
      await reload(true);
      return true;
    } catch (error) {
      const title = action === "save" ? T.saveFailed : T.statusFailed;
      toast({ title, description: errorMessage(error, title), variant: "destructive" });
      return false;
    }
  }

  const list = entries.data ?? [];
  const period = monthName(choice.year, choice.month);
  return (
    <div className="flex flex-col gap-4 py-4" data-testid="payroll-tab">
      <div className="flex flex-wrap items-end gap-3">
        <div className="flex flex-col gap-1">
          <Label htmlFor="payroll-year">{T.year}</Label>
          <Input
            id="payroll-year"
            type="number"
            className="w-24"
            value={yearText}
            onChange={(event) => {
              setYearText(event.target.value);
              const year = Number(event.target.value);
              if (Number.isInteger(year) && year >= 2000 && year <= 2100 && year !== choice.year) chooseMonth({ ...choice, year });
            }}
            data-testid="payroll-year"
          />
        </div>
        <NativeSelect<string> label={T.month} value={String(choice.month)} options={MONTH_OPTIONS} onChange={(value) => chooseMonth({ ...choice, month: Number(value) })} />
        {canManage ? (
          <div className="flex flex-wrap gap-2">
            <ReportButtons choice={choice} />
            <Button type="button" size="sm" variant="outline" onClick={() => setAdvanceOpen(true)} data-testid="payroll-record-advance">
              {T.recordAdvance}
            </Button>
            <Button type="button" size="sm" disabled={generating} onClick={() => void generate()} data-testid="payroll-generate">
              {generating ? T.generating : T.generate}
            </Button>
          </div>
        ) : null}
      </div>
      {canManage && advanceOpen ? (
        <PayrollAdvancePanel today={todayInTimeZone(timeZone)} openAdvances={openAdvances} onClose={() => setAdvanceOpen(false)} onSaved={() => reload(true)} />
      ) : null}
      {openAdvances.length > 0 ? (
        <Card>
          <CardHeader>
            <CardTitle>{T.openAdvances}</CardTitle>
          </CardHeader>
          <CardContent>
            <ul className="flex flex-col gap-2 text-sm" data-testid="payroll-open-advances">
              {openAdvances.map((advance) => {
                const [first, second] = openAdvanceLines(advance);
                return (
                  <li key={advance.id}>
                    <div>{first}</div>
                    <div className="text-xs text-neutral-600 dark:text-neutral-400">{second}</div>
                  </li>
                );
              })}
            </ul>
          </CardContent>
        </Card>
      ) : null}
      {entries.isLoading ? (
        <p className="text-sm">{T.loading}</p>
      ) : entries.isError ? (
        <p className="text-sm text-red-600" role="alert">
          {errorMessage(entries.error, T.loadFailed)}
        </p>
      ) : list.length === 0 ? (
        <EmptyState title={T.emptyTitle(period)} description={payrollEmptyHint(canManage)}>
          {canManage ? (
            <Button type="button" disabled={generating} onClick={() => void generate()} data-testid="payroll-generate-empty">
              {generating ? T.generating : T.generatePayroll}
            </Button>
          ) : null}
        </EmptyState>
      ) : (
        <div className="grid gap-3 md:grid-cols-2">
          {list.map((entry) => (
            <PayrollEntryCard
              key={entry.id}
              entry={entry}
              canManage={canManage}
              timeZone={timeZone}
              draft={drafts[entry.id]}
              onDraft={(draft) => setDrafts((current) => ({ ...current, [entry.id]: draft }))}
              onAction={act}
            />
          ))}
        </div>
      )}
    </div>
  );
}
