// The team members page: invitable roles, the member lines and the calls.
import { ORG_ROLE_LABELS, type OrgRole } from "@/lib/access/org-permissions";
import { apiFetch, apiFetchEnvelope } from "@/lib/api/api-client";
import { pendingInvitationSchema, type PendingInvitation } from "@/lib/contract/server-contract";
import { businessTypeConfig } from "@/lib/vocabulary/business-types";

export const MEMBERS_TEXTS = {
  loading: "Loading members...",
  title: "Team members",
  inviteTitle: "Invite team member",
  role: "Role",
  email: "Email",
  emailPlaceholder: "name@example.com",
  send: "Send invite",
  sent: "Invitation email sent!",
  sendFailed: "Failed to send invite",
  getLink: "Get link",
  linkReady: "Share this link with your partner",
  linkFailed: "Failed to create invite link",
  whatsApp: "WhatsApp",
  membersTitle: "Members",
  inventory: "Inventory:",
  allBranches: "All branches",
  onlyBranch: (name: string) => `Only ${name}`,
  scopeUpdated: "Inventory access updated",
  scopeFailed: "Could not update inventory access",
  viewAll: "Can view all branches in reports",
  viewAllUpdated: "All-branches access updated",
  viewAllFailed: "Could not update all-branches access",
  pendingTitle: "Pending invitations",
  pending: "Pending",
  pendingRole: (role: OrgRole) => `Role: ${ORG_ROLE_LABELS[role]}`,
  pendingUntil: (date: string) => `Invitation valid until ${date}`,
} as const;

export const INVITABLE_ROLES: readonly OrgRole[] = ["PARTNER", "ACCOUNTANT", "VIEWER", "CASHIER", "LABEL_PRINTER"];
/** The role an invitation starts at: a partner, the role an owner most often invites; the select shows it before anything is sent. */
export const DEFAULT_INVITE_ROLE: OrgRole = "PARTNER";

const INVITE_ROLE_LABELS: Partial<Record<OrgRole, string>> = {
  CASHIER: "Cashier — counter sales only",
  LABEL_PRINTER: "Label printer — print labels + suppliers only",
};

export function inviteRoleLabel(role: OrgRole): string {
  return INVITE_ROLE_LABELS[role] ?? ORG_ROLE_LABELS[role];
}

export interface Member {
  id: string;
  userId: string;
  user: { name: string | null; email: string | null };
  role: OrgRole;
  partnerProjectCount?: number;
  partnerProjects?: Array<{ name?: string | null }>;
  inventoryBranchScope?: "ALL" | "SINGLE";
  inventoryBranchId?: string | null;
  canViewAllBranches?: boolean;
}

/** "Not a partner on any order", "Partner on 1 order: X" or "Partner on 3 orders: X, Y, Z" in the business's words. */
export function memberProjectLine(member: Pick<Member, "partnerProjectCount" | "partnerProjects">, businessType: string | null): string {
  const config = businessTypeConfig(businessType);
  const count = member.partnerProjectCount ?? 0;
  const names = (member.partnerProjects ?? []).map((project) => project.name?.trim() || "—");
  if (count <= 0) return `Not a ${config.partnerLabel.toLowerCase()} on any ${config.workItemSingularLower}`;
  if (count === 1) return `${config.partnerLabel} on 1 ${config.workItemSingularLower}: ${names[0] ?? "—"}`;
  return `${config.partnerLabel} on ${count} ${config.workItemPlural.toLowerCase()}: ${names.join(", ")}`;
}

/** The select's value: the member's single branch when limited to one, else "ALL". */
export function memberScopeValue(member: Pick<Member, "inventoryBranchScope" | "inventoryBranchId">): string {
  return member.inventoryBranchScope === "SINGLE" && member.inventoryBranchId ? member.inventoryBranchId : "ALL";
}

export function scopePatch(userId: string, value: string): Record<string, unknown> {
  return value === "ALL" ? { userId, inventoryBranchScope: "ALL" } : { userId, inventoryBranchScope: "SINGLE", inventoryBranchId: value };
}

export function shareText(url: string): string {
  return `Join my organization on Vantrel: ${url}`;
}

/** The messaging service's share page with the text as its text parameter. */
export function whatsAppShareUrl(url: string): string {
  return `https://wa.me/?text=${encodeURIComponent(shareText(url))}`;
}

const membersPath = (orgId: string) => `/api/v1/organizations/${encodeURIComponent(orgId)}/members`;

export interface MembersList {
  members: Member[];
  /** E-mail invitations not yet accepted; none from a server that does not list them. */
  invitations: PendingInvitation[];
}

/** The invitations beside the member list; an entry that is not one is left out rather than shown half. */
export function pendingInvitationsOf(value: unknown): PendingInvitation[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    const parsed = pendingInvitationSchema.safeParse(entry);
    return parsed.success ? [parsed.data] : [];
  });
}

/** "Invitation valid until 22 Dec 2026", or null without a time limit. */
export function pendingUntilLine(expiresAt: string | null): string | null {
  const time = expiresAt ? Date.parse(expiresAt) : Number.NaN;
  if (Number.isNaN(time)) return null;
  return MEMBERS_TEXTS.pendingUntil(new Date(time).toLocaleDateString("en-IN", { day: "numeric", month: "short", year: "numeric" }));
}

export async function fetchMembers(orgId: string): Promise<MembersList> {
  const envelope = await apiFetchEnvelope<Member[]>(membersPath(orgId));
  return { members: Array.isArray(envelope.data) ? envelope.data : [], invitations: pendingInvitationsOf(envelope.invitations) };
}

export function inviteByEmail(orgId: string, email: string, role: OrgRole): Promise<unknown> {
  return apiFetch(membersPath(orgId), { method: "POST", body: JSON.stringify({ email: email.trim(), role }) });
}

export async function createInviteLink(orgId: string, role: OrgRole): Promise<string> {
  const answer = await apiFetch<{ url: string }>(`${membersPath(orgId)}/link`, { method: "POST", body: JSON.stringify({ role }) });
  return answer.url;
}

export function patchMember(orgId: string, body: Record<string, unknown>): Promise<unknown> {
  return apiFetch(membersPath(orgId), { method: "PATCH", body: JSON.stringify(body) });
}
