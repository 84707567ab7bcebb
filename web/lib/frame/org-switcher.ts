// The organisation switcher's decisions: its rows (from the session, then
// the server's list), how many organisations the user may have, what the
// button says, and what a switch answer turns into. The answer's redirect is
// a navigation target from outside the code, so it passes the in-app check.
import { maxOrganizationsPerUser, organizationListFromMemberships } from "@/lib/session/auth-session";
import type { OrganizationListAnswer, SetActiveOrgInput } from "@/lib/session/auth-store";
import { businessTypeConfig } from "@/lib/vocabulary/business-types";
import { safeInAppPath } from "@/lib/shell/in-app-path";
import { ORG_ROLE_LABELS, isOrgRole } from "@/lib/access/org-permissions";
import {
  organizationListAnswerSchema,
  organizationSwitchAnswerSchema,
  type OrganizationListEntry,
  type SessionUser,
} from "@/lib/contract/server-contract";

export const ORG_SWITCHER_TEXTS = {
  fallbackLabel: "Organization",
  heading: (rows: number, max: number) => `Organizations (${rows}/${max})`,
  newOrganization: "New Organization",
  switching: "Switching organization…",
  rowDetail: (businessTypeLabel: string, role: string) => `${businessTypeLabel} · ${role}`,
} as const;

export const ORG_SWITCH_PATH = "/api/v1/organizations/switch";
export const NEW_ORGANIZATION_ROUTE = "/onboarding?new=1";
export const SWITCH_LANDING_FALLBACK = "/dashboard";
const DEFAULT_TIME_ZONE = "Asia/Kolkata";

export type OrgSwitcherRow = OrganizationListEntry;

/** The rows the session already knows: the user's memberships. */
export function orgRowsFromUser(user: SessionUser | null): OrgSwitcherRow[] {
  return user ? organizationListFromMemberships(user) : [];
}

export interface OrgListFacts {
  rows: OrgSwitcherRow[];
  max: number;
  canCreateMore: boolean;
}

/** The server's list with its limits, or null when the answer cannot be read (the rows stay as they were). */
export function orgListFacts(answer: unknown): OrgListFacts | null {
  const record = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  const rows = organizationListAnswerSchema.shape.organizations.safeParse(record.organizations);
  if (!rows.success) return null;
  return orgLimits(rows.data, record.maxOrganizations, record.canCreateMore);
}

/** The facts of a list that passed the list's check (sign-in's, by the route's schema): taken as it is. */
export function checkedOrgListFacts(answer: Pick<OrganizationListAnswer, "organizations" | "maxOrganizations" | "canCreateMore">): OrgListFacts {
  return orgLimits(answer.organizations, answer.maxOrganizations, answer.canCreateMore);
}

/**
 * The switcher's facts before (or without) the server's list: the session's
 * organisations, and no room for another. Only the server can say there is,
 * and make one; a device answering alone (a session known only by its offline
 * ticket lists none) must not offer a switcher the server would not.
 */
export function sessionOrgFacts(user: SessionUser | null): OrgListFacts {
  return orgLimits(orgRowsFromUser(user), undefined, false);
}

/**
 * The facts of the switcher's first render: the server's list an earlier page
 * kept (what this page's read of the list answers with at once), else the
 * session's rows. A kept list that passed the list's check before it was kept
 * is taken as it is: the page then builds no schema before its content.
 */
export function firstOrgFacts(user: SessionUser | null, kept: { checked: OrganizationListAnswer | null; unchecked: () => unknown }): OrgListFacts {
  if (kept.checked) return checkedOrgListFacts(kept.checked);
  const keptList = kept.unchecked();
  return (keptList === undefined ? null : orgListFacts(keptList)) ?? sessionOrgFacts(user);
}

/** Whether two sets of facts draw the same switcher (an answer equal to what is shown changes nothing). */
export function sameOrgListFacts(left: OrgListFacts, right: OrgListFacts): boolean {
  return (
    left.max === right.max &&
    left.canCreateMore === right.canCreateMore &&
    left.rows.length === right.rows.length &&
    left.rows.every((row, index) => JSON.stringify(row) === JSON.stringify(right.rows[index]))
  );
}

export function orgLimits(rows: OrgSwitcherRow[], maxOrganizations: unknown, canCreateMore: unknown): OrgListFacts {
  const max = typeof maxOrganizations === "number" && Number.isFinite(maxOrganizations) ? maxOrganizations : maxOrganizationsPerUser;
  return { rows, max, canCreateMore: typeof canCreateMore === "boolean" ? canCreateMore : rows.length < max };
}

export function orgSwitcherLabel(rows: readonly OrgSwitcherRow[], activeId: string | null, sessionName: string | null): string {
  const active = rows.find((row) => row.id === activeId);
  const name = active?.name.trim() || sessionName?.trim() || "";
  return name !== "" ? name : ORG_SWITCHER_TEXTS.fallbackLabel;
}

/** With at most one organisation and no room for more, the switcher is only a label. */
export function orgSwitcherIsLabelOnly(facts: Pick<OrgListFacts, "rows" | "canCreateMore">): boolean {
  return facts.rows.length <= 1 && !facts.canCreateMore;
}

export function orgRowDetail(row: OrgSwitcherRow): string {
  const role = isOrgRole(row.role) ? ORG_ROLE_LABELS[row.role] : String(row.role);
  return ORG_SWITCHER_TEXTS.rowDetail(businessTypeConfig(row.businessType).label, role);
}

export interface SwitchOutcome {
  /** Where to go: the answer's in-app path, else the dashboard. */
  redirectTo: string;
  activeOrg: SetActiveOrgInput;
}

/** What a successful switch answer means for the session. */
export function switchOutcome(answer: unknown, picked: OrgSwitcherRow): SwitchOutcome {
  const record = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  const parsed = organizationSwitchAnswerSchema.shape.organization.safeParse(record.organization);
  const organization = parsed.success ? parsed.data : picked;
  const linkedStaff = organization.linkedStaff ?? null;
  return {
    redirectTo: safeInAppPath(record.redirectTo) ?? SWITCH_LANDING_FALLBACK,
    activeOrg: {
      id: organization.id,
      name: organization.name,
      role: organization.role,
      businessType: organization.businessType,
      shopSector: organization.shopSector ?? null,
      enableStaff: organization.enableStaff,
      enabledModules: { ...(organization.enabledModules ?? {}) },
      timezone: organization.timezone || DEFAULT_TIME_ZONE,
      linkedStaffId: linkedStaff?.id ?? null,
      linkedStaffName: linkedStaff?.name ?? null,
      linkedStaffAccess: linkedStaff?.access ?? null,
      orgSettings: organization.orgSettings ?? null,
    },
  };
}
