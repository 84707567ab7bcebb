"use client";

import { useMemo } from "react";

import { useCashierMode } from "@/components/cashier";
import { useRetailBillAccess } from "@/hooks/use-dev-mode";
import { attendanceNavRights, buildNavigationGroups, type NavigationGroups } from "@/lib/frame/app-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import { useBooksFixQueueCountOf } from "@/lib/books/use-books-status";
import { isModuleEnabled } from "@/lib/access/module-catalog";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { isRouteAllowed } from "@/lib/access/route-guard";
import { useRouteGuardState } from "@/lib/session/route-guard-store";

/** The active organisation's fix-queue count, from the books pages' own status query. */
export function useBooksFixQueueCount(): number {
  const orgId = useAuthStore((state) => state.activeOrganizationId);
  const accountsOn = useAuthStore((state) => isModuleEnabled(state.enabledModules, "accounts"));
  return useBooksFixQueueCountOf(orgId, accountsOn);
}

/** The navigation of the live session: core, modules and tools, under the current branch key. */
export function useNavigationGroups(): NavigationGroups {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  const enabledModules = useAuthStore((state) => state.enabledModules);
  const role = useAuthStore((state) => state.role);
  const linkedStaffId = useAuthStore((state) => state.linkedStaffId);
  const linkedStaffAccess = useAuthStore((state) => state.linkedStaffAccess);
  const linkedStaffCanViewAttendance = useAuthStore((state) => state.linkedStaffCanViewAttendance);
  const isPlatformAdmin = useAuthStore((state) => state.isPlatformAdmin);
  const cashier = useCashierMode();
  const retail = useRetailBillAccess();
  const booksFixQueueCount = useBooksFixQueueCount();
  const { branchKey } = useShopBranchKey();
  const guardState = useRouteGuardState();

  return useMemo(
    () =>
      buildNavigationGroups({
        businessType,
        shopSector,
        enabledModules,
        role,
        linkedStaffId,
        linkedStaffAccess,
        linkedStaffCanViewAttendance,
        isPlatformAdmin,
        cashierModeActive: cashier.active,
        cashierItems: cashier.navItems,
        attendance: attendanceNavRights(role, businessType, linkedStaffAccess),
        retailBillsAccessible: retail.ready && retail.canAccess,
        booksFixQueueCount,
        branchKey,
        mayOpen: (path) => isRouteAllowed(path, guardState),
      }),
    [
      businessType,
      shopSector,
      enabledModules,
      role,
      linkedStaffId,
      linkedStaffAccess,
      linkedStaffCanViewAttendance,
      isPlatformAdmin,
      cashier.active,
      cashier.navItems,
      retail.ready,
      retail.canAccess,
      booksFixQueueCount,
      branchKey,
      guardState,
    ],
  );
}
