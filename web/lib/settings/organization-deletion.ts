// Scheduling and cancelling an organisation's permanent deletion.
import { apiFetch, setActiveOrganizationId } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import { ORG_SWITCH_PATH } from "@/lib/frame/org-switcher";
import { useAuthStore } from "@/lib/session/auth-store";

export const ORGANIZATION_DELETION_TEXTS = {
  advancedTitle: "Advanced",
  advancedHint: "Permanent removal is hidden until you continue.",
  reveal: "Delete…",
  dangerTitle: "Delete organization",
  dangerHeading: "Delete this organization",
  dangerBody: "Schedules permanent deletion in 24 hours so you can cancel if it was a mistake. Your primary organization cannot be deleted.",
  goBack: "Go back",
  deleteButton: "Delete this organization",
  confirmTitle: (name: string) => `Delete ${name}?`,
  confirmBody: "Your organization and all its data (projects, expenses, sales, staff, and files) will be scheduled for permanent deletion in 24 hours.",
  confirmRecover: "If you change your mind, switch back to this organization, open Settings → Organization, and tap Cancel deletion before the deadline.",
  cancel: "Cancel",
  schedule: "Schedule deletion",
  scheduling: "Scheduling…",
  switchFailed: "Could not switch active organization after delete",
  scheduleFailed: "Failed to schedule organization deletion",
  scheduled: (name: string, when: string) =>
    `${name} is scheduled for deletion on ${when}. Switch back to that organization and open Settings → Organization to cancel within 24 hours.`,
  scheduledTitle: "Deletion scheduled",
  scheduledBody: (when: string) =>
    `All data for this organization will be permanently removed on ${when} (about 24 hours after you requested deletion). If this was a mistake, cancel below before that time.`,
  recoverHint: "To recover later: open the org switcher, select this organization, go to Settings → Organization, and choose Cancel deletion.",
  cancelDeletion: "Cancel deletion",
  cancelling: "Cancelling…",
  cancelled: "Organization deletion cancelled. Your data is safe.",
  cancelFailed: "Failed to cancel scheduled deletion",
} as const;

/** en-IN medium date and short time. */
export function formatDeletionTime(iso: string | null | undefined): string {
  if (!iso) return "—";
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString("en-IN", { dateStyle: "medium", timeStyle: "short" });
}

interface DeletionAnswer {
  nextOrganizationId: string | null;
  scheduledOrganizationName: string;
  scheduledDeletionAt: string;
}

/** Schedules the deletion, moves the session to the next organisation and answers the message to show. */
export async function scheduleOrganizationDeletion(organizationId: string): Promise<string> {
  const answer = await apiFetch<DeletionAnswer>(`/api/v1/organizations/${encodeURIComponent(organizationId)}`, { method: "DELETE" });
  if (answer.nextOrganizationId) {
    try {
      await apiFetch(ORG_SWITCH_PATH, { method: "POST", body: JSON.stringify({ organizationId: answer.nextOrganizationId }) });
    } catch (error) {
      throw new ApiClientError(error instanceof ApiClientError ? error.status : 0, "SWITCH_FAILED", ORGANIZATION_DELETION_TEXTS.switchFailed);
    }
    setActiveOrganizationId(answer.nextOrganizationId);
  }
  await useAuthStore.getState().bootstrap();
  return ORGANIZATION_DELETION_TEXTS.scheduled(answer.scheduledOrganizationName, formatDeletionTime(answer.scheduledDeletionAt));
}

export async function cancelOrganizationDeletion(organizationId: string): Promise<void> {
  await apiFetch(`/api/v1/organizations/${encodeURIComponent(organizationId)}/deletion/cancel`, { method: "POST" });
}
