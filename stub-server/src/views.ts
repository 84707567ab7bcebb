// Records in the shapes the contract gives them in answers.
import type { z } from "zod";

import type {
  organizationListEntrySchema,
  organizationMembershipSchema,
  SessionUser,
} from "../../web/lib/contract/server-contract.js";
import type { StubMembership, StubOrganization, StubUser } from "./fixture.js";
import type { StubState } from "./state.js";
import { billCounterView } from "./bill-series.js";

type MembershipView = z.infer<typeof organizationMembershipSchema>;
type OrganizationListEntryView = z.infer<typeof organizationListEntrySchema>;

function linkedStaffView(state: StubState, membership: StubMembership): MembershipView["linkedStaff"] {
  const staff = state.data.staff.find((candidate) => candidate.id === membership.linkedStaffId);
  return staff ? { id: staff.id, name: staff.name, access: staff.access } : null;
}

/** The organisation as a membership carries it; the organisation's own record adds to it. */
export function organizationSummary(organization: StubOrganization): MembershipView["organization"] {
  return {
    id: organization.id,
    name: organization.name,
    businessType: organization.businessType,
    shopSector: organization.shopSector,
    enableStaff: organization.enableStaff,
    enabledModules: { ...organization.enabledModules },
    settings: structuredClone(organization.settings),
    timezone: organization.timezone,
  };
}

/** The user's memberships whose organisation still exists, in fixture order. */
export function membershipsOf(state: StubState, user: StubUser): Array<{ membership: StubMembership; organization: StubOrganization }> {
  return state.data.memberships.flatMap((membership) => {
    if (membership.userId !== user.id) return [];
    const organization = state.data.organizations.find((candidate) => candidate.id === membership.organizationId);
    return organization ? [{ membership, organization }] : [];
  });
}

export function sessionUserView(state: StubState, user: StubUser): SessionUser {
  return {
    id: user.id,
    email: user.email,
    name: user.name,
    phone: user.phone,
    isPlatformAdmin: user.isPlatformAdmin,
    organizationMembers: membershipsOf(state, user).map(({ membership, organization }) => ({
      organizationId: organization.id,
      role: membership.role,
      organization: organizationSummary(organization),
      linkedStaff: linkedStaffView(state, membership),
      // With the session's first answer, so a new till knows the shop's
      // series before its first bill, however long its first pull takes.
      billCounter: billCounterView(state.data, organization, state.now()),
    })),
  };
}

/**
 * What the owner may do about deleting: the user's first organisation is the
 * primary one and is never deleted; a scheduled deletion may be cancelled.
 */
function deletionFacts(state: StubState, membership: StubMembership, organization: StubOrganization) {
  const scheduledDeletionAt = organization.scheduledDeletionAt ?? null;
  const owner = membership.role === "OWNER";
  const primary = state.data.memberships.find((candidate) => candidate.userId === membership.userId)?.organizationId === organization.id;
  return {
    canDelete: owner && !primary && scheduledDeletionAt === null,
    canCancelScheduledDeletion: owner && scheduledDeletionAt !== null,
    scheduledDeletionAt,
  };
}

export function organizationListEntryView(
  state: StubState,
  membership: StubMembership,
  organization: StubOrganization,
): OrganizationListEntryView {
  return {
    id: organization.id,
    name: organization.name,
    role: membership.role,
    businessType: organization.businessType,
    shopSector: organization.shopSector,
    enableStaff: organization.enableStaff,
    enabledModules: { ...organization.enabledModules },
    orgSettings: structuredClone(organization.settings),
    timezone: organization.timezone,
    linkedStaff: linkedStaffView(state, membership),
    ...deletionFacts(state, membership, organization),
  };
}
