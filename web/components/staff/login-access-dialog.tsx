"use client";
// "Login access by role": one designation at a time, its switches grouped by
// what the organisation runs, the warehouse choice, and the custom labels.
// Saving sends every role; the signed-in settings take them at once.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useId, useMemo, useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { errorMessage } from "@/components/staff/staff-queries";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Switch } from "@/components/ui/switch";
import { staffRolePreset, type StaffAccess, type StaffAccessFlag, type StaffRoleKey, type WarehouseRole } from "@/lib/access/staff-access";
import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  accessGroupsFor,
  applySuggestedAccess,
  customLabelsForSave,
  isRowLocked,
  isWarehouseOnlyRole,
  LOGIN_ACCESS_TEXTS as T,
  normalizeRoleAccess,
  readLoginAccessRoles,
  setWarehouseApp,
  setWarehouseOnly,
  toggleAccessFlag,
  type StaffLoginAccessRoles,
} from "@/lib/staff/login-access-roles";
import {
  DESIGNATION_LABELS,
  designationLabel,
  isWholesaleLike,
  OFFERED_WAREHOUSE_ROLES,
  offeredDesignations,
  STAFF_LIMITS,
  WAREHOUSE_ROLE_TEXTS,
  type CustomRoleLabels,
} from "@/lib/staff/staff-profile";
import { businessTypeConfig } from "@/lib/vocabulary/business-types";
import { sectorWords } from "@/lib/vocabulary/shop-sectors";

const ROLES_PATH = "/api/v1/staff/login-access-roles";
const SELECT_CLASS = "h-9 w-full rounded-md border border-neutral-300 bg-white px-2 text-sm dark:border-neutral-700 dark:bg-neutral-900";

function SwitchRow({ label, hint, checked, disabled, onChange }: { label: string; hint?: string; checked: boolean; disabled?: boolean; onChange: (value: boolean) => void }) {
  const id = useId();
  return (
    <div className="flex items-start justify-between gap-3 py-1.5">
      <label htmlFor={id} className="min-w-0 text-sm">
        <span className="block font-medium">{label}</span>
        {hint ? <span className="block text-xs text-neutral-500">{hint}</span> : null}
      </label>
      <Switch id={id} aria-label={label} checked={checked} disabled={disabled} onCheckedChange={onChange} />
    </div>
  );
}

export function LoginAccessDialog({ onClose }: { onClose: () => void }) {
  const id = useId();
  const { toast } = useToast();
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  const modules = useAuthStore((state) => state.enabledModules);
  const mergeShopSettings = useAuthStore((state) => state.mergeActiveOrgShopSettings);
  const kind = useMemo(() => ({ businessType, shopSector, modules }), [businessType, shopSector, modules]);
  const wholesaleLike = isWholesaleLike(kind);
  const designations = useMemo(() => offeredDesignations(kind), [kind]);
  const groups = useMemo(() => accessGroupsFor(kind), [kind]);

  const loaded = useQuery({
    queryKey: ["staff-login-access-roles", organizationId],
    queryFn: async () => readLoginAccessRoles(await apiFetch<unknown>(ROLES_PATH)),
    enabled: organizationId !== "",
    staleTime: 0,
  });
  const [roles, setRoles] = useState<StaffLoginAccessRoles["roles"] | null>(null);
  const [labels, setLabels] = useState<CustomRoleLabels>({});
  const [selected, setSelected] = useState<StaffRoleKey>(designations[0] ?? "MANAGER");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!loaded.data || roles !== null) return;
    setRoles(loaded.data.roles);
    setLabels(loaded.data.customRoleLabels);
  }, [loaded.data, roles]);

  const current = designations.includes(selected) ? selected : (designations[0] ?? "MANAGER");
  const access: StaffAccess = roles?.[current] ?? staffRolePreset(current);
  const update = (next: StaffAccess) => setRoles((all) => ({ ...(all ?? {}), [current]: next }));
  const warehouseOnly = wholesaleLike && isWarehouseOnlyRole(access);
  const setup = [businessTypeConfig(businessType).label, shopSector ? sectorWords(shopSector, businessType).label : null].filter(Boolean).join(" · ");

  async function save() {
    if (saving || roles === null) return;
    setSaving(true);
    setError(null);
    try {
      const sent: Record<string, StaffAccess> = {};
      for (const [role, stored] of Object.entries(roles)) if (stored) sent[role] = stored;
      for (const role of designations) sent[role] = normalizeRoleAccess(roles[role] ?? staffRolePreset(role), kind);
      const customRoleLabels = customLabelsForSave(labels);
      await apiFetch(ROLES_PATH, { method: "PATCH", body: JSON.stringify({ roles: sent, customRoleLabels }) });
      mergeShopSettings({ staffLoginAccessByRole: sent, staffCustomRoleLabels: customRoleLabels });
      toast({ title: T.saved, variant: "success" });
      onClose();
    } catch (failure) {
      setError(errorMessage(failure, T.saveFailed));
    } finally {
      setSaving(false);
    }
  }

  const warehouseRoleSelect = (role: WarehouseRole, onChange: (role: WarehouseRole) => void, label: string) => (
    <div className="flex flex-col gap-1">
      <label htmlFor={`${id}-wrole`} className="text-sm font-medium">
        {label}
      </label>
      <select id={`${id}-wrole`} className={SELECT_CLASS} value={role === "NONE" ? "PACKER" : role} onChange={(event) => onChange(event.target.value as WarehouseRole)}>
        {OFFERED_WAREHOUSE_ROLES.map((value) => (
          <option key={value} value={value}>
            {WAREHOUSE_ROLE_TEXTS[value].label}
          </option>
        ))}
      </select>
      <p className="text-xs text-neutral-500">{WAREHOUSE_ROLE_TEXTS[role === "NONE" ? "PACKER" : role].hint}</p>
    </div>
  );

  const warehouseBlock = wholesaleLike ? (
    <div className="flex flex-col gap-2 border-t border-neutral-200 pt-2 dark:border-neutral-800">
      <SwitchRow label={T.warehouseOnly} hint={T.warehouseOnlyHint} checked={warehouseOnly} onChange={(on) => update(setWarehouseOnly(access, on))} />
      {warehouseOnly ? warehouseRoleSelect(access.warehouseRole, (role) => update(setWarehouseOnly(access, true, role)), T.warehouseRole) : null}
    </div>
  ) : (
    <div className="flex flex-col gap-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800">
      <SwitchRow label={T.warehouseApp} hint={T.warehouseAppHint} checked={access.canUseWarehouse} onChange={(on) => update(setWarehouseApp(access, on))} />
      {access.canUseWarehouse ? warehouseRoleSelect(access.warehouseRole, (role) => update(setWarehouseApp(access, true, role)), T.warehouseWhat) : null}
    </div>
  );

  const shownGroups = warehouseOnly ? groups.filter((group) => group.key === "inventory") : groups;

  return (
    <Dialog open onOpenChange={(open) => (!open && !saving ? onClose() : undefined)}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>{T.title}</DialogTitle>
          <DialogDescription>{T.intro}</DialogDescription>
          <p className="text-xs text-neutral-500">{T.setup(setup)}</p>
        </DialogHeader>
        {loaded.isLoading ? (
          <p className="text-sm text-neutral-600">{T.loading}</p>
        ) : loaded.isError ? (
          <InlineAlert error={T.loadFailed} />
        ) : (
          <div className="flex flex-col gap-3">
            <div className="flex flex-wrap gap-2" role="tablist" aria-label={T.title}>
              {designations.map((role) => (
                <Button
                  key={role}
                  type="button"
                  size="sm"
                  role="tab"
                  aria-selected={role === current}
                  variant={role === current ? "default" : "outline"}
                  onClick={() => setSelected(role)}
                >
                  {designationLabel(role, labels)}
                </Button>
              ))}
            </div>
            {current === "CUSTOM_1" || current === "CUSTOM_2" ? (
              <div className="flex flex-col gap-1">
                <label htmlFor={`${id}-label`} className="text-sm font-medium">
                  {T.customLabel}
                </label>
                <Input
                  id={`${id}-label`}
                  maxLength={STAFF_LIMITS.customLabelMax}
                  placeholder={DESIGNATION_LABELS[current]}
                  value={labels[current] ?? ""}
                  onChange={(event) => setLabels({ ...labels, [current]: event.target.value })}
                />
              </div>
            ) : null}
            {wholesaleLike ? (
              <Button type="button" size="sm" variant="outline" className="self-start" onClick={() => update(applySuggestedAccess(access, current, kind))}>
                {T.applySuggested}
              </Button>
            ) : null}
            {groups.length === 0 ? <p className="text-sm text-neutral-600">{T.noRows}</p> : null}
            {shownGroups.map((group) => (
              <section key={group.key} className="rounded-md border border-neutral-200 p-3 dark:border-neutral-800" aria-label={group.title}>
                <h3 className="text-sm font-semibold">{group.title}</h3>
                {group.hint ? <p className="text-xs text-neutral-500">{group.hint}</p> : null}
                {warehouseOnly
                  ? null
                  : group.rows.map((row) => (
                      <SwitchRow
                        key={row.flag}
                        label={row.label}
                        hint={row.hint}
                        checked={access[row.flag as StaffAccessFlag]}
                        disabled={isRowLocked(access, row.flag, kind)}
                        onChange={(value) => update(toggleAccessFlag(access, row.flag, value, kind))}
                      />
                    ))}
                {group.key === "inventory" && wholesaleLike ? warehouseBlock : null}
              </section>
            ))}
            {!wholesaleLike ? warehouseBlock : null}
            <InlineAlert error={error} />
          </div>
        )}
        <DialogFooter>
          <Button type="button" variant="outline" disabled={saving} onClick={onClose}>
            {T.cancel}
          </Button>
          <Button type="button" disabled={saving || roles === null} onClick={() => void save()}>
            {saving ? T.saving : T.save}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
