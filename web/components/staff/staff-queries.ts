"use client";
// What the staff hub's parts share: the day's attendance read (with its month
// for the Attendance tab), refreshing every staff query after a write, and the
// message shown for a failed call.
import { useQueryClient } from "@tanstack/react-query";

import { apiFetch } from "@/lib/api/api-client";
import { ATTENDANCE_MONTH_OPT_IN } from "@/lib/contract/local-routes-contract";
import { queryKeys } from "@/lib/api/query-keys";
import { useAuthStore } from "@/lib/session/auth-store";

export function errorMessage(error: unknown, fallback: string): string {
  return error instanceof Error && error.message.trim() !== "" ? error.message : fallback;
}

/** Every staff query of the organisation, refreshed after any staff write. */
export function useRefreshStaff(): () => Promise<void> {
  const queryClient = useQueryClient();
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  return () => queryClient.invalidateQueries({ queryKey: queryKeys.staff.all(organizationId) });
}

/**
 * The day's attendance, read once for both the list to mark and the today
 * board: the board's answer carries each member as the day list does, so the
 * two views share one query and one call. The hub's Attendance tab asks
 * `withMonth`: the same call then brings the month of the day for its grid,
 * so opening the tab, and the refresh after a mark, is one call for the list,
 * the board and the grid. Its key sits below the day's, so whatever renews the
 * day renews it too.
 */
export function attendanceDayQuery(organizationId: string, date: string, { withMonth = false }: { withMonth?: boolean } = {}) {
  const query = new URLSearchParams({ board: "today", date });
  if (withMonth) query.set(ATTENDANCE_MONTH_OPT_IN.name, ATTENDANCE_MONTH_OPT_IN.value);
  const dayKey = queryKeys.staff.attendance(organizationId, date);
  return {
    queryKey: withMonth ? [...dayKey, "with-month"] : dayKey,
    queryFn: () => apiFetch<unknown>(`/api/v1/staff/attendance?${query.toString()}`),
    enabled: organizationId !== "",
  };
}
