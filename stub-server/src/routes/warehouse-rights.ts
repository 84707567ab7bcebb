// Who may work on the godown floor: the owner and partners, roles holding
// warehouse operations, or a member whose linked staff profile has a
// warehouse role with the capability.
import { isOrgManager, roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { warehouseRoleCan, type WarehouseCapability } from "../../../web/lib/access/staff-access.js";
import { scopeOf, type RouteContext } from "../router.js";
import { staffAccessOf } from "./wholesale-access.js";

export function mayDoWarehouseWork(context: RouteContext, capability: WarehouseCapability): boolean {
  const scope = scopeOf(context);
  const role = scope.membership.role;
  if (isOrgManager(role) || roleHasPermission(role, "warehouse.ops")) return true;
  return warehouseRoleCan(staffAccessOf(context.state, scope)?.warehouseRole, capability);
}
