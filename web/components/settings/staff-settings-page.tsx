"use client";

import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useId, useRef, useState } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { useToast } from "@/components/providers/toast-provider";
import { SettingsPageTitle } from "@/components/settings/settings-parts";
import { DurationRulesCard, ShiftRulesCard } from "@/components/staff/attendance-rule-cards";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Label } from "@/components/ui/label";
import { applySavedOrganization, fetchOrganization, patchOrganization } from "@/lib/settings/organization-client";
import {
  attendanceRulesPatch,
  NO_PUNCH_LABELS,
  noPunchRuleHint,
  NO_PUNCH_ORDER,
  refreshedStaffSettings,
  STAFF_SETTINGS_TEXTS as T,
  workspacePatch,
  type StaffSettingsCards,
} from "@/lib/settings/staff-settings";
import { staffWorkspaceFlags, type StaffWorkspaceFlags } from "@/lib/settings/staff-workspace";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  readAttendanceDurationRules,
  readAttendanceShiftRules,
  readUnmarkedDayPolicy,
  type AttendanceDurationRules,
  type AttendanceShiftRules,
  type UnmarkedDayPolicy,
} from "@/lib/staff/attendance-rules";

const SELECT_CLASS = "h-9 rounded-md border border-neutral-300 bg-transparent px-2 text-sm dark:border-neutral-700";

export function StaffSettingsPage() {
  const id = useId();
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const isOwner = useAuthStore((state) => state.role === "OWNER");
  const staffOn = useAuthStore((state) => state.enabledModules.staff ?? state.enableStaff);
  const navigate = useGuardedNavigate();
  const { toast } = useToast();
  const queryClient = useQueryClient();
  const organization = useQuery({
    queryKey: ["organization-attendance-rules", organizationId],
    queryFn: fetchOrganization,
    enabled: Boolean(organizationId) && staffOn,
  });
  const [flags, setFlags] = useState<StaffWorkspaceFlags>({ attendance: true, payroll: true });
  const [policy, setPolicy] = useState<UnmarkedDayPolicy>("EXCLUDED");
  const [shift, setShift] = useState<AttendanceShiftRules>(readAttendanceShiftRules(null));
  const [duration, setDuration] = useState<AttendanceDurationRules>(readAttendanceDurationRules(null));
  const [saving, setSaving] = useState<"workspace" | "rules" | null>(null);
  // The cards as the organisation was last read: a card still equal to it has no unsaved edits.
  const lastRead = useRef<StaffSettingsCards | null>(null);
  const shown: StaffSettingsCards = {
    workspace: flags,
    rules: { unmarkedDayPolicy: policy, attendanceShiftRules: shift, attendanceDurationRules: duration },
  };
  const shownRef = useRef(shown);
  shownRef.current = shown;

  useEffect(() => {
    const settings = organization.data?.settings;
    if (!organization.data) return;
    const read: StaffSettingsCards = {
      workspace: staffWorkspaceFlags(settings),
      rules: {
        unmarkedDayPolicy: readUnmarkedDayPolicy(settings),
        attendanceShiftRules: readAttendanceShiftRules(settings),
        attendanceDurationRules: readAttendanceDurationRules(settings),
      },
    };
    const next = refreshedStaffSettings(shownRef.current, lastRead.current, read);
    lastRead.current = read;
    setFlags(next.workspace);
    setPolicy(next.rules.unmarkedDayPolicy);
    setShift(next.rules.attendanceShiftRules);
    setDuration(next.rules.attendanceDurationRules);
  }, [organization.data]);

  if (!staffOn) {
    return (
      <Card>
        <CardHeader>
          <CardTitle>{T.optionalTitle}</CardTitle>
          <CardDescription>{T.optionalBody}</CardDescription>
        </CardHeader>
        <CardContent>
          <Button type="button" onClick={() => navigate("/settings/organization")}>{T.manageOrganization}</Button>
        </CardContent>
      </Card>
    );
  }

  const loading = organization.isLoading;
  const disabled = !isOwner || loading || saving !== null;

  async function save(kind: "workspace" | "rules") {
    setSaving(kind);
    try {
      const body = kind === "workspace" ? workspacePatch(flags) : attendanceRulesPatch({ unmarkedDayPolicy: policy, attendanceShiftRules: shift, attendanceDurationRules: duration });
      const record = await patchOrganization(body);
      await applySavedOrganization(record);
      await queryClient.invalidateQueries({ queryKey: ["organization-attendance-rules", organizationId] });
      toast({ title: kind === "workspace" ? T.workspaceSaved : T.rulesSaved, variant: "success" });
    } catch (error) {
      toast({ title: kind === "workspace" ? T.workspaceFailed : T.rulesFailed, description: error instanceof Error ? error.message : undefined, variant: "destructive" });
    } finally {
      setSaving(null);
    }
  }

  return (
    <div className="flex flex-col gap-4">
      <Button type="button" variant="ghost" className="self-start" onClick={() => navigate("/settings/organization")}>
        ← {T.back}
      </Button>
      <SettingsPageTitle title={T.title} intro={T.intro} />
      <Card>
        <CardHeader>
          <CardTitle>{T.workspaceTitle}</CardTitle>
          <CardDescription>{T.workspaceIntro}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-2">
          {(["attendance", "payroll"] as const).map((tab) => (
            <label key={tab} className="flex items-center gap-2 text-sm">
              <Checkbox checked={flags[tab]} disabled={disabled} onCheckedChange={(checked) => setFlags({ ...flags, [tab]: checked === true })} />
              {tab === "attendance" ? T.attendanceTab : T.payrollTab}
            </label>
          ))}
          {isOwner ? (
            <Button type="button" className="self-start" disabled={disabled} onClick={() => void save("workspace")}>
              {saving === "workspace" ? T.saving : T.saveWorkspace}
            </Button>
          ) : (
            <p className="text-sm text-neutral-600">{T.workspaceOwnerOnly}</p>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{T.rulesTitle}</CardTitle>
          <CardDescription>{T.rulesIntro}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={`${id}-punch`}>{T.noPunch}</Label>
            <select
              id={`${id}-punch`}
              className={SELECT_CLASS}
              disabled={disabled}
              value={policy}
              aria-describedby={`${id}-punch-rule`}
              onChange={(event) => setPolicy(event.target.value as UnmarkedDayPolicy)}
            >
              {NO_PUNCH_ORDER.map((entry) => (
                <option key={entry} value={entry}>{NO_PUNCH_LABELS[entry]}</option>
              ))}
            </select>
            <p id={`${id}-punch-rule`} className="text-xs font-medium text-neutral-700 dark:text-neutral-300">{noPunchRuleHint(policy)}</p>
            <p className="text-xs text-neutral-500">{T.noPunchHint}</p>
          </div>
          <ShiftRulesCard value={shift} disabled={disabled} onChange={setShift} />
          <DurationRulesCard value={duration} disabled={disabled} onChange={setDuration} />
          {isOwner ? (
            <Button type="button" className="self-start" disabled={disabled} onClick={() => void save("rules")}>
              {saving === "rules" ? T.saving : T.saveRules}
            </Button>
          ) : (
            <p className="text-sm text-neutral-600">{T.rulesOwnerOnly}</p>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
