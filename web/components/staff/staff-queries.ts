"use client";
// What the staff hub's parts share: the day's attendance read, refreshing
// every staff query after a write, and the message shown for a failed call.
import { useQueryClient } from "@tanstack/react-query";

import { apiFetch } from "@/lib/api/api-client";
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
 * two views share one query and one call.
 */
export function attendanceDayQuery(organizationId: string, date: string) {
  return {
    queryKey: queryKeys.staff.attendance(organizationId, date),
    queryFn: () => apiFetch<unknown>(`/api/v1/staff/attendance?board=today&date=${encodeURIComponent(date)}`),
    enabled: organizationId !== "",
  };
}
