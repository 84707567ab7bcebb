"use client";
// The attendance pages: who is in today (/staff/today), the scanner page
// (/staff/scan) and the member's own month (/staff/me). Each sends members
// without the right elsewhere before showing anything.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { PhotoCheckinDialog } from "@/components/staff/photo-checkin-dialog";
import { useRefreshStaff } from "@/components/staff/staff-queries";
import { StaffScanDialog } from "@/components/staff/staff-scan-dialog";
import { TodayAttendanceBoard } from "@/components/staff/today-attendance-board";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { PageContainer } from "@/components/ui/page-container";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { useAuthStore } from "@/lib/session/auth-store";
import { monthOf, monthTitle, myMonthCounts, resolveShownDate, shiftMonth, STAFF_PAGES_TEXTS as T, statusLetter } from "@/lib/staff/attendance-tab";
import { useAttendancePermissions } from "@/lib/staff/use-attendance-permissions";
import { todayInTimeZone } from "@/lib/vocabulary/zoned-dates";

function Waiting({ text }: { text: string }) {
  return (
    <PageContainer>
      <p className="text-sm text-neutral-600 dark:text-neutral-400" role="status">
        {text}
      </p>
    </PageContainer>
  );
}

function useStaffModuleOn(): boolean {
  return useAuthStore((state) => Boolean(state.enabledModules.staff ?? state.enableStaff));
}

function usePhotoStatus() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  return useQuery({
    queryKey: [...queryKeys.staff.all(organizationId), "photo-geo-status"],
    queryFn: () => apiFetch<{ available?: boolean; orgEnabled?: boolean }>("/api/v1/staff/attendance/photo-geo-status"),
    enabled: organizationId !== "",
    retry: false,
  });
}

export function StaffTodayPage() {
  const navigate = useGuardedNavigate();
  const rights = useAttendancePermissions();
  const staffOn = useStaffModuleOn();
  const timeZone = useAuthStore((state) => state.timezone);
  const today = todayInTimeZone(timeZone);
  const [raw, setRaw] = useState<string | null | undefined>(undefined);

  useEffect(() => {
    setRaw(new URLSearchParams(window.location.search).get("date"));
  }, []);

  const redirect = !staffOn ? "/settings/organization" : !rights.canViewOthers ? (rights.canViewOwn ? "/staff/me" : "/dashboard") : null;
  useEffect(() => {
    if (redirect) navigate(redirect);
  }, [redirect, navigate]);

  if (redirect || raw === undefined) return <Waiting text={T.openingToday} />;
  const date = resolveShownDate(raw, today);
  return (
    <PageContainer className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight" data-testid="staff-today-title">
            {date === today ? T.todayTitle : T.dateTitle(date)}
          </h1>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.todaySubtitle}</p>
        </div>
        <div className="flex gap-2">
          {rights.canMark ? <StaffScanDialog label={rights.selfScanOnly ? T.scanSelf : T.scanOthers} selfScanOnly={rights.selfScanOnly} /> : null}
          <Button type="button" variant="outline" onClick={() => navigate("/staff")}>
            {T.staffHub}
          </Button>
        </div>
      </header>
      <TodayAttendanceBoard date={date} />
    </PageContainer>
  );
}

export function StaffScanPage() {
  const navigate = useGuardedNavigate();
  const rights = useAttendancePermissions();
  const photo = usePhotoStatus();
  const redirect = rights.canMark ? null : rights.canViewOwn ? "/staff/me" : "/dashboard";

  useEffect(() => {
    if (redirect) navigate(redirect);
  }, [redirect, navigate]);

  useEffect(() => {
    // Badges missing a code get one, so that every active member can be scanned.
    if (rights.canMarkOthers) void apiFetch("/api/v1/staff/attendance-barcode/bulk", { method: "POST", body: "{}" }).catch(() => undefined);
  }, [rights.canMarkOthers]);

  if (redirect) return <Waiting text={T.checkingAccess} />;
  const self = rights.selfScanOnly;
  return (
    <PageContainer className="flex flex-col gap-4">
      <header>
        <h1 className="text-2xl font-semibold tracking-tight">{self ? T.scanSelfTitle : T.scanTitle}</h1>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{self ? T.scanSelfText : T.scanText}</p>
      </header>
      <div className="flex flex-col gap-3 sm:max-w-sm">
        <StaffScanDialog variant="bigAction" label={self ? T.scanMine : T.openScanner} selfScanOnly={self} autoOpen />
        {photo.data?.available ? <PhotoCheckinDialog /> : photo.data && !photo.data.orgEnabled ? <p className="text-sm text-neutral-600">{T.photoOff}</p> : null}
        {rights.canViewOwn ? (
          <AppLink href="/staff/me" className="text-sm underline">
            {T.history}
          </AppLink>
        ) : null}
      </div>
    </PageContainer>
  );
}

interface MyMonth {
  days?: Array<{ date: string; status: unknown }>;
}

export function MyAttendancePage() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const rights = useAttendancePermissions();
  const refresh = useRefreshStaff();
  const photo = usePhotoStatus();
  const [shown, setShown] = useState(() => monthOf(todayInTimeZone(timeZone)));
  const me = useQuery({
    queryKey: [...queryKeys.staff.all(organizationId), "me"],
    queryFn: () => apiFetch<{ name?: string; roleTitle?: string }>("/api/v1/staff/me"),
    enabled: organizationId !== "",
    retry: false,
  });
  const month = useQuery({
    queryKey: [...queryKeys.staff.all(organizationId), "me", shown.year, shown.month],
    queryFn: () => apiFetch<MyMonth>(`/api/v1/staff/me/attendance?year=${shown.year}&month=${shown.month}`),
    enabled: organizationId !== "" && me.isSuccess,
  });

  if (me.isLoading) return <Waiting text={T.loadingProfile} />;
  if (me.isError || !me.data) {
    return (
      <PageContainer className="flex flex-col gap-3">
        <h1 className="text-2xl font-semibold tracking-tight">{T.meTitle}</h1>
        <p className="text-sm">{T.notLinked}</p>
        <AppLink href="/settings/profile" className="text-sm underline">
          {T.backToProfile}
        </AppLink>
      </PageContainer>
    );
  }

  const days = month.data?.days ?? [];
  const counts = myMonthCounts(days);
  const firstWeekday = days[0] ? new Date(`${days[0].date}T00:00:00Z`).getUTCDay() : 0;
  const counters: Array<[string, number]> = [
    [T.counters[0], counts.present],
    [T.counters[1], counts.halfDay],
    [T.counters[2], counts.absent],
    [T.counters[3], counts.paidLeave],
    [T.counters[4], counts.unmarked],
  ];
  return (
    <PageContainer className="flex flex-col gap-4">
      <header>
        <h1 className="text-2xl font-semibold tracking-tight">{T.meTitle}</h1>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{`${me.data.name ?? ""} · ${me.data.roleTitle ?? ""}`}</p>
      </header>
      {rights.canMark ? (
        <div className="flex gap-2">
          <StaffScanDialog label={rights.selfScanOnly ? T.scanMyAttendance : T.scanAttendance} selfScanOnly={rights.selfScanOnly} onScanned={() => void month.refetch()} />
          {photo.data?.available ? (
            <PhotoCheckinDialog
              onDone={() => {
                void month.refetch();
                void refresh();
              }}
            />
          ) : null}
        </div>
      ) : null}
      <Card>
        <CardHeader className="flex flex-row items-center justify-between">
          <CardTitle>{monthTitle(shown.year, shown.month)}</CardTitle>
          <div className="flex gap-1">
            <Button type="button" size="sm" variant="outline" onClick={() => setShown(shiftMonth(shown.year, shown.month, -1))}>
              {T.prev}
            </Button>
            <Button type="button" size="sm" variant="outline" onClick={() => setShown(shiftMonth(shown.year, shown.month, 1))}>
              {T.next}
            </Button>
          </div>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          {month.isLoading ? (
            <p className="text-sm">{T.loading}</p>
          ) : (
            <>
              <div className="flex flex-wrap gap-3 text-sm">
                {counters.map(([label, count]) => (
                  <span key={label}>{`${label}: ${count}`}</span>
                ))}
              </div>
              <div className="grid grid-cols-7 gap-1 text-center text-xs" data-testid="my-month-grid">
                {Array.from({ length: firstWeekday }, (_unused, index) => (
                  <span key={`blank-${index}`} />
                ))}
                {days.map((day) => (
                  <span key={day.date} className="rounded border p-1">
                    <span className="block">{Number(day.date.slice(8, 10))}</span>
                    <span className="block font-semibold">{statusLetter(day.status)}</span>
                  </span>
                ))}
              </div>
            </>
          )}
        </CardContent>
      </Card>
    </PageContainer>
  );
}
