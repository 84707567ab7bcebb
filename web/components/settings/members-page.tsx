"use client";

import { useId, useState, type FormEvent } from "react";

import { SettingsPageTitle } from "@/components/settings/settings-parts";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageLoading } from "@/components/ui/page-loading";
import { useFormAlert } from "@/hooks/use-form-alert";
import { useOrgScopedQuery } from "@/hooks/use-org-scoped-query";
import type { OrgRole } from "@/lib/access/org-permissions";
import { validateEmailField } from "@/lib/api/form-validation";
import {
  createInviteLink,
  DEFAULT_INVITE_ROLE,
  fetchMembers,
  INVITABLE_ROLES,
  inviteByEmail,
  inviteRoleLabel,
  memberProjectLine,
  memberScopeValue,
  MEMBERS_TEXTS as T,
  patchMember,
  pendingUntilLine,
  scopePatch,
  whatsAppShareUrl,
} from "@/lib/settings/members";
import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import { branchDisplayName, type BranchRef } from "@/lib/shell/shop-branch";
import { businessTypeConfig, isShopBusinessType } from "@/lib/vocabulary/business-types";

const SELECT_CLASS = "h-9 rounded-md border border-neutral-300 bg-transparent px-2 text-sm dark:border-neutral-700";

export function MembersPage() {
  const id = useId();
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shop = isShopBusinessType(businessType);
  const alert = useFormAlert();
  const [role, setRole] = useState<OrgRole>(DEFAULT_INVITE_ROLE);
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [link, setLink] = useState<string | null>(null);
  const members = useOrgScopedQuery(organizationId ? `org:${organizationId}:members` : null, () => fetchMembers(organizationId));
  const branches = useOrgScopedQuery(
    organizationId ? `org:${organizationId}:branches` : null,
    () => apiFetch<{ branches: BranchRef[] }>("/api/v1/shop/branches").then((answer) => answer.branches),
    { enabled: shop },
  );

  if (members.isLoading) return <PageLoading label={T.loading} />;
  const pending = members.data?.invitations ?? [];

  async function run(action: () => Promise<string | null>, fallback: string) {
    setBusy(true);
    alert.clear();
    setMessage(null);
    try {
      const done = await action();
      setMessage(done);
    } catch (error) {
      alert.applyError(error, fallback);
    } finally {
      setBusy(false);
    }
  }

  async function sendInvite(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    alert.clear();
    setMessage(null);
    const problem = validateEmailField(email);
    if (problem) {
      alert.showWarning(problem);
      return;
    }
    await run(async () => {
      await inviteByEmail(organizationId, email, role);
      setEmail("");
      await members.refetch();
      return T.sent;
    }, T.sendFailed);
  }

  const branchList = shop ? branches.data ?? [] : [];

  return (
    <div className="flex flex-col gap-4">
      <SettingsPageTitle title={T.title} intro={businessTypeConfig(businessType).teamHint} />
      <InlineAlert warning={alert.warning} error={alert.error} />
      {message ? <p role="status" className="text-sm text-emerald-700">{message}</p> : null}
      <div className="grid gap-4 lg:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>{T.inviteTitle}</CardTitle>
          </CardHeader>
          <CardContent>
            <form className="flex flex-col gap-3" noValidate onSubmit={(event) => void sendInvite(event)}>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor={`${id}-role`}>{T.role}</Label>
                <select id={`${id}-role`} className={SELECT_CLASS} value={role} onChange={(event) => setRole(event.target.value as OrgRole)}>
                  {INVITABLE_ROLES.map((entry) => (
                    <option key={entry} value={entry}>{inviteRoleLabel(entry)}</option>
                  ))}
                </select>
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor={`${id}-email`}>{T.email}</Label>
                <div className="flex gap-2">
                  <Input id={`${id}-email`} name="email" type="email" placeholder={T.emailPlaceholder} value={email} onChange={(event) => setEmail(event.target.value)} />
                  <Button type="submit" disabled={busy}>{T.send}</Button>
                </div>
              </div>
              <div className="flex gap-2">
                <Button
                  type="button"
                  variant="outline"
                  disabled={busy}
                  onClick={() =>
                    void run(async () => {
                      setLink(await createInviteLink(organizationId, role));
                      return T.linkReady;
                    }, T.linkFailed)
                  }
                >
                  {T.getLink}
                </Button>
                <Button type="button" variant="outline" disabled={!link} onClick={() => link && window.open(whatsAppShareUrl(link), "_blank", "noopener,noreferrer")}>
                  {T.whatsApp}
                </Button>
              </div>
              {link ? <p className="text-xs break-all select-all" data-testid="invite-link">{link}</p> : null}
            </form>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>{T.membersTitle}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            {(members.data?.members ?? []).map((member) => (
              <div key={member.id} className="flex flex-col gap-1 border-b border-neutral-100 pb-2 last:border-b-0 dark:border-neutral-900" data-testid="member-row">
                <div className="flex items-start justify-between gap-2">
                  <div>
                    <p className="font-medium">{member.user.name ?? "—"}</p>
                    <p className="text-xs text-neutral-500">{member.user.email}</p>
                    <p className="text-xs capitalize">Role: {member.role.toLowerCase().replace(/_/g, " ")}</p>
                    <CardDescription className="text-xs">{memberProjectLine(member, businessType)}</CardDescription>
                  </div>
                  <Badge variant="secondary">{member.role}</Badge>
                </div>
                {shop && branchList.length > 0 ? (
                  <label className="flex items-center gap-2 text-sm">
                    {T.inventory}
                    <select
                      className={SELECT_CLASS}
                      disabled={busy}
                      value={memberScopeValue(member)}
                      onChange={(event) =>
                        void run(async () => {
                          await patchMember(organizationId, scopePatch(member.userId, event.target.value));
                          await members.refetch();
                          return T.scopeUpdated;
                        }, T.scopeFailed)
                      }
                    >
                      <option value="ALL">{T.allBranches}</option>
                      {branchList.map((branch) => (
                        <option key={branch.id} value={branch.id}>{T.onlyBranch(branchDisplayName(branch))}</option>
                      ))}
                    </select>
                  </label>
                ) : null}
                {shop && branchList.length > 0 && member.role === "ACCOUNTANT" ? (
                  <label className="flex items-center gap-2 text-sm">
                    <Checkbox
                      checked={member.canViewAllBranches === true}
                      disabled={busy}
                      onCheckedChange={(checked) =>
                        void run(async () => {
                          await patchMember(organizationId, { userId: member.userId, canViewAllBranches: checked === true });
                          await members.refetch();
                          return T.viewAllUpdated;
                        }, T.viewAllFailed)
                      }
                    />
                    {T.viewAll}
                  </label>
                ) : null}
              </div>
            ))}
            {pending.length > 0 ? (
              <div className="flex flex-col gap-2 pt-2" data-testid="pending-invitations">
                <p className="text-sm font-medium">{T.pendingTitle}</p>
                {pending.map((invitation) => (
                  <div key={invitation.id} className="flex items-start justify-between gap-2 border-b border-neutral-100 pb-2 last:border-b-0 dark:border-neutral-900" data-testid="invitation-row">
                    <div>
                      <p className="font-medium break-all">{invitation.email}</p>
                      <p className="text-xs">{T.pendingRole(invitation.role)}</p>
                      {pendingUntilLine(invitation.expiresAt) ? <CardDescription className="text-xs">{pendingUntilLine(invitation.expiresAt)}</CardDescription> : null}
                    </div>
                    <Badge variant="outline">{T.pending}</Badge>
                  </div>
                ))}
              </div>
            ) : null}
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
