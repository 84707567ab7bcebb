"use client";

import { useCallback, useEffect, useId, useMemo, useState, type ChangeEvent } from "react";

import { useGuardedNavigate, useUnsavedChangesGuard } from "@/components/providers/unsaved-changes";
import { SettingsConfigureRow, SettingsPageTitle, SettingsSectionHeader } from "@/components/settings/settings-parts";
import { DurationRulesCard, PhotoGeoCard, ShiftRulesCard } from "@/components/staff/attendance-rule-cards";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageLoading } from "@/components/ui/page-loading";
import { Switch } from "@/components/ui/switch";
import { useFormAlert } from "@/hooks/use-form-alert";
import { availableModules, getModuleDefinition, moduleLabel } from "@/lib/access/module-catalog";
import { applySavedOrganization, fetchOrganization, fetchOrganizationListEntry, patchOrganization } from "@/lib/settings/organization-client";
import {
  cancelOrganizationDeletion,
  formatDeletionTime,
  ORGANIZATION_DELETION_TEXTS as DT,
  scheduleOrganizationDeletion,
} from "@/lib/settings/organization-deletion";
import {
  brandNamePatch,
  buildOrganizationPatch,
  checkLogoFile,
  defaultsSummary,
  featuresSummary,
  isOrganizationFormDirty,
  labelsSummary,
  MAX_COMPLETION_DAYS,
  MAX_CUSTOM_BUSINESS_TYPE_LENGTH,
  MAX_SIDEBAR_NAME_LENGTH,
  ORGANIZATION_ROW_TEXTS as RT,
  ORGANIZATION_SETTINGS_TEXTS as T,
  organizationFormOf,
  sectorSummary,
  sidebarSummary,
  staffModuleOn,
  STAFF_BADGE_FIELD_LABELS,
  toggleSector,
  UNMARKED_POLICY_LABELS,
  LOGO_MIME_TYPES,
  type OrganizationForm,
} from "@/lib/settings/organization-settings";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { UNMARKED_DAY_POLICIES, type UnmarkedDayPolicy } from "@/lib/staff/attendance-rules";
import { MANAGED_BY_LINE, PRODUCT_NAME } from "@/lib/vocabulary/brand";
import { businessTypeConfig } from "@/lib/vocabulary/business-types";
import { selectableBusinessTypes } from "@/lib/vocabulary/edition";
import { offeredShopSectors, sectorWords, SHOP_SECTORS, shopSectorConfig } from "@/lib/vocabulary/shop-sectors";
import { cn } from "@/lib/utils";

const TYPE_BUTTON_LABELS: Readonly<Record<string, string>> = { SHOPKEEPER: "Shop", CONTRACTOR: "Contractor", ARCHITECT: "Architect" };

function readDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(T.logoWrongType));
    reader.readAsDataURL(file);
  });
}

interface DeletionFacts {
  organizationId: string;
  scheduledDeletionAt: string | null;
  canDelete: boolean;
  canCancel: boolean;
}

export function OrganizationSettingsForm() {
  const id = useId();
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const isOwner = useAuthStore((state) => state.role === "OWNER");
  const alert = useFormAlert();
  const navigate = useGuardedNavigate();
  const { shopPath } = useShopBranchKey();
  const [baseline, setBaseline] = useState<OrganizationForm | null>(null);
  const [form, setForm] = useState<OrganizationForm | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [brandSaving, setBrandSaving] = useState(false);
  const [labelsOpen, setLabelsOpen] = useState(false);
  const [deletion, setDeletion] = useState<DeletionFacts | null>(null);

  const load = useCallback(async () => {
    if (!organizationId) return;
    try {
      const [record, entry] = await Promise.all([fetchOrganization(), fetchOrganizationListEntry(organizationId)]);
      const loaded = organizationFormOf(record);
      setBaseline(loaded);
      setForm(loaded);
      setDeletion({
        organizationId: record.id,
        scheduledDeletionAt: entry?.scheduledDeletionAt ?? record.scheduledDeletionAt ?? null,
        canDelete: entry?.canDelete ?? false,
        canCancel: entry?.canCancelScheduledDeletion ?? false,
      });
      setLoadFailed(false);
    } catch {
      setLoadFailed(true);
    }
  }, [organizationId]);

  useEffect(() => {
    void load();
  }, [load]);

  const dirty = form !== null && isOrganizationFormDirty(form, baseline);
  const disabled = !isOwner || saving;

  const save = useCallback(async (): Promise<boolean> => {
    if (!form) return false;
    alert.clear();
    setMessage(null);
    const check = buildOrganizationPatch(form, baseline?.name ?? null);
    if (!check.ok) {
      alert.showWarning(check.warning);
      return false;
    }
    setSaving(true);
    try {
      const record = await patchOrganization(check.body);
      await applySavedOrganization(record);
      const saved = organizationFormOf(record);
      setBaseline(saved);
      setForm(saved);
      setMessage(T.saved);
      return true;
    } catch (error) {
      alert.applyError(error, T.saveFailed);
      return false;
    } finally {
      setSaving(false);
    }
  }, [alert, form]);

  const discard = useCallback(() => {
    setForm(baseline);
    setMessage(null);
    alert.clear();
  }, [alert, baseline]);

  useUnsavedChangesGuard({ isDirty: dirty, save, discard });

  const primarySector = form?.businessTypes[0] ?? null;
  const modules = useMemo(() => (form ? availableModules(form.businessType, primarySector) : []), [form, primarySector]);

  if (!organizationId || (!form && !loadFailed)) return <PageLoading label={T.loading} />;
  if (!form) return <InlineAlert error={T.loadFailed} />;

  const set = (changes: Partial<OrganizationForm>) => setForm({ ...form, ...changes });
  const staffOn = staffModuleOn(form);
  const shopkeeper = form.businessType === "SHOPKEEPER";
  const wholesale = form.businessType === "WHOLESALE";
  const moduleOn = (key: string) => form.moduleToggles[key] ?? (key === "staff" ? form.enableStaff : getModuleDefinition(key)?.defaultOn[form.businessType as never] === true);
  const onModuleLabels = modules.filter((def) => moduleOn(def.key)).map((def) => moduleLabel(def.key, form.businessType, form.businessTypes));

  async function pickLogo(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    const check = checkLogoFile(file);
    if (!check.ok) {
      alert.showWarning(check.message);
      return;
    }
    set({ logoUrl: await readDataUrl(file) });
  }

  async function saveBrand() {
    if (!form) return;
    alert.clear();
    setBrandSaving(true);
    try {
      const record = await patchOrganization(brandNamePatch(form.brandName));
      await applySavedOrganization(record);
      const brandName = organizationFormOf(record).brandName;
      setBaseline((current) => (current ? { ...current, brandName } : current));
      setForm((current) => (current ? { ...current, brandName } : current));
      setMessage(T.brandSaved);
      setLabelsOpen(false);
    } catch (error) {
      alert.applyError(error, T.brandSaveFailed);
    } finally {
      setBrandSaving(false);
    }
  }

  const sidebarName = form.sidebarDisplayName.trim() || form.name.trim() || RT.previewFallbackName;

  return (
    <div className="flex flex-col gap-4 pb-4" data-testid="organization-settings-form">
      <SettingsPageTitle title="Business profile" intro={isOwner ? T.intro : T.ownerOnly} />
      <InlineAlert warning={alert.warning} error={alert.error} />
      {message ? (
        <p role="status" className="rounded-md border border-emerald-300 bg-emerald-50 px-3 py-2 text-sm text-emerald-900 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-200">
          {message}
        </p>
      ) : null}

      <SettingsSectionHeader title={RT.basics} />
      <Card>
        <CardContent className="flex flex-col gap-3 pt-6">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={`${id}-name`}>{RT.businessName}</Label>
            <Input id={`${id}-name`} value={form.name} disabled={disabled} onChange={(event) => set({ name: event.target.value })} />
          </div>
          <div className="flex flex-col gap-1.5">
            <span className="text-sm font-medium">{RT.businessType}</span>
            <div className="flex flex-wrap gap-2">
              {selectableBusinessTypes(baseline?.businessType).map((type) => (
                <Button key={type} type="button" size="sm" variant={form.businessType === type ? "default" : "outline"} disabled={disabled} onClick={() => set({ businessType: type })}>
                  {TYPE_BUTTON_LABELS[type] ?? businessTypeConfig(type).label}
                </Button>
              ))}
            </div>
            {baseline && form.businessType !== baseline.businessType ? <p className="text-xs text-amber-700">{RT.typeChangeWarning}</p> : null}
          </div>
        </CardContent>
      </Card>

      {shopkeeper ? (
        <SettingsConfigureRow
          title={RT.sectorTitle}
          description={RT.sectorDescription}
          summary={sectorSummary(form.businessTypes.map((sector) => shopSectorConfig(sector).label))}
          dialogTitle={RT.sectorTitle}
          dialogDescription={RT.sectorDialog}
          disabled={!isOwner}
        >
          <div className="flex flex-col gap-2">
            {SHOP_SECTORS.map((sector) => (
              <div key={sector} className="flex items-center justify-between gap-2">
                <div>
                  <p className="text-sm">{shopSectorConfig(sector).label}</p>
                  {primarySector === sector ? <p className="text-xs text-neutral-500">{RT.primarySector}</p> : null}
                </div>
                <Switch checked={form.businessTypes.includes(sector)} disabled={disabled} onCheckedChange={(on) => set({ businessTypes: toggleSector(form.businessTypes, sector, on) })} />
              </div>
            ))}
            {form.businessTypes.includes("OTHER") ? (
              <div className="flex flex-col gap-1.5">
                <Label htmlFor={`${id}-custom`}>{RT.customType}</Label>
                <Input id={`${id}-custom`} maxLength={MAX_CUSTOM_BUSINESS_TYPE_LENGTH} placeholder={RT.customTypePlaceholder} value={form.customBusinessType} disabled={disabled} onChange={(event) => set({ customBusinessType: event.target.value })} />
              </div>
            ) : null}
          </div>
        </SettingsConfigureRow>
      ) : null}

      {wholesale ? (
        <SettingsConfigureRow
          title={RT.industryTitle}
          description={RT.industryDescription}
          summary={sectorSummary(form.businessTypes.map((sector) => sectorWords(sector, "WHOLESALE").label))}
          dialogTitle={RT.industryTitle}
          dialogDescription={RT.industryDialog}
          disabled={!isOwner}
        >
          <div className="grid gap-2 sm:grid-cols-2">
            {offeredShopSectors.map((sector) => (
              <button
                key={sector}
                type="button"
                disabled={disabled}
                onClick={() => set({ businessTypes: [sector] })}
                className={cn("rounded-md border p-3 text-left", primarySector === sector ? "border-neutral-900 dark:border-neutral-100" : "border-neutral-200 dark:border-neutral-800")}
              >
                <p className="text-sm font-medium">{sectorWords(sector, "WHOLESALE").label}</p>
                <p className="text-xs text-neutral-500">{sectorWords(sector, "WHOLESALE").description}</p>
              </button>
            ))}
          </div>
        </SettingsConfigureRow>
      ) : null}

      {shopkeeper ? (
        <SettingsConfigureRow
          title={RT.brandingTitle}
          description={RT.brandingDescription}
          summary={sidebarSummary(form)}
          dialogTitle={RT.brandingDialogTitle}
          dialogDescription={RT.brandingDialog}
          disabled={!isOwner}
        >
          <div className="flex flex-col gap-3">
            <div className="flex items-start justify-between gap-2">
              <div>
                <Label htmlFor={`${id}-branding`}>{RT.useBrand}</Label>
                <p className="text-xs text-neutral-500">{RT.useBrandHint}</p>
              </div>
              <Switch id={`${id}-branding`} checked={form.sidebarBrandingEnabled} disabled={disabled} onCheckedChange={(on) => set({ sidebarBrandingEnabled: on })} />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-sidebar-name`}>{RT.sidebarName}</Label>
              <Input id={`${id}-sidebar-name`} maxLength={MAX_SIDEBAR_NAME_LENGTH} placeholder={form.name || RT.sidebarNamePlaceholder} value={form.sidebarDisplayName} disabled={disabled} onChange={(event) => set({ sidebarDisplayName: event.target.value })} />
              <p className="text-xs text-neutral-500">{RT.sidebarNameHint}</p>
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-logo`}>{RT.logo}</Label>
              <p className="text-xs text-neutral-500">{RT.logoHint}</p>
              <div className="flex items-center gap-2">
                <Input id={`${id}-logo`} type="file" accept={LOGO_MIME_TYPES.join(",")} disabled={disabled} onChange={(event) => void pickLogo(event)} />
                {form.logoUrl ? (
                  <Button type="button" variant="outline" size="sm" disabled={disabled} onClick={() => set({ logoUrl: null })}>
                    {RT.removeLogo}
                  </Button>
                ) : null}
              </div>
            </div>
            <div>
              <p className="mb-1 text-sm font-medium">{RT.preview}</p>
              <div className="w-48 rounded-md border border-neutral-200 p-3 dark:border-neutral-800" data-testid="sidebar-preview">
                {form.sidebarBrandingEnabled ? (
                  <>
                    <div className="mb-2 flex items-center gap-2">
                      {/* Logos, SVG included, are only ever drawn as images, never inlined. */}
                      {form.logoUrl ? <img src={form.logoUrl} alt="" className="size-8 rounded object-contain" /> : <span className="flex size-8 items-center justify-center rounded bg-neutral-200 font-semibold dark:bg-neutral-800">{sidebarName.charAt(0).toUpperCase()}</span>}
                      <div>
                        <p className="text-sm font-medium">{sidebarName}</p>
                        <p className="text-[10px] text-neutral-500">{MANAGED_BY_LINE}</p>
                      </div>
                    </div>
                    {RT.previewEntries.map((entry) => (
                      <p key={entry} className="text-xs text-neutral-600">{entry}</p>
                    ))}
                  </>
                ) : (
                  <>
                    <p className="text-sm font-medium">{PRODUCT_NAME}</p>
                    <p className="text-xs text-neutral-500">{RT.previewDefault}</p>
                  </>
                )}
              </div>
              <p className="mt-1 text-xs text-neutral-500">{RT.previewCaption}</p>
            </div>
          </div>
        </SettingsConfigureRow>
      ) : null}

      <SettingsConfigureRow
        title={RT.featuresTitle}
        description={RT.featuresDescription}
        summary={featuresSummary(onModuleLabels)}
        dialogTitle={RT.featuresDialogTitle}
        dialogDescription={RT.featuresDialog}
        disabled={!isOwner}
        testId="features-row"
      >
        <div className="flex flex-col gap-3">
          {modules.map((def) => (
            <div key={def.key} className="flex items-start justify-between gap-2">
              <div>
                <Label htmlFor={`${id}-module-${def.key}`}>{moduleLabel(def.key, form.businessType, form.businessTypes)}</Label>
                <p className="text-xs text-neutral-500">{def.description}</p>
              </div>
              <Switch
                id={`${id}-module-${def.key}`}
                data-module={def.key}
                checked={moduleOn(def.key)}
                disabled={disabled}
                onCheckedChange={(on) => set({ moduleToggles: { ...form.moduleToggles, [def.key]: on } })}
              />
            </div>
          ))}
          {moduleOn("deliveries") && modules.some((def) => def.key === "deliveries") ? (
            <div className="flex flex-col gap-1">
              <div className="flex items-start justify-between gap-2">
                <div>
                  <Label htmlFor={`${id}-courier`}>{RT.courierTracking}</Label>
                  <p className="text-xs text-neutral-500">{RT.courierTrackingHint}</p>
                </div>
                <Switch
                  id={`${id}-courier`}
                  checked={form.deliverySettings.courierTrackingEnabled}
                  disabled={disabled}
                  onCheckedChange={(on) => set({ deliverySettings: { ...form.deliverySettings, courierTrackingEnabled: on } })}
                />
              </div>
              {form.deliverySettings.courierTrackingEnabled ? (
                <a className="text-xs text-sky-700 underline" href="/deliveries" onClick={(event) => { event.preventDefault(); navigate("/deliveries"); }}>
                  {RT.deliveriesNote}
                </a>
              ) : null}
            </div>
          ) : null}
        </div>
      </SettingsConfigureRow>

      <SettingsConfigureRow
        title={RT.defaultsTitle}
        description={RT.defaultsDescription}
        summary={defaultsSummary(form, staffOn)}
        dialogTitle={RT.defaultsTitle}
        disabled={!isOwner}
      >
        <div className="flex flex-col gap-3">
          <div className="grid gap-3 sm:grid-cols-2">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-unmarked`}>{RT.unmarkedDays}</Label>
              <select
                id={`${id}-unmarked`}
                className="h-9 rounded-md border border-neutral-300 bg-transparent px-2 text-sm dark:border-neutral-700"
                value={form.unmarkedPolicy}
                disabled={disabled}
                onChange={(event) => set({ unmarkedPolicy: event.target.value as UnmarkedDayPolicy })}
              >
                {UNMARKED_DAY_POLICIES.map((policy) => (
                  <option key={policy} value={policy}>{UNMARKED_POLICY_LABELS[policy]}</option>
                ))}
              </select>
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-completion`}>{RT.completionDays}</Label>
              <Input id={`${id}-completion`} type="number" min={1} max={MAX_COMPLETION_DAYS} value={form.defaultCompletionDays} disabled={disabled} onChange={(event) => set({ defaultCompletionDays: event.target.value })} />
            </div>
          </div>
          {staffOn ? (
            <>
              <ShiftRulesCard value={form.attendanceShiftRules} disabled={disabled} onChange={(attendanceShiftRules) => set({ attendanceShiftRules })} />
              <DurationRulesCard value={form.attendanceDurationRules} disabled={disabled} onChange={(attendanceDurationRules) => set({ attendanceDurationRules })} />
              <PhotoGeoCard
                value={{ photoGeo: form.attendancePhotoGeo, geofence: form.attendanceGeofence }}
                disabled={disabled}
                onChange={({ photoGeo, geofence }) => set({ attendancePhotoGeo: photoGeo, attendanceGeofence: geofence })}
              />
              <Card>
                <CardHeader>
                  <CardTitle>{RT.staffBarcodesTitle}</CardTitle>
                  <CardDescription>{RT.staffBarcodesHint}</CardDescription>
                </CardHeader>
                <CardContent className="flex flex-col gap-2">
                  {STAFF_BADGE_FIELD_LABELS.map(([field, label]) => (
                    <label key={field} className="flex items-center gap-2 text-sm">
                      <Checkbox
                        checked={form.staffBarcodeLabel[field]}
                        disabled={disabled}
                        onCheckedChange={(checked) => set({ staffBarcodeLabel: { ...form.staffBarcodeLabel, [field]: checked === true } })}
                      />
                      {label}
                    </label>
                  ))}
                  <p className="text-xs text-neutral-500">{RT.staffBarcodesFooter}</p>
                </CardContent>
              </Card>
            </>
          ) : (
            <p className="text-sm text-neutral-600">{RT.staffOffHint}</p>
          )}
        </div>
      </SettingsConfigureRow>

      {shopkeeper || wholesale ? (
        <SettingsConfigureRow
          title={RT.labelsTitle}
          description={RT.labelsDescription}
          summary={labelsSummary(form.brandName, form.name)}
          dialogTitle={RT.labelsTitle}
          disabled={!isOwner}
          open={labelsOpen}
          onOpenChange={setLabelsOpen}
        >
          <div className="flex flex-col gap-3">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-brand`}>{RT.brandName}</Label>
              <Input id={`${id}-brand`} placeholder={form.name || RT.brandNamePlaceholder} value={form.brandName} disabled={disabled} onChange={(event) => set({ brandName: event.target.value })} />
              <p className="text-xs text-neutral-500">{RT.brandNameHint}</p>
            </div>
            <Button type="button" className="self-start" disabled={disabled || brandSaving} onClick={() => void saveBrand()}>
              {brandSaving ? RT.saving : RT.saveBrand}
            </Button>
            <p className="text-sm text-neutral-600">{RT.invoiceSettingsHint}</p>
            <a className="text-sm text-sky-700 underline" href={shopPath("/invoices/settings")} onClick={(event) => { event.preventDefault(); navigate(shopPath("/invoices/settings")); }}>
              {RT.openInvoiceSettings}
            </a>
          </div>
        </SettingsConfigureRow>
      ) : null}

      {isOwner && deletion ? <DeletionCard facts={deletion} name={baseline?.name ?? form.name} onChanged={load} /> : null}

      {isOwner ? (
        // Sticky within the page's column: a bar fixed across the whole window covered the sidebar's footer.
        <div className="sticky bottom-0 z-30 flex justify-end gap-2 border-t border-neutral-200 bg-white/95 px-4 py-3 dark:border-neutral-800 dark:bg-neutral-950/95" data-testid="organization-footer">
          <Button type="button" variant="outline" disabled={saving} onClick={discard}>
            {RT.cancel}
          </Button>
          <Button type="button" disabled={saving} onClick={() => void save()}>
            {saving ? RT.savingFooter : RT.save}
          </Button>
        </div>
      ) : null}
    </div>
  );
}

function DeletionCard({ facts, name, onChanged }: { facts: DeletionFacts; name: string; onChanged: () => Promise<void> }) {
  const alert = useFormAlert();
  const navigate = useGuardedNavigate();
  const [revealed, setRevealed] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  async function schedule() {
    setBusy(true);
    alert.clear();
    try {
      const text = await scheduleOrganizationDeletion(facts.organizationId);
      setConfirming(false);
      setMessage(text);
      navigate("/dashboard");
    } catch (error) {
      alert.applyError(error, DT.scheduleFailed);
    } finally {
      setBusy(false);
    }
  }

  async function cancelDeletion() {
    setBusy(true);
    alert.clear();
    try {
      await cancelOrganizationDeletion(facts.organizationId);
      await onChanged();
      setMessage(DT.cancelled);
      await useAuthStore.getState().bootstrap();
    } catch (error) {
      alert.applyError(error, DT.cancelFailed);
    } finally {
      setBusy(false);
    }
  }

  if (facts.scheduledDeletionAt) {
    return (
      <Card className="border-red-300 dark:border-red-800">
        <CardHeader>
          <CardTitle>{DT.scheduledTitle}</CardTitle>
          <CardDescription>{DT.scheduledBody(formatDeletionTime(facts.scheduledDeletionAt))}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-2">
          <p className="text-sm">{DT.recoverHint}</p>
          <InlineAlert warning={alert.warning} error={alert.error} />
          {message ? <p role="status" className="text-sm">{message}</p> : null}
          {facts.canCancel ? (
            <Button type="button" className="self-start" disabled={busy} onClick={() => void cancelDeletion()}>
              {busy ? DT.cancelling : DT.cancelDeletion}
            </Button>
          ) : null}
        </CardContent>
      </Card>
    );
  }
  if (!facts.canDelete) return message ? <p role="status" className="text-sm">{message}</p> : null;
  return (
    <Card className={revealed ? "border-red-300 dark:border-red-800" : undefined}>
      <CardHeader>
        <CardTitle>{revealed ? DT.dangerTitle : DT.advancedTitle}</CardTitle>
        {!revealed ? <CardDescription>{DT.advancedHint}</CardDescription> : null}
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        <InlineAlert warning={alert.warning} error={alert.error} />
        {message ? <p role="status" className="text-sm">{message}</p> : null}
        {revealed ? (
          <>
            <p className="font-medium">{DT.dangerHeading}</p>
            <p className="text-sm">{DT.dangerBody}</p>
            <div className="flex gap-2">
              <Button type="button" variant="outline" onClick={() => setRevealed(false)}>{DT.goBack}</Button>
              <Button type="button" variant="destructive" onClick={() => setConfirming(true)}>{DT.deleteButton}</Button>
            </div>
          </>
        ) : (
          <Button type="button" variant="outline" className="self-start" onClick={() => setRevealed(true)}>{DT.reveal}</Button>
        )}
      </CardContent>
      <Dialog open={confirming} onOpenChange={setConfirming}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{DT.confirmTitle(name)}</DialogTitle>
            <DialogDescription>{DT.confirmBody}</DialogDescription>
          </DialogHeader>
          <p className="text-sm">{DT.confirmRecover}</p>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={busy} onClick={() => setConfirming(false)}>{DT.cancel}</Button>
            <Button type="button" variant="destructive" disabled={busy} onClick={() => void schedule()}>{busy ? DT.scheduling : DT.schedule}</Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}
