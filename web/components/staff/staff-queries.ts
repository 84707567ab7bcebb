"use client";
// What the staff hub's parts share: refreshing every staff query after a
// write, and the message shown for a failed call.
import { useQueryClient } from "@tanstack/react-query";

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
