"use client";
// The People tab: the team list with its search and counts, the editors'
// buttons (profiles, leaving and rehiring, login access by role) and the
// attendance barcode tools.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { LoginAccessDialog } from "@/components/staff/login-access-dialog";
import { StaffBadgeTools } from "@/components/staff/staff-badge-tools";
import { StaffProfileDialog } from "@/components/staff/staff-profile-dialog";
import { errorMessage, useRefreshStaff } from "@/components/staff/staff-queries";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { EmptyState } from "@/components/ui/empty-state";
import { Input } from "@/components/ui/input";
import { Skeleton } from "@/components/ui/skeleton";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { useAuthStore } from "@/lib/session/auth-store";
import type { StaffMember } from "@/lib/staff/staff-profile";
import {
  commissionBadge,
  readStaffList,
  roleLine,
  salaryLine,
  salesLine,
  searchStaff,
  STAFF_TEAM_TEXTS as T,
  staffListPath,
  teamCounts,
} from "@/lib/staff/staff-team";

export function PeopleTab({ title }: { title: string }) {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const role = useAuthStore((state) => state.role);
  const timeZone = useAuthStore((state) => state.timezone);
  const canManage = roleHasPermission(role, "staff.manage");
  const { toast } = useToast();
  const refresh = useRefreshStaff();
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<StaffMember | "new" | null>(null);
  const [rolesOpen, setRolesOpen] = useState(false);
  const [busyId, setBusyId] = useState<string | null>(null);

  const listPath = staffListPath(new Date(), timeZone);
  const list = useQuery({
    queryKey: queryKeys.staff.list(organizationId, "hub"),
    queryFn: async () => readStaffList(await apiFetch<unknown>(listPath)),
    enabled: organizationId !== "",
  });
  const members = useMemo(() => list.data ?? [], [list.data]);
  const shown = useMemo(() => searchStaff(members, search), [members, search]);

  async function setStatus(member: StaffMember, status: "ACTIVE" | "LEFT") {
    if (status === "LEFT" && !window.confirm(T.confirmLeft(member.name))) return;
    setBusyId(member.id);
    try {
      await apiFetch(`/api/v1/staff/${encodeURIComponent(member.id)}`, { method: "PATCH", body: JSON.stringify({ status }) });
      await refresh();
      if (status === "ACTIVE") toast({ title: T.rehired(member.name), variant: "success" });
    } catch (error) {
      toast({ title: status === "LEFT" ? T.leftFailed : T.rehireFailed, description: errorMessage(error, ""), variant: "destructive" });
    } finally {
      setBusyId(null);
    }
  }

  return (
    <section className="flex flex-col gap-4 py-4" aria-label={T.team}>
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h2 className="text-lg font-semibold">{T.team}</h2>
          <p className="text-sm text-neutral-600 dark:text-neutral-400" data-testid="team-counts">
            {teamCounts(members)}
          </p>
        </div>
        {canManage ? (
          <div className="flex flex-wrap gap-2">
            <Button type="button" variant="outline" onClick={() => setRolesOpen(true)}>
              {T.loginAccessRoles}
            </Button>
            <Button type="button" onClick={() => setEditing("new")}>
              {T.add(title)}
            </Button>
          </div>
        ) : null}
      </div>

      {canManage && list.data ? <StaffBadgeTools members={members} /> : null}

      <Input aria-label={T.search} placeholder={T.search} value={search} onChange={(event) => setSearch(event.target.value)} className="max-w-sm" />

      {list.isLoading ? (
        <div className="flex flex-col gap-2" aria-busy="true">
          {[0, 1, 2, 3].map((row) => (
            <Skeleton key={row} className="h-16 w-full" />
          ))}
        </div>
      ) : list.isError ? (
        <EmptyState title={T.loadFailed} description={errorMessage(list.error, T.loadFailedFallback)}>
          <Button type="button" variant="outline" onClick={() => void list.refetch()}>
            {T.tryAgain}
          </Button>
        </EmptyState>
      ) : shown.length === 0 ? (
        members.length === 0 ? (
          <EmptyState title={T.emptyTitle} description={T.emptyBody} />
        ) : (
          <EmptyState title={T.noMatchTitle} description={T.noMatchBody} />
        )
      ) : (
        <ul className="flex flex-col divide-y divide-neutral-200 rounded-lg border border-neutral-200 dark:divide-neutral-800 dark:border-neutral-800">
          {shown.map((member) => (
            <TeamRow
              key={member.id}
              member={member}
              canManage={canManage}
              busy={busyId === member.id}
              onEdit={() => setEditing(member)}
              onStatus={(status) => void setStatus(member, status)}
            />
          ))}
        </ul>
      )}

      {editing !== null ? (
        <StaffProfileDialog title={title} member={editing === "new" ? null : editing} onClose={() => setEditing(null)} />
      ) : null}
      {rolesOpen ? <LoginAccessDialog onClose={() => setRolesOpen(false)} /> : null}
    </section>
  );
}

interface TeamRowProps {
  member: StaffMember;
  canManage: boolean;
  busy: boolean;
  onEdit: () => void;
  onStatus: (status: "ACTIVE" | "LEFT") => void;
}

function TeamRow({ member, canManage, busy, onEdit, onStatus }: TeamRowProps) {
  const badge = commissionBadge(member);
  const salary = salaryLine(member);
  const sales = salesLine(member);
  return (
    <li className="grid gap-3 p-3 sm:grid-cols-[2fr_1fr_1fr_1fr_auto]" data-testid="staff-row" data-staff-id={member.id}>
      <div className="min-w-0">
        <p className="font-medium">{member.name}</p>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{roleLine(member)}</p>
        <div className="mt-1 flex flex-wrap gap-1">
          {badge ? <Badge variant="secondary">{badge}</Badge> : null}
          <Badge variant={member.status === "ACTIVE" ? "default" : "outline"}>{member.status === "ACTIVE" ? T.active : T.left}</Badge>
        </div>
      </div>
      <div className="text-sm">
        <p className="text-xs text-neutral-500">{T.salary}</p>
        <p>{salary.amount}</p>
        <p className="text-xs text-neutral-500">{salary.frequency}</p>
      </div>
      <div className="min-w-0 text-sm">
        <p className="text-xs text-neutral-500">{T.contact}</p>
        <p>{member.phone ?? T.dash}</p>
        {member.email ? <p className="truncate text-xs text-neutral-500">{member.email}</p> : null}
      </div>
      <div className="text-sm">
        <p className="text-xs text-neutral-500">{T.salesThisMonth}</p>
        <p>{sales.amount}</p>
        <p className="text-xs text-neutral-500">{sales.detail}</p>
      </div>
      {canManage ? (
        <div className="flex flex-wrap items-start gap-2">
          <Button type="button" size="sm" variant="outline" onClick={onEdit}>
            {T.editProfile}
          </Button>
          {member.status === "ACTIVE" ? (
            <Button type="button" size="sm" variant="ghost" disabled={busy} onClick={() => onStatus("LEFT")}>
              {T.markLeft}
            </Button>
          ) : (
            <Button type="button" size="sm" variant="ghost" disabled={busy} onClick={() => onStatus("ACTIVE")}>
              {T.rehire}
            </Button>
          )}
        </div>
      ) : null}
    </li>
  );
}
