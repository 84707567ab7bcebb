// Creating the organisation the onboarding wizard describes, and making it
// the session's active one.
import { apiFetch, setActiveOrganizationId } from "../api/api-client";
import { ApiClientError } from "../api/api-errors";
import { useAuthStore } from "./auth-store";
import { createOrganizationBody, ONBOARDING_PATHS, ONBOARDING_TEXTS, type OnboardingDraft } from "./onboarding-steps";
import { organizationCreateAnswerSchema } from "../contract/server-contract";

export type OrganizationCreateOutcome = { kind: "created"; organizationId: string } | { kind: "failed"; message: string };

export async function createOrganization(draft: OnboardingDraft): Promise<OrganizationCreateOutcome> {
  let answer: unknown;
  try {
    answer = await apiFetch<unknown>(ONBOARDING_PATHS.create, {
      method: "POST",
      body: JSON.stringify(createOrganizationBody(draft)),
    });
  } catch (error) {
    // The server's own reason (a refused GSTIN, the organisation limit) says more than the fallback.
    const message = error instanceof ApiClientError ? error.message.trim() : "";
    return { kind: "failed", message: message || ONBOARDING_TEXTS.createFailed };
  }
  const parsed = organizationCreateAnswerSchema.safeParse(answer);
  if (!parsed.success) return { kind: "failed", message: ONBOARDING_TEXTS.createFailed };
  setActiveOrganizationId(parsed.data.id);
  await useAuthStore.getState().bootstrap();
  return { kind: "created", organizationId: parsed.data.id };
}
