"use client";
// The staff hub (/staff): the module gate, the redirect of members who may
// not see others' attendance, the heading and the tabs the staff workspace
// switches allow: People, Attendance and Payroll.
import { useEffect, useMemo, useState } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { AttendanceTab } from "@/components/staff/attendance-tab";
import { PayrollTab } from "@/components/staff/payroll-tab";
import { PeopleTab } from "@/components/staff/people-tab";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { EmptyState } from "@/components/ui/empty-state";
import { PageContainer } from "@/components/ui/page-container";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { moduleLabel } from "@/lib/access/module-catalog";
import { staffWorkspaceFlags } from "@/lib/settings/staff-workspace";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  activeStaffHubTab,
  attendanceViewRights,
  STAFF_HUB_TAB_LABELS,
  STAFF_HUB_TEXTS as T,
  staffHubHeading,
  staffHubRedirect,
  staffHubTabs,
  type StaffHubTab,
} from "@/lib/staff/staff-hub";

export function StaffHubPage() {
  const navigate = useGuardedNavigate();
  const role = useAuthStore((state) => state.role);
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const linkedStaffAccess = useAuthStore((state) => state.linkedStaffAccess);
  const staffOn = useAuthStore((state) => state.enabledModules.staff ?? state.enableStaff);
  const [chosen, setChosen] = useState<StaffHubTab | null>(null);

  const title = moduleLabel("staff", businessType) || T.defaultTitle;
  const flags = useMemo(() => staffWorkspaceFlags(orgSettings), [orgSettings]);
  const redirect = useMemo(
    () => (staffOn ? staffHubRedirect(attendanceViewRights(role, businessType, linkedStaffAccess)) : null),
    [staffOn, role, businessType, linkedStaffAccess],
  );

  useEffect(() => {
    if (redirect) navigate(redirect.path);
  }, [redirect, navigate]);

  // "?tab=people" opens a tab directly (links from elsewhere in the app).
  useEffect(() => {
    const wanted = new URLSearchParams(window.location.search).get("tab");
    if (wanted === "attendance" || wanted === "payroll" || wanted === "people") setChosen(wanted);
  }, []);

  if (!staffOn) {
    return (
      <PageContainer>
        <EmptyState title={T.optional(title)} description={T.turnOn(title)}>
          <Button type="button" onClick={() => navigate("/settings/organization")}>
            {T.manageOrganization}
          </Button>
        </EmptyState>
      </PageContainer>
    );
  }

  if (redirect) {
    return (
      <PageContainer>
        <p className="text-sm text-neutral-600 dark:text-neutral-400" role="status">
          {redirect.message}
        </p>
      </PageContainer>
    );
  }

  const tabs = staffHubTabs(flags);
  const active = activeStaffHubTab(chosen, flags);

  return (
    <PageContainer className="flex flex-col gap-4">
      <header className="flex flex-col gap-1">
        <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">
          {staffHubHeading(flags)}
          <AppLink href="/settings/staff" className="underline">
            {T.staffSettings}
          </AppLink>
        </p>
      </header>
      <Tabs value={active} onValueChange={(value) => setChosen(value as StaffHubTab)}>
        <TabsList>
          {tabs.map((tab) => (
            <TabsTrigger key={tab} value={tab} data-testid={`staff-tab-${tab}`}>
              {STAFF_HUB_TAB_LABELS[tab]}
            </TabsTrigger>
          ))}
        </TabsList>
        {tabs.includes("attendance") ? (
          <TabsContent value="attendance">
            <AttendanceTab />
          </TabsContent>
        ) : null}
        {tabs.includes("payroll") ? (
          <TabsContent value="payroll">
            <PayrollTab />
          </TabsContent>
        ) : null}
        <TabsContent value="people">
          <PeopleTab title={title} />
        </TabsContent>
      </Tabs>
    </PageContainer>
  );
}
