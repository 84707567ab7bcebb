"use client";
// The profile form of one staff member: person, role, login kind, salary,
// commission, status and notes. "Save" is disabled while its request runs,
// so a double click makes one member.
import { useQuery } from "@tanstack/react-query";
import { useId, useMemo, useRef, useState, type ReactNode } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { errorMessage, useRefreshStaff } from "@/components/staff/staff-queries";
import { squareJpegDataUrl } from "@/components/staff/staff-photo";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Textarea } from "@/components/ui/textarea";
import { roleHasPermission } from "@/lib/access/org-permissions";
import type { WarehouseRole } from "@/lib/access/staff-access";
import { apiFetch } from "@/lib/api/api-client";
import { fetchShopBranchConfig } from "@/lib/offline/session/branch-config";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  buildStaffSaveRequest,
  checkStaffProfile,
  COMMISSION_KIND_TEXTS,
  commissionKindsFor,
  commissionNote,
  commissionSectionTitle,
  customRoleLabelsOf,
  designationLabel,
  isFixedCommission,
  loginInviteNotice,
  newStaffProfile,
  OFFERED_WAREHOUSE_ROLES,
  offeredDesignations,
  PAYMENT_FREQUENCY_LABELS,
  showsBranchField,
  showsLoginKind,
  STAFF_LIMITS,
  STAFF_PROFILE_TEXTS as T,
  staffProfileFromMember,
  todayInZone,
  usesCashierCode,
  usesPackerCode,
  WAREHOUSE_ROLE_TEXTS,
  withDesignation,
  withLoginKind,
  type BranchChoice,
  type LoginInvite,
  type PaymentFrequency,
  type StaffMember,
  type StaffProfileForm,
} from "@/lib/staff/staff-profile";

const SELECT_CLASS = "h-9 w-full rounded-md border border-neutral-300 bg-white px-2 text-sm dark:border-neutral-700 dark:bg-neutral-900";
const FREQUENCY_ORDER: readonly PaymentFrequency[] = ["MONTHLY", "FORTNIGHTLY", "WEEKLY", "DAILY"];

function Field({ label, htmlFor, hint, children }: { label: string; htmlFor: string; hint?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={htmlFor} className="text-sm font-medium">
        {label}
      </label>
      {children}
      {hint ? <p className="text-xs text-neutral-500">{hint}</p> : null}
    </div>
  );
}

function useBranchChoices(): BranchChoice[] {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const branches = useQuery({
    queryKey: ["staff-profile-branches", organizationId],
    queryFn: async () => {
      try {
        const config = await fetchShopBranchConfig(organizationId);
        return config.branches.map((branch) => ({ id: branch.id, name: branch.name || branch.code, isDefault: branch.isDefault }));
      } catch {
        return [];
      }
    },
    enabled: organizationId !== "",
  });
  return branches.data ?? [];
}

export interface StaffProfileDialogProps {
  title: string;
  member: StaffMember | null;
  onClose: () => void;
}

export function StaffProfileDialog({ title, member, onClose }: StaffProfileDialogProps) {
  const id = useId();
  const { toast } = useToast();
  const refresh = useRefreshStaff();
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const shopSector = useAuthStore((state) => state.activeShopSector);
  const modules = useAuthStore((state) => state.enabledModules);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const timeZone = useAuthStore((state) => state.timezone);
  const canManage = useAuthStore((state) => roleHasPermission(state.role, "staff.manage"));
  const branches = useBranchChoices();
  const branchShown = showsBranchField(businessType, branches);
  const kind = useMemo(() => ({ businessType, shopSector, modules }), [businessType, shopSector, modules]);
  const customLabels = useMemo(
    () => customRoleLabelsOf((orgSettings as { shop?: { staffCustomRoleLabels?: unknown } } | null)?.shop?.staffCustomRoleLabels),
    [orgSettings],
  );
  const designations = useMemo(() => {
    const offered = offeredDesignations(kind);
    return member?.roleKey && !offered.includes(member.roleKey) && member.roleKey !== "OWNER" ? [...offered, member.roleKey] : offered;
  }, [kind, member]);

  const [form, setForm] = useState<StaffProfileForm>(() =>
    member ? staffProfileFromMember(member) : newStaffProfile(todayInZone(new Date(), timeZone), false, []),
  );
  const branchDefaulted = useRef(member !== null);
  if (!branchDefaulted.current && branches.length > 0) {
    branchDefaulted.current = true;
    const defaults = newStaffProfile(form.joinedAt, branchShown, branches);
    if (defaults.branchId !== form.branchId) setForm({ ...form, branchId: defaults.branchId });
  }
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [photoBusy, setPhotoBusy] = useState(false);
  const fileRef = useRef<HTMLInputElement>(null);

  const set = <Key extends keyof StaffProfileForm>(key: Key, value: StaffProfileForm[Key]) => setForm((current) => ({ ...current, [key]: value }));
  const kinds = commissionKindsFor(form.roleKey);
  const designation = designationLabel(form.roleKey, customLabels);
  const loginKindShown = showsLoginKind(businessType, form.email);
  const hasEmail = form.email.trim() !== "";

  async function choosePhoto(file: File | undefined) {
    if (!file) return;
    setPhotoBusy(true);
    try {
      set("imageUrl", await squareJpegDataUrl(file));
      setError(null);
    } catch {
      setError(T.photoFailed);
    } finally {
      setPhotoBusy(false);
      if (fileRef.current) fileRef.current.value = "";
    }
  }

  async function save() {
    if (saving) return;
    const problem = checkStaffProfile(form);
    if (problem) {
      setError(problem);
      return;
    }
    setError(null);
    setSaving(true);
    try {
      const body = buildStaffSaveRequest(form, member !== null);
      const path = member ? `/api/v1/staff/${encodeURIComponent(member.id)}` : "/api/v1/staff";
      const answer = await apiFetch<{ loginInvite?: LoginInvite | null }>(path, { method: member ? "PATCH" : "POST", body: JSON.stringify(body) });
      await refresh();
      const notice = loginInviteNotice(answer?.loginInvite);
      if (notice) toast({ title: notice, variant: answer?.loginInvite?.status === "failed" ? "destructive" : "success" });
      onClose();
    } catch (failure) {
      setError(errorMessage(failure, T.saveFailed));
      toast({ title: T.saveFailed, description: errorMessage(failure, ""), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  }

  const warehouseRoleOptions = (role: WarehouseRole, onChange: (role: WarehouseRole) => void, withNone: boolean, fieldId: string) => (
    <select id={fieldId} className={SELECT_CLASS} value={role} onChange={(event) => onChange(event.target.value as WarehouseRole)}>
      {withNone ? <option value="NONE">{T.warehouseOverrideNone}</option> : null}
      {OFFERED_WAREHOUSE_ROLES.map((value) => (
        <option key={value} value={value}>
          {WAREHOUSE_ROLE_TEXTS[value].label}
        </option>
      ))}
    </select>
  );

  return (
    <Dialog open onOpenChange={(open) => (!open && !saving ? onClose() : undefined)}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>{member ? T.editTitle(member.name) : T.addTitle(title)}</DialogTitle>
          <DialogDescription>{T.intro}</DialogDescription>
        </DialogHeader>
        <form
          className="flex flex-col gap-4"
          onSubmit={(event) => {
            event.preventDefault();
            void save();
          }}
        >
          <fieldset className="flex flex-col gap-3">
            <div className="flex items-center gap-3">
              {form.imageUrl ? (
                // eslint-disable-next-line @next/next/no-img-element
                <img src={form.imageUrl} alt="" className="size-16 rounded-md object-cover" data-testid="staff-photo-preview" />
              ) : (
                <div className="size-16 rounded-md bg-neutral-100 dark:bg-neutral-800" />
              )}
              <div className="flex flex-col gap-1">
                <span className="text-sm font-medium">{T.photo}</span>
                <div className="flex gap-2">
                  <Button type="button" size="sm" variant="outline" disabled={photoBusy} onClick={() => fileRef.current?.click()}>
                    {form.imageUrl ? T.changePhoto : T.uploadPhoto}
                  </Button>
                  {form.imageUrl ? (
                    <Button type="button" size="sm" variant="ghost" onClick={() => set("imageUrl", null)}>
                      {T.removePhoto}
                    </Button>
                  ) : null}
                </div>
                <p className="text-xs text-neutral-500">{T.photoHint}</p>
                <input
                  ref={fileRef}
                  type="file"
                  accept="image/*"
                  className="hidden"
                  data-testid="staff-photo-input"
                  onChange={(event) => void choosePhoto(event.target.files?.[0])}
                />
              </div>
            </div>
            <div className="grid gap-3 sm:grid-cols-2">
              <Field label={T.name} htmlFor={`${id}-name`}>
                <Input id={`${id}-name`} value={form.name} maxLength={STAFF_LIMITS.nameMax} onChange={(event) => set("name", event.target.value)} />
              </Field>
              <Field label={T.phone} htmlFor={`${id}-phone`}>
                <Input id={`${id}-phone`} inputMode="tel" value={form.phone} maxLength={STAFF_LIMITS.phoneMax} onChange={(event) => set("phone", event.target.value)} />
              </Field>
              <Field label={T.email} htmlFor={`${id}-email`}>
                <Input id={`${id}-email`} type="email" value={form.email} maxLength={STAFF_LIMITS.emailMax} onChange={(event) => set("email", event.target.value)} />
              </Field>
              <Field label={T.joiningDate} htmlFor={`${id}-joined`}>
                <Input id={`${id}-joined`} type="date" value={form.joinedAt} onChange={(event) => set("joinedAt", event.target.value)} />
              </Field>
            </div>
          </fieldset>

          <fieldset className="grid gap-3 sm:grid-cols-2">
            <Field label={T.designation} htmlFor={`${id}-designation`}>
              <select
                id={`${id}-designation`}
                className={SELECT_CLASS}
                value={form.roleKey}
                onChange={(event) => setForm((current) => withDesignation(current, event.target.value as StaffProfileForm["roleKey"], customLabels))}
              >
                {designations.map((role) => (
                  <option key={role} value={role}>
                    {designationLabel(role, customLabels)}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={T.roleTitle} htmlFor={`${id}-title`}>
              <Input
                id={`${id}-title`}
                value={form.roleTitle}
                maxLength={STAFF_LIMITS.roleTitleMax}
                placeholder={T.roleTitlePlaceholder}
                onChange={(event) => set("roleTitle", event.target.value)}
              />
            </Field>
            {usesCashierCode(form.roleKey) ? (
              <Field label={T.cashierCode} htmlFor={`${id}-cashier`} hint={T.cashierCodeHint}>
                <Input
                  id={`${id}-cashier`}
                  value={form.cashierCode}
                  maxLength={STAFF_LIMITS.codeMax}
                  onChange={(event) => set("cashierCode", event.target.value.toUpperCase())}
                />
              </Field>
            ) : null}
            {usesPackerCode(form.roleKey) ? (
              <Field label={T.packerCode} htmlFor={`${id}-packer`} hint={T.packerCodeHint}>
                <Input id={`${id}-packer`} value={form.packerCode} maxLength={STAFF_LIMITS.codeMax} onChange={(event) => set("packerCode", event.target.value.toUpperCase())} />
              </Field>
            ) : null}
            {branchShown ? (
              <Field label={T.branch} htmlFor={`${id}-branch`}>
                <select id={`${id}-branch`} className={SELECT_CLASS} value={form.branchId ?? ""} onChange={(event) => set("branchId", event.target.value || null)}>
                  <option value="">{T.defaultBranch}</option>
                  {branches.map((branch) => (
                    <option key={branch.id} value={branch.id}>
                      {T.branchOption(branch.name, branch.isDefault)}
                    </option>
                  ))}
                </select>
              </Field>
            ) : null}
          </fieldset>

          {loginKindShown ? (
            <fieldset className="flex flex-col gap-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800">
              <legend className="px-1 text-sm font-medium">{T.loginKind}</legend>
              <p className="text-xs text-neutral-500">{T.loginKindHint}</p>
              <div className="flex gap-2">
                <Button type="button" size="sm" variant={form.loginKind === "business" ? "default" : "outline"} onClick={() => setForm((current) => withLoginKind(current, "business"))}>
                  {T.loginBusiness}
                </Button>
                <Button type="button" size="sm" variant={form.loginKind === "warehouse" ? "default" : "outline"} onClick={() => setForm((current) => withLoginKind(current, "warehouse"))}>
                  {T.loginWarehouse}
                </Button>
              </div>
              {form.loginKind === "warehouse" ? (
                <Field
                  label={T.warehouseRole}
                  htmlFor={`${id}-wrole`}
                  hint={form.warehouseRole !== "NONE" ? `${WAREHOUSE_ROLE_TEXTS[form.warehouseRole].hint}${T.warehouseRoleSuffix}` : undefined}
                >
                  {warehouseRoleOptions(form.warehouseRole, (role) => set("warehouseRole", role), false, `${id}-wrole`)}
                </Field>
              ) : (
                <>
                  <p className="text-xs text-neutral-500">{T.templateNote(designation)}</p>
                  <Field label={T.warehouseOverride} htmlFor={`${id}-woverride`}>
                    {warehouseRoleOptions(form.warehouseRole, (role) => set("warehouseRole", role), true, `${id}-woverride`)}
                  </Field>
                </>
              )}
            </fieldset>
          ) : null}

          <fieldset className="grid gap-3 sm:grid-cols-2">
            <Field label={T.salaryType} htmlFor={`${id}-period`}>
              <select id={`${id}-period`} className={SELECT_CLASS} value={form.wagePeriod} onChange={(event) => set("wagePeriod", event.target.value as StaffProfileForm["wagePeriod"])}>
                <option value="MONTHLY">{T.monthlySalary}</option>
                <option value="DAILY">{T.dailyWage}</option>
              </select>
            </Field>
            <Field label={T.amount} htmlFor={`${id}-wage`}>
              <Input
                id={`${id}-wage`}
                inputMode="decimal"
                value={form.wageRupees}
                placeholder={form.wagePeriod === "DAILY" ? "600" : "20000"}
                onChange={(event) => set("wageRupees", event.target.value)}
              />
            </Field>
            <Field label={T.paymentFrequency} htmlFor={`${id}-frequency`}>
              <select id={`${id}-frequency`} className={SELECT_CLASS} value={form.paymentFrequency} onChange={(event) => set("paymentFrequency", event.target.value as PaymentFrequency)}>
                {FREQUENCY_ORDER.map((frequency) => (
                  <option key={frequency} value={frequency}>
                    {PAYMENT_FREQUENCY_LABELS[frequency]}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={T.overtime} htmlFor={`${id}-overtime`}>
              <Input id={`${id}-overtime`} inputMode="decimal" value={form.overtimeRupees} onChange={(event) => set("overtimeRupees", event.target.value)} />
            </Field>
          </fieldset>

          <fieldset className="flex flex-col gap-2">
            <legend className="text-sm font-medium">{commissionSectionTitle(form.roleKey)}</legend>
            {kinds.length === 1 ? (
              <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.salaryOnly}</p>
            ) : (
              <>
                <div className="grid gap-2 sm:grid-cols-3" role="radiogroup">
                  {kinds.map((commission) => (
                    <button
                      key={commission}
                      type="button"
                      role="radio"
                      aria-checked={form.commissionType === commission}
                      className={`rounded-md border p-2 text-left text-sm ${form.commissionType === commission ? "border-sky-600 bg-sky-50 dark:bg-sky-950" : "border-neutral-300 dark:border-neutral-700"}`}
                      onClick={() => set("commissionType", commission)}
                    >
                      <span className="block font-medium">{COMMISSION_KIND_TEXTS[commission].label}</span>
                      <span className="block text-xs text-neutral-500">{COMMISSION_KIND_TEXTS[commission].hint}</span>
                    </button>
                  ))}
                </div>
                {form.commissionType === "PERCENT" ? (
                  <Field label={T.commissionPercent} htmlFor={`${id}-percent`} hint={T.commissionExample}>
                    <Input id={`${id}-percent`} inputMode="decimal" placeholder="2" value={form.commissionPercent} onChange={(event) => set("commissionPercent", event.target.value)} />
                  </Field>
                ) : null}
                {isFixedCommission(form.commissionType) ? (
                  <Field
                    label={form.commissionType === "FIXED_PER_SALE" ? T.amountPerSale : form.commissionType === "FIXED_PER_ITEM" ? T.amountPerItem : T.amountPerMonth}
                    htmlFor={`${id}-amount`}
                  >
                    <Input
                      id={`${id}-amount`}
                      inputMode="decimal"
                      placeholder={form.commissionType === "FIXED_MONTHLY" ? "500" : "25"}
                      value={form.commissionAmountRupees}
                      onChange={(event) => set("commissionAmountRupees", event.target.value)}
                    />
                  </Field>
                ) : null}
                {commissionNote(form.roleKey, form.commissionType) ? (
                  <p className="text-xs text-neutral-500">{commissionNote(form.roleKey, form.commissionType)}</p>
                ) : null}
              </>
            )}
          </fieldset>

          {canManage && hasEmail ? (
            form.loginKind === "warehouse" && loginKindShown ? (
              <div className="rounded-md bg-neutral-50 p-3 text-sm dark:bg-neutral-900">
                <p className="font-medium">{T.warehouseLoginTitle}</p>
                <p className="text-xs text-neutral-600 dark:text-neutral-400">{T.warehouseLoginNote}</p>
              </div>
            ) : (
              <p className="rounded-md bg-neutral-50 p-3 text-xs text-neutral-600 dark:bg-neutral-900 dark:text-neutral-400">{T.businessLoginNote(designation)}</p>
            )
          ) : null}

          <fieldset className="grid gap-3 sm:grid-cols-2">
            {member ? (
              <Field label={T.status} htmlFor={`${id}-status`}>
                <select id={`${id}-status`} className={SELECT_CLASS} value={form.status} onChange={(event) => set("status", event.target.value as StaffProfileForm["status"])}>
                  <option value="ACTIVE">{T.active}</option>
                  <option value="LEFT">{T.left}</option>
                </select>
              </Field>
            ) : null}
            <div className="sm:col-span-2">
              <Field label={T.notes} htmlFor={`${id}-notes`}>
                <Textarea id={`${id}-notes`} value={form.notes} maxLength={STAFF_LIMITS.notesMax} onChange={(event) => set("notes", event.target.value)} />
              </Field>
            </div>
          </fieldset>

          <InlineAlert error={error} />
          <DialogFooter>
            <Button type="button" variant="outline" disabled={saving} onClick={onClose}>
              {T.cancel}
            </Button>
            <Button type="submit" disabled={saving || photoBusy}>
              {saving ? T.saving : T.save}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
