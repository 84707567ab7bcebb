"use client";
// Who is in on a day: checked-in and checked-out members with their times
// and photos, and who has not come. Polls every 30 seconds; past 45 days
// the photos are gone and the lists give way to a note.
import { useQuery } from "@tanstack/react-query";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { apiFetch } from "@/lib/api/api-client";
import { attendanceDayQuery } from "@/components/staff/staff-queries";
import { useAuthStore } from "@/lib/session/auth-store";
import { safePhotoUrl } from "@/lib/staff/attendance-photo";
import { attendanceDayPart, completedLine, photosPurged, readBoardRows, splitBoard, TODAY_BOARD_TEXTS as T, type BoardRow } from "@/lib/staff/attendance-tab";
import { useAttendancePermissions } from "@/lib/staff/use-attendance-permissions";
import { todayInTimeZone } from "@/lib/vocabulary/zoned-dates";

const POLL_MS = 30_000;

async function openPhoto(id: string): Promise<void> {
  const answer = await apiFetch<{ url?: unknown }>(`/api/v1/staff/attendance/photos/${encodeURIComponent(id)}`);
  // Only a secure or inline picture is opened, and never with a way back to this page.
  const url = safePhotoUrl(answer?.url);
  if (url) window.open(url, "_blank", "noopener,noreferrer");
}

function PhotoButtons({ row }: { row: BoardRow }) {
  const buttons: Array<[string, { id: string; expired: boolean } | null]> = [
    [row.checkOutPhoto ? T.checkInPhoto : T.viewPhoto, row.checkInPhoto],
    [T.checkOutPhoto, row.checkOutPhoto],
  ];
  return (
    <>
      {buttons.map(([label, photo]) =>
        photo && !photo.expired ? (
          <Button key={label} type="button" size="sm" variant="link" onClick={() => void openPhoto(photo.id).catch(() => undefined)}>
            {label}
          </Button>
        ) : null,
      )}
    </>
  );
}

function boardRowsOf(value: unknown): BoardRow[] {
  return readBoardRows(attendanceDayPart(value));
}

/** `withMonth`: the board shares the hub tab's read, which brings the month grid along. */
export function TodayAttendanceBoard({ date, withMonth = false }: { date: string; withMonth?: boolean }) {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const timeZone = useAuthStore((state) => state.timezone);
  const rights = useAttendancePermissions();
  const today = todayInTimeZone(timeZone);
  const purged = photosPurged(date, today);
  const board = useQuery({
    ...attendanceDayQuery(organizationId, date, { withMonth }),
    select: boardRowsOf,
    refetchInterval: POLL_MS,
  });
  const rows = board.data ?? [];
  const { present, notPresent } = splitBoard(rows);

  return (
    <Card data-testid="today-board">
      <CardHeader>
        <CardTitle>{date === today ? T.today : T.forDate(date)}</CardTitle>
        {board.data ? <CardDescription>{T.counts(present.length, notPresent.length)}</CardDescription> : null}
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        {purged ? (
          <>
            <p className="text-neutral-600 dark:text-neutral-400">{T.purgeNote}</p>
            <div data-testid="today-board-purged">
              <p className="font-medium">{T.purgedTitle}</p>
              <p className="text-neutral-600 dark:text-neutral-400">{T.purgedText}</p>
            </div>
          </>
        ) : board.isLoading ? (
          <p>{date === today ? T.loadingToday : T.loading}</p>
        ) : rows.length === 0 ? (
          <p>{T.noStaff}</p>
        ) : (
          <>
            <section>
              <h3 className="font-medium">{T.present(present.length)}</h3>
              {present.length === 0 ? <p className="text-neutral-600">{T.nobodyIn}</p> : null}
              <ul className="flex flex-col gap-1">
                {present.map((row) => (
                  <li key={row.staff.id} className="flex flex-wrap items-center gap-2" data-testid="today-board-present">
                    <span className="font-medium">{row.staff.name}</span>
                    <span>{row.sessionStatus === "OPEN" ? row.checkInLabel : completedLine(row)}</span>
                    <Badge>{row.sessionStatus === "OPEN" ? T.checkedIn : T.checkedOut}</Badge>
                    {rights.canViewOthers ? <PhotoButtons row={row} /> : null}
                  </li>
                ))}
              </ul>
            </section>
            <section>
              <h3 className="font-medium">{T.notPresent(notPresent.length)}</h3>
              {notPresent.length === 0 ? <p className="text-neutral-600">{T.everyoneIn}</p> : null}
              <ul className="flex flex-col gap-1">
                {notPresent.map((row) => (
                  <li key={row.staff.id} className="flex flex-wrap items-center gap-2" data-testid="today-board-absent">
                    <span className="font-medium">{row.staff.name}</span>
                    <span className="text-neutral-600">{row.staff.roleTitle ?? T.noCheckIn}</span>
                    <Badge variant="outline">{T.notIn}</Badge>
                  </li>
                ))}
              </ul>
            </section>
          </>
        )}
      </CardContent>
    </Card>
  );
}
