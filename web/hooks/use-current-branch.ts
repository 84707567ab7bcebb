"use client";
// The branch this page works in, followed across branch changes, and whether
// the signed-in member heads it (the branch head may set the retail series).
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";

import { getActiveBranchId } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import { fetchSettingsBranches } from "@/lib/settings/settings-client";
import { BRANCH_CHANGED_EVENT } from "@/lib/frame/branch-switcher";

export function useCurrentBranchId(): string | null {
  const [branchId, setBranchId] = useState<string | null>(() => getActiveBranchId());
  useEffect(() => {
    const reread = () => setBranchId(getActiveBranchId());
    reread();
    window.addEventListener(BRANCH_CHANGED_EVENT, reread);
    return () => window.removeEventListener(BRANCH_CHANGED_EVENT, reread);
  }, []);
  return branchId;
}

/** True once the branch list shows the member's staff profile as head of the current branch. */
export function useIsCurrentBranchHead(): boolean {
  const staffId = useAuthStore((state) => state.linkedStaffId ?? null);
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const branchId = useCurrentBranchId();
  const branches = useQuery({
    queryKey: ["org", organizationId, "settings-branches"],
    queryFn: fetchSettingsBranches,
    enabled: staffId !== null && branchId !== null,
    staleTime: 60_000,
  });
  if (staffId === null || branchId === null) return false;
  return branches.data?.some((branch) => branch.id === branchId && branch.headStaffId === staffId) ?? false;
}
