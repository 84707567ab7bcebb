// Who may do what in the wholesale office, as the server reads it: a manager
// role or the wholesale order permission first, else the switches of the
// staff profile linked to the member (an active one only).
import { isOrgManager, roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { parseStaffAccess, type StaffAccess } from "../../../web/lib/access/staff-access.js";
import type { OrganizationScope } from "../router.js";
import type { StubState } from "../state.js";

/** The access of the active staff profile linked to the member, or null. */
export function staffAccessOf(state: StubState, scope: OrganizationScope): StaffAccess | null {
  const { membership } = scope;
  if (!membership.linkedStaffId) return null;
  const staff = state.data.staff.find(
    (candidate) => candidate.id === membership.linkedStaffId && candidate.organizationId === membership.organizationId,
  );
  return staff?.status === "ACTIVE" ? parseStaffAccess(staff.access) : null;
}

/** A manager role, or one holding the wholesale order permission. */
export function roleManagesOrders(role: string): boolean {
  return isOrgManager(role) || roleHasPermission(role, "wholesale.orders.manage");
}

/** The office's party-order right: the role's, or the staff profile's switch. */
export function canPlacePartyOrders(access: StaffAccess | null, role: string): boolean {
  return roleManagesOrders(role) || access?.canPlacePartyOrders === true;
}
