// Invitations: to an organisation (as a member or as staff of one shop), and
// to a work order as its partner. Loading, the words each kind is shown with,
// accepting, and what the session does after joining.
import { apiFetch, setActiveOrganizationId } from "../api/api-client";
import { ApiClientError } from "../api/api-errors";
import { useAuthStore } from "./auth-store";
import { DEFAULT_HOME_ROUTE } from "../access/route-guard";
import {
  invitationAcceptAnswerSchema,
  invitationSchema,
  projectInviteAcceptAnswerSchema,
  STAFF_LOGIN_INVITATION_PURPOSE,
  type Invitation,
} from "../contract/server-contract";
import { normalizeEmail } from "../vocabulary/validation";

export type { Invitation };

export const INVITATION_TEXTS = {
  loading: "Loading invitation…",
  loadFailed: "Could not load invitation",
  invalid: "Invalid invitation",
  staffTitle: "Staff invitation",
  staffBody: "Join this shop as staff. You will only see what the owner enables on your profile.",
  organizationTitle: "Organization invitation",
  organizationBody: "You've been invited to join a project organization on Vantrel.",
  invitedAs: (email: string) => `Invitation for ${email}`,
  signedInAs: (email: string) => `You are signed in as ${email}.`,
  switchAccount: "Switch account",
  signInToAccept: "Sign in to accept",
  createAccount: "Create an account",
  accept: "Accept invitation",
  accepting: "Joining…",
  loginRequired: "Please log in to accept this invitation",
  acceptFailed: "Could not accept invitation",
  welcome: "Welcome! You joined ",
  projectTitle: "Work order invitation",
  projectJoining: "Joining work order…",
  projectJoined: "You joined this work order. Redirecting...",
  projectPending:
    "Your request was sent. The work order owner must approve you before you can access it. You will get a notification when approved.",
  goToDashboard: "Go to dashboard",
} as const;

/** How long the joined message stays before the page moves on. */
export const PROJECT_JOINED_REDIRECT_MS = 2000;

export function invitationPath(token: string): string {
  return `/api/v1/invite/${encodeURIComponent(token)}/accept`;
}

export function projectInvitePath(token: string): string {
  return `/api/v1/project-invite/${encodeURIComponent(token)}/accept`;
}

export const ORGANIZATION_SWITCH_PATH = "/api/v1/organizations/switch";

export type InvitationLoad = { kind: "loaded"; invitation: Invitation } | { kind: "failed"; message: string };

export async function loadInvitation(token: string): Promise<InvitationLoad> {
  if (token.trim() === "") return { kind: "failed", message: INVITATION_TEXTS.invalid };
  try {
    const parsed = invitationSchema.safeParse(await apiFetch<unknown>(invitationPath(token)));
    return parsed.success ? { kind: "loaded", invitation: parsed.data } : { kind: "failed", message: INVITATION_TEXTS.invalid };
  } catch (error) {
    // The server refusing the token is an invalid invitation; anything else may pass.
    const refused = error instanceof ApiClientError && error.status >= 400 && error.status < 500 && error.status !== 408;
    return { kind: "failed", message: refused ? INVITATION_TEXTS.invalid : INVITATION_TEXTS.loadFailed };
  }
}

export function isStaffInvitation(invitation: Pick<Invitation, "purpose" | "shop">): boolean {
  return invitation.purpose === STAFF_LOGIN_INVITATION_PURPOSE || invitation.shop !== null;
}

export function invitationHeading(invitation: Pick<Invitation, "purpose" | "shop">): { title: string; body: string } {
  return isStaffInvitation(invitation)
    ? { title: INVITATION_TEXTS.staffTitle, body: INVITATION_TEXTS.staffBody }
    : { title: INVITATION_TEXTS.organizationTitle, body: INVITATION_TEXTS.organizationBody };
}

/** Signed in, but as somebody the invitation was not sent to. */
export function isSignedInAsAnother(invitationEmail: string, userEmail: string | null | undefined): boolean {
  if (!userEmail) return false;
  return normalizeEmail(invitationEmail) !== normalizeEmail(userEmail);
}

export type InvitationAcceptance =
  | { kind: "accepted"; organizationId: string; organizationName: string; landingPath: string }
  | { kind: "login-required"; message: string }
  | { kind: "failed"; message: string };

export async function acceptInvitation(token: string): Promise<InvitationAcceptance> {
  let answer: unknown;
  try {
    answer = await apiFetch<unknown>(invitationPath(token), { method: "POST" });
  } catch (error) {
    if (error instanceof ApiClientError && error.status === 401) return { kind: "login-required", message: INVITATION_TEXTS.loginRequired };
    return { kind: "failed", message: INVITATION_TEXTS.acceptFailed };
  }
  const parsed = invitationAcceptAnswerSchema.safeParse(answer);
  if (!parsed.success) return { kind: "failed", message: INVITATION_TEXTS.acceptFailed };
  return {
    kind: "accepted",
    organizationId: parsed.data.organizationId,
    organizationName: parsed.data.organizationName,
    // Unchecked here: the page passes it through the in-app path check and the route guard.
    landingPath: parsed.data.landingPath ?? DEFAULT_HOME_ROUTE,
  };
}

/**
 * Makes the joined organisation the active one: stored for the headers, told
 * to the server, and the session reloaded so the store knows the new
 * membership. A refused switch still leaves the stored choice, which the
 * bootstrap honours for a member.
 */
export async function enterJoinedOrganization(organizationId: string): Promise<void> {
  setActiveOrganizationId(organizationId);
  try {
    await apiFetch<unknown>(ORGANIZATION_SWITCH_PATH, { method: "POST", body: JSON.stringify({ organizationId }) });
  } catch {
    // See above.
  }
  await useAuthStore.getState().bootstrap();
}

export type ProjectInviteAcceptance =
  | { kind: "joined"; message: string; redirectTo: string }
  | { kind: "pending"; message: string }
  | { kind: "login-required"; message: string }
  | { kind: "failed"; message: string };

export async function acceptProjectInvite(token: string): Promise<ProjectInviteAcceptance> {
  let answer: unknown;
  try {
    answer = await apiFetch<unknown>(projectInvitePath(token), { method: "POST" });
  } catch (error) {
    if (error instanceof ApiClientError && error.status === 401) return { kind: "login-required", message: INVITATION_TEXTS.loginRequired };
    const message = error instanceof ApiClientError ? error.message.trim() : "";
    return { kind: "failed", message: message || INVITATION_TEXTS.acceptFailed };
  }
  const parsed = projectInviteAcceptAnswerSchema.safeParse(answer);
  if (!parsed.success) return { kind: "failed", message: INVITATION_TEXTS.acceptFailed };
  if (parsed.data.status === "pending_approval") return { kind: "pending", message: INVITATION_TEXTS.projectPending };
  return { kind: "joined", message: INVITATION_TEXTS.projectJoined, redirectTo: parsed.data.redirectTo ?? DEFAULT_HOME_ROUTE };
}
