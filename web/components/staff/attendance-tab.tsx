"use client";
// The staff hub's Attendance tab: the scan button, a day to mark (with the
// today board above it), one row per active member with the four statuses,
// the month grid and the regularity lists. A press shows at once and is
// undone on failure, only its own change.
import { useQuery } from "@tanstack/react-query";
import { useRef, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { AttendanceReportButton } from "@/components/staff/attendance-report-button";
import { attendanceDayQuery, errorMessage, useRefreshStaff } from "@/components/staff/staff-queries";
import { StaffScanDialog } from "@/components/staff/staff-scan-dialog";
import { TodayAttendanceBoard } from "@/components/staff/today-attendance-board";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { EmptyState } from "@/components/ui/empty-state";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { useAuthStore } from "@/lib/session/auth-store";
import { withinEditWindow } from "@/lib/staff/attendance-permissions";
import {
  ATTENDANCE_MARK_STATUSES,
  ATTENDANCE_STATUS_META,
  ATTENDANCE_TAB_TEXTS as T,
  attendanceDayPart,
  attendanceMonthPart,
  attendanceNote,
  dayRowSubtitle,
  markButtonsDisabled,
  monthOf,
  monthTitle,
  readDayRows,
  readMonthGrid,
  sameMonthGrid,
  shownStatus,
  withoutPendingMark,
  withPendingMark,
  type AttendanceMarkStatus,
  type DayRow,
  type MonthGrid,
  type PendingMarks,
} from "@/lib/staff/attendance-tab";
import { useAttendancePermissions } from "@/lib/staff/use-attendance-permissions";
import { todayInTimeZone } from "@/lib/vocabulary/zoned-dates";
import { cn } from "@/lib/utils";

interface RegularityRow {
  staffId: string;
  name: string;
  roleTitle: string | null;
  currentStreak: number;
  attendanceRate: number;
  presentDays: number;
  periodDays: number;
}

interface Regularity {
  days: number;
  mostRegular: RegularityRow[];
  leastRegular: RegularityRow[];
}

function dayRowsOf(value: unknown): DayRow[] {
  return readDayRows(attendanceDayPart(value));
}

function monthGridOf(value: unknown): MonthGrid {
  return readMonthGrid(attendanceMonthPart(value));
}

/** The grid of the chosen date's month, from the read the day list and the board share. */
function MonthGridCard({ date }: { date: string }) {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const { year, month } = monthOf(date);
  const grid = useQuery({
    ...attendanceDayQuery(organizationId, date, { withMonth: true }),
    select: monthGridOf,
    // Another day of the same month keeps the grid on screen while its read runs.
    placeholderData: (previous: unknown) => (sameMonthGrid(monthGridOf(previous), date) ? previous : undefined),
  });
  const data = grid.data;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{T.gridTitle(monthTitle(year, month))}</CardTitle>
        <CardDescription>
          {T.legend.join("  ")}
          <br />
          <AppLink href="/settings/staff" className="underline">
            {T.blankDays}
          </AppLink>
        </CardDescription>
      </CardHeader>
      <CardContent className="overflow-x-auto">
        {!data ? (
          <p className="text-sm">{T.loading}</p>
        ) : data.rows.length === 0 ? (
          <p className="text-sm">{T.gridEmpty}</p>
        ) : (
          <table className="text-xs" data-testid="attendance-month-grid">
            <thead>
              <tr>
                <th className="pr-2 text-left">{T.staffColumn}</th>
                {data.dayKeys.map((key) => (
                  <th key={key} className="px-1">
                    {key.slice(-2)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {data.rows.map((row) => (
                <tr key={row.staff.id}>
                  <td className="pr-2 whitespace-nowrap">{row.staff.name}</td>
                  {row.letters.map((letter, index) => (
                    <td key={data.dayKeys[index]} className="px-1 text-center">
                      {letter}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </CardContent>
    </Card>
  );
}

function RegularityList({ title, hint, note, rows, best }: { title: string; hint: string; note: string; rows: RegularityRow[]; best: boolean }) {
  return (
    <Card className="flex-1">
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        <CardDescription>
          {hint}
          <br />
          {note}
        </CardDescription>
      </CardHeader>
      <CardContent>
        {rows.length === 0 ? (
          <p className="text-sm">{T.noRegularity}</p>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr>
                <th className="text-left">{T.staffColumn}</th>
                <th>{T.streak}</th>
                <th>{T.rate}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => (
                <tr key={row.staffId}>
                  <td>
                    {row.name}
                    <div className="text-xs text-neutral-500">{row.roleTitle}</div>
                  </td>
                  <td className={cn("text-center", best && row.currentStreak >= 7 && "font-semibold text-emerald-700")}>{`${row.currentStreak}d`}</td>
                  <td className={cn("text-center", best && index === 0 && "font-semibold text-emerald-700", !best && row.attendanceRate < 70 && "text-red-600")}>
                    {`${row.attendanceRate}%`}
                    <div className="text-xs text-neutral-500">{`${row.presentDays}/${row.periodDays} days`}</div>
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

function RegularityCards() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const regularity = useQuery({
    queryKey: queryKeys.staff.regularity(organizationId, { days: 99 }),
    queryFn: () => apiFetch<Regularity>("/api/v1/staff/attendance/regularity?days=99"),
    enabled: organizationId !== "",
  });
  const data = regularity.data;
  return (
    <div className="flex flex-col gap-3 md:flex-row">
      <RegularityList title={T.mostRegular} hint={T.mostRegularHint(data?.days ?? 99)} note={T.streakHint} rows={data?.mostRegular ?? []} best />
      <RegularityList title={T.leastRegular} hint={T.leastRegularHint} note={T.rateHint} rows={data?.leastRegular ?? []} best={false} />
    </div>
  );
}

export function AttendanceTab() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const rights = useAttendancePermissions();
  const { toast } = useToast();
  const refresh = useRefreshStaff();
  const today = todayInTimeZone(timeZone);
  const [date, setDate] = useState(today);
  const [pending, setPending] = useState<PendingMarks>({});
  const [sending, setSending] = useState<ReadonlySet<string>>(new Set());
  const [markingAll, setMarkingAll] = useState(false);
  const presses = useRef(0);

  const day = useQuery({
    ...attendanceDayQuery(organizationId, date, { withMonth: true }),
    select: dayRowsOf,
  });
  const rows = day.data ?? [];
  const withinWindow = withinEditWindow(date, today, rights.editWindowHours);
  const markRights = { canMark: rights.canMark, canMarkOthers: rights.canMarkOthers, linkedStaffId: rights.linkedStaffId, withinWindow };

  async function mark(staffId: string, status: AttendanceMarkStatus) {
    presses.current += 1;
    const press = presses.current;
    setPending((current) => withPendingMark(current, staffId, status, press));
    setSending((current) => new Set(current).add(staffId));
    try {
      await apiFetch("/api/v1/staff/attendance", { method: "POST", body: JSON.stringify({ staffId, status, date }) });
      await day.refetch();
      setPending((current) => withoutPendingMark(current, staffId, press));
    } catch (error) {
      setPending((current) => withoutPendingMark(current, staffId, press));
      toast({ title: T.markFailed, description: errorMessage(error, T.markFailed), variant: "destructive" });
    } finally {
      setSending((current) => {
        const next = new Set(current);
        next.delete(staffId);
        return next;
      });
      void refresh();
    }
  }

  async function markAllPresent() {
    setMarkingAll(true);
    try {
      await apiFetch("/api/v1/staff/attendance", { method: "POST", body: JSON.stringify({ status: "PRESENT", date, bulk: true }) });
    } catch (error) {
      toast({ title: T.markAllFailed, description: errorMessage(error, T.markAllFailed), variant: "destructive" });
    } finally {
      setMarkingAll(false);
      void refresh();
    }
  }

  return (
    <div className="flex flex-col gap-4 py-4" data-testid="attendance-tab">
      <div className="flex flex-wrap items-end gap-3">
        {rights.canMark ? <StaffScanDialog label={rights.canMarkOthers ? T.scanOthers : T.scanSelf} selfScanOnly={rights.selfScanOnly} /> : null}
        <div className="flex flex-col gap-1">
          <Label htmlFor="attendance-date">{T.date}</Label>
          <Input
            id="attendance-date"
            type="date"
            value={date}
            max={today}
            onChange={(event) => {
              const chosen = event.target.value;
              setDate(chosen && chosen <= today ? chosen : today);
              setPending({});
            }}
            data-testid="attendance-date"
          />
        </div>
      </div>
      {date <= today ? <TodayAttendanceBoard date={date} withMonth /> : null}
      <Card>
        <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
          <div>
            <CardTitle>{T.markTitle}</CardTitle>
            {!withinWindow ? <CardDescription>{T.editWindow}</CardDescription> : null}
          </div>
          <div className="flex gap-2">
            {rights.canViewOthers ? <AttendanceReportButton from={date} to={date} /> : null}
            {rights.canMark && rights.canMarkOthers ? (
              <Button type="button" size="sm" disabled={markingAll || !withinWindow} onClick={() => void markAllPresent()} data-testid="attendance-mark-all">
                {T.markAll}
              </Button>
            ) : null}
          </div>
        </CardHeader>
        <CardContent>
          {day.isLoading ? (
            <p className="text-sm">{T.loading}</p>
          ) : rows.length === 0 ? (
            <EmptyState title={T.noStaff} description={T.noStaffHint} />
          ) : (
            <ul className="flex flex-col divide-y">
              {rows.map((row) => {
                const shown = shownStatus(row, pending);
                const disabled = markButtonsDisabled(markRights, row.staff.id, sending.has(row.staff.id));
                const note = attendanceNote(row.attendance?.notes);
                return (
                  <li key={row.staff.id} className="flex flex-wrap items-center justify-between gap-2 py-2" data-testid="attendance-row" data-staff-id={row.staff.id} data-status={shown ?? ""}>
                    <div>
                      <div className="font-medium">{row.staff.name}</div>
                      <div className="text-xs text-neutral-600 dark:text-neutral-400">{dayRowSubtitle(row, timeZone ?? undefined)}</div>
                      {note ? <div className="text-xs text-amber-700">{note}</div> : null}
                    </div>
                    <div className="flex gap-1">
                      {ATTENDANCE_MARK_STATUSES.map((status) => (
                        <Button
                          key={status}
                          type="button"
                          size="sm"
                          variant={shown === status ? "default" : "outline"}
                          aria-pressed={shown === status}
                          disabled={disabled}
                          onClick={() => void mark(row.staff.id, status)}
                        >
                          {ATTENDANCE_STATUS_META[status].button}
                        </Button>
                      ))}
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </CardContent>
      </Card>
      <MonthGridCard date={date} />
      {rights.canViewOthers ? <RegularityCards /> : null}
    </div>
  );
}
