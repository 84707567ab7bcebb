"use client";

import { useCallback, useEffect, useId, useState } from "react";

import { SettingsConfigureRow, SettingsPageTitle } from "@/components/settings/settings-parts";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Label } from "@/components/ui/label";
import { PageLoading } from "@/components/ui/page-loading";
import { useFormAlert } from "@/hooks/use-form-alert";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { fetchShopBranchConfig } from "@/lib/offline/session/branch-config";
import {
  BRANCH_PRESET_CHOICES,
  BRANCH_SETTINGS_TEXTS as T,
  changeScope,
  choosePreset,
  fetchActiveStaff,
  fetchBranchRows,
  organizationGstin,
  presetDescription,
  presetSummary,
  saveBranchHead,
  saveSharing,
  SCOPE_LABELS,
  sharingFormOf,
  type ActiveStaff,
  type BranchRow,
  type SharingForm,
  type SharingPresetChoice,
} from "@/lib/settings/branch-settings";
import { useAuthStore } from "@/lib/session/auth-store";
import { branchDisplayName, DEFAULT_BRANCH_SETTINGS, type BranchScope, type BranchScopes } from "@/lib/shell/shop-branch";

const SAVED_SHOWN_MS = 2000;
const SELECT_CLASS = "h-9 rounded-md border border-neutral-300 bg-transparent px-2 text-sm dark:border-neutral-700";

export function BranchSettingsPage() {
  const id = useId();
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const role = useAuthStore((state) => state.role);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const editable = roleHasPermission(role, "org.manage");
  const alert = useFormAlert();
  const [loaded, setLoaded] = useState(false);
  const [failed, setFailed] = useState(false);
  const [sharing, setSharing] = useState<SharingForm>(sharingFormOf(DEFAULT_BRANCH_SETTINGS));
  const [savedSharing, setSavedSharing] = useState<SharingForm>(sharingFormOf(DEFAULT_BRANCH_SETTINGS));
  const [branches, setBranches] = useState<BranchRow[]>([]);
  const [heads, setHeads] = useState<Record<string, string>>({});
  const [staff, setStaff] = useState<ActiveStaff[]>([]);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [savingScopes, setSavingScopes] = useState(false);
  const [savingBranch, setSavingBranch] = useState<string | null>(null);
  const [savedBranch, setSavedBranch] = useState<string | null>(null);

  const load = useCallback(async () => {
    if (!organizationId) return;
    try {
      const [config, rows, activeStaff] = await Promise.all([
        fetchShopBranchConfig(organizationId),
        fetchBranchRows(),
        fetchActiveStaff().catch(() => [] as ActiveStaff[]),
      ]);
      const form = sharingFormOf(config.settings ?? DEFAULT_BRANCH_SETTINGS);
      setSharing(form);
      setSavedSharing(form);
      setBranches(rows.branches);
      setHeads(Object.fromEntries(rows.branches.map((branch) => [branch.id, branch.headStaffId ?? ""])));
      setStaff(activeStaff);
      setFailed(false);
    } catch {
      setFailed(true);
    } finally {
      setLoaded(true);
    }
  }, [organizationId]);

  useEffect(() => {
    void load();
  }, [load]);

  if (!loaded) return <PageLoading label={T.loading} />;
  if (failed) return <InlineAlert error={T.loadFailed} />;

  const gstin = organizationGstin(orgSettings);

  async function submitScopes() {
    setSavingScopes(true);
    alert.clear();
    try {
      await saveSharing(sharing);
      await load();
      setDialogOpen(false);
    } catch (error) {
      alert.applyError(error, T.scopesFailed);
    } finally {
      setSavingScopes(false);
    }
  }

  async function submitHead(branchId: string) {
    setSavingBranch(branchId);
    alert.clear();
    try {
      await saveBranchHead(branchId, heads[branchId] ?? "");
      await load();
      setSavedBranch(branchId);
      setTimeout(() => setSavedBranch((current) => (current === branchId ? null : current)), SAVED_SHOWN_MS);
    } catch (error) {
      alert.applyError(error, T.branchFailed);
    } finally {
      setSavingBranch(null);
    }
  }

  const scopeSelect = (scope: keyof BranchScopes, label: string) => (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={`${id}-${scope}`}>{label}</Label>
      <select
        id={`${id}-${scope}`}
        className={SELECT_CLASS}
        value={sharing[scope]}
        onChange={(event) => setSharing(changeScope(sharing, scope, event.target.value as BranchScope))}
      >
        {(["SHARED", "ISOLATED"] as const).map((value) => (
          <option key={value} value={value}>{SCOPE_LABELS[scope][value]}</option>
        ))}
      </select>
    </div>
  );

  return (
    <div className="flex flex-col gap-4">
      <SettingsPageTitle title={T.title} intro={T.intro} />
      <InlineAlert warning={alert.warning} error={alert.error} />
      <Card>
        <CardHeader>
          <CardTitle>{T.gstTitle}</CardTitle>
          <CardDescription>
            {T.gstLedger}
            {gstin ? ` (GSTIN: ${gstin})` : ""}
          </CardDescription>
        </CardHeader>
        <CardContent className="text-sm">{T.gstSplit}</CardContent>
      </Card>
      {editable ? (
        <SettingsConfigureRow
          title={T.sharingTitle}
          description={T.sharingDescription}
          summary={presetSummary(savedSharing.preset)}
          dialogTitle={T.sharingTitle}
          dialogDescription={T.sharingDialog}
          open={dialogOpen}
          onOpenChange={(open) => {
            setDialogOpen(open);
            if (!open) setSharing(savedSharing);
          }}
        >
          <div className="flex flex-col gap-3">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-preset`}>{T.preset}</Label>
              <select id={`${id}-preset`} className={SELECT_CLASS} value={sharing.preset} onChange={(event) => setSharing(choosePreset(sharing, event.target.value as SharingPresetChoice))}>
                {BRANCH_PRESET_CHOICES.map((choice) => (
                  <option key={choice.value} value={choice.value}>{choice.title}</option>
                ))}
                <option value="custom">{T.customChoice}</option>
              </select>
              <p className="text-xs text-neutral-500">{presetDescription(sharing.preset)}</p>
            </div>
            <div className="grid gap-3 sm:grid-cols-3">
              {scopeSelect("customers", T.customers)}
              {scopeSelect("inventory", T.inventory)}
              {scopeSelect("udhaar", T.udhaar)}
            </div>
            <p className="text-xs text-amber-700">{T.lockWarning}</p>
            <Button type="button" className="self-start" disabled={savingScopes} onClick={() => void submitScopes()}>
              {savingScopes ? T.saving : T.saveScopes}
            </Button>
          </div>
        </SettingsConfigureRow>
      ) : null}
      <Card>
        <CardHeader>
          <CardTitle>{T.listTitle}</CardTitle>
          <CardDescription>{T.listHint}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          {branches.map((branch) => (
            <div key={branch.id} className="flex flex-wrap items-center justify-between gap-2 border-b border-neutral-100 pb-2 last:border-b-0 dark:border-neutral-900" data-testid="branch-row">
              <div>
                <p className="font-medium">
                  {branchDisplayName(branch)} {branch.isDefault ? <Badge variant="secondary">{T.defaultBadge}</Badge> : null}
                </p>
                <p className="text-xs text-neutral-500">{branch.code}</p>
              </div>
              <div className="flex items-center gap-2">
                <select
                  aria-label={branchDisplayName(branch)}
                  className={SELECT_CLASS}
                  disabled={!editable}
                  value={heads[branch.id] ?? ""}
                  onChange={(event) => setHeads({ ...heads, [branch.id]: event.target.value })}
                >
                  <option value="">{T.none}</option>
                  {staff.map((member) => (
                    <option key={member.id} value={member.id}>{member.roleTitle ? `${member.name} · ${member.roleTitle}` : member.name}</option>
                  ))}
                </select>
                {editable ? (
                  <Button type="button" size="sm" disabled={savingBranch !== null} onClick={() => void submitHead(branch.id)}>
                    {savingBranch === branch.id ? T.savingShort : savedBranch === branch.id ? T.saved : T.save}
                  </Button>
                ) : null}
              </div>
            </div>
          ))}
          {!editable ? <p className="text-sm text-neutral-600">{T.ownerOnly}</p> : null}
        </CardContent>
      </Card>
    </div>
  );
}
