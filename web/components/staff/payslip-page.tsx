"use client";
// A paid entry's payslip: the toolbar stays on screen only, the body prints.
import { useQuery } from "@tanstack/react-query";

import { useToast } from "@/components/providers/toast-provider";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { PageContainer } from "@/components/ui/page-container";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { apiFetch } from "@/lib/api/api-client";
import { PRINT_BROWSER_TEXTS, printThisPage } from "@/lib/printing/print-browser";
import { queryKeys } from "@/lib/api/query-keys";
import { useAuthStore } from "@/lib/session/auth-store";
import { PAYROLL_TEXTS as T, payslipNetPay } from "@/lib/staff/payroll";
import { PAYROLL_PATHS, PayrollEntry } from "@/lib/staff/payroll-contract";

export function PayslipPage() {
  const id = useRouteRecordId();
  const { toast } = useToast();
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const organizationName = useAuthStore((state) => state.activeOrganizationName) ?? "";
  const payslip = useQuery({
    queryKey: queryKeys.staff.payroll(organizationId, { payslip: id }),
    queryFn: async () => PayrollEntry.parse(await apiFetch<unknown>(PAYROLL_PATHS.one(id))),
    enabled: organizationId !== "" && id !== "",
    retry: false,
  });

  if (payslip.isLoading || (organizationId === "" && !payslip.isError)) {
    return (
      <PageContainer>
        <p className="text-sm">{T.loadingPayslip}</p>
      </PageContainer>
    );
  }
  const entry = payslip.data;
  if (!entry) {
    return (
      <PageContainer className="flex flex-col gap-2">
        <p data-testid="payslip-missing">{T.payslipNotFound}</p>
        <AppLink href="/staff" className="text-sky-700 underline">
          {T.back}
        </AppLink>
      </PageContainer>
    );
  }
  const rows: [string, string | number][] = [
    [T.present, entry.presentDays],
    [T.halfDays, entry.halfDays],
    [T.absent, entry.absentDays],
    [T.daysInMonth, entry.workingDays],
  ];
  return (
    <PageContainer className="flex max-w-xl flex-col gap-4">
      <div className="flex gap-2 print:hidden">
        <AppLink href="/staff" className="inline-flex h-8 items-center rounded-md border px-3 text-sm">
          {T.back}
        </AppLink>
        <Button type="button" size="sm" onClick={() => void printThisPage().catch((error: unknown) => toast({ title: error instanceof Error ? error.message : PRINT_BROWSER_TEXTS.dialogFailed, variant: "destructive" }))} data-testid="payslip-print">
          {T.print}
        </Button>
      </div>
      <article className="flex flex-col gap-2 rounded-md border p-6" data-testid="payslip" data-print-region="">
        <h1 className="text-xl font-semibold">{T.payslip}</h1>
        <p className="font-medium">{organizationName}</p>
        <p>
          {entry.staff.name}
          {entry.staff.roleTitle ? ` · ${entry.staff.roleTitle}` : ""}
        </p>
        <p className="text-sm">{T.period(entry.month, entry.year)}</p>
        <dl className="grid grid-cols-2 gap-1 text-sm">
          {rows.map(([label, value]) => (
            <div key={label} className="contents">
              <dt>{label}</dt>
              <dd className="text-right">{value}</dd>
            </div>
          ))}
          <dt className="border-t pt-1 font-semibold">{T.netPay}</dt>
          <dd className="border-t pt-1 text-right font-semibold" data-testid="payslip-net-pay">
            {payslipNetPay(entry)}
          </dd>
        </dl>
      </article>
    </PageContainer>
  );
}
