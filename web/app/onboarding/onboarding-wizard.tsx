"use client";

import { NextIntlClientProvider, useTranslations } from "next-intl";
import { useRouter } from "next/navigation";
import { useEffect, useRef, useState } from "react";

import { AuthField } from "@/components/auth/auth-page-shell";
import { Button } from "@/components/ui/button";
import { BrandLockup } from "@/components/ui/brand";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { PageLoading } from "@/components/ui/page-loading";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import { usePageQuery } from "@/hooks/use-page-query";
import { goToAppRoute, loadAppRoute, loginHrefFor } from "@/lib/session/auth-navigation";
import { useAuthStore } from "@/lib/session/auth-store";
import { businessTypeConfig, type BusinessType } from "@/lib/vocabulary/business-types";
import { availableBusinessTypes, isWholesaleEdition } from "@/lib/vocabulary/edition";
import { GSTIN_FORMAT_HINT } from "@/lib/vocabulary/input-limits";
import { moduleLabel } from "@/lib/access/module-catalog";
import { APP_LOCALE, APP_TIME_ZONE, appMessages } from "@/lib/frame/messages";
import { isWarehouseAppMode } from "@/lib/shell/native-bridge";
import {
  changeBusinessType,
  firstIncompleteStep,
  hasProblems,
  initialDraft,
  LAST_STEP,
  offeredModules,
  ONBOARDING_PATHS,
  ONBOARDING_STEPS,
  onboardingRedirect,
  OTHER_SECTOR,
  sectorChoices,
  stepFromQuery,
  stepProblems,
  TIMEZONE_CHOICES,
  toggleSector,
  type OnboardingDraft,
  type OnboardingStepNumber,
  type StepProblems,
} from "@/lib/session/onboarding-steps";
import { createOrganization } from "@/lib/session/organization-create";
import { sectorWords } from "@/lib/vocabulary/shop-sectors";
import { gstinInput } from "@/lib/vocabulary/validation";

const WIZARD_TEXTS = {
  stepOf: (step: number, total: number) => `Step ${step} of ${total}`,
  name: "Organization name",
  namePlaceholder: "e.g. Sharma Auto Parts",
  businessType: "Business type",
  industry: "Wholesale industry",
  industryHint: "Controls product categories (spare parts, helmets, body panels — not clothing).",
  shopTypes: "Business types",
  otherIndustry: "Your industry",
  otherBusinessType: "Your business type",
  gstQuestion: "Are you GST registered?",
  yes: "Yes",
  no: "No",
  gstin: "GSTIN",
  brandName: "Brand name (optional)",
  brandHint: "Shown on bills and labels instead of the organization name.",
  staff: "Staff",
  staffHint: "People, daily attendance, and monthly payroll",
  modules: "Modules",
  timezone: "Time zone",
  completionDays: "Default completion days",
  back: "Back",
  next: "Next",
  create: "Create organization",
  creating: "Creating…",
  reviewName: "Name",
  reviewIndustry: "Industry",
  reviewGst: "GST",
  reviewGstUnregistered: "Not registered",
  reviewBrand: "Brand",
  reviewModules: "Modules",
  reviewTimezone: "Time zone",
  none: "—",
} as const;

const TOTAL_STEPS = ONBOARDING_STEPS.length;

function sectorLabel(sector: string, businessType: string): string {
  return sectorWords(sector, businessType).label;
}

function industrySummary(draft: OnboardingDraft): string {
  const labels = draft.sectors.map((sector) =>
    sector === OTHER_SECTOR && draft.customBusinessType.trim() !== "" ? draft.customBusinessType.trim() : sectorLabel(sector, draft.businessType),
  );
  return labels.join(", ") || WIZARD_TEXTS.none;
}

/**
 * The wizard is the one page that reads the message catalogue, so the
 * translation provider (and its message formatter) comes with this page
 * instead of with every page's root.
 */
export function OnboardingWizard() {
  return (
    <NextIntlClientProvider locale={APP_LOCALE} timeZone={APP_TIME_ZONE} messages={appMessages}>
      <OnboardingSteps />
    </NextIntlClientProvider>
  );
}

function OnboardingSteps() {
  const t = useTranslations("onboarding");
  const router = useRouter();
  const query = usePageQuery();
  const status = useAuthStore((state) => state.status);
  const memberCount = useAuthStore((state) => state.memberOrganizationIds.length);
  const sessionError = useAuthStore((state) => state.error);
  const [draft, setDraft] = useState<OnboardingDraft>(() => initialDraft());
  const [step, setStep] = useState<OnboardingStepNumber>(1);
  const [problems, setProblems] = useState<StepProblems>({});
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [leaving, setLeaving] = useState(false);
  const stepRead = useRef(false);
  // While the new organisation is being made, the store may already list it
  // before the page moves to the tour; the redirect below must not win that
  // race and send the owner to the dashboard without the tour.
  const creating = useRef(false);

  const isNew = query?.get("new") === "1";
  const serviceEdition = !isWholesaleEdition();
  const businessTypes = availableBusinessTypes();
  const wholesale = draft.businessType === "WHOLESALE";

  useEffect(() => {
    if (query && !stepRead.current) {
      stepRead.current = true;
      setStep(stepFromQuery(query.get("step")));
    }
  }, [query]);

  // Only a signed-in user without an organisation (or asking for another) stays.
  useEffect(() => {
    if (query === null || leaving || creating.current) return;
    if (status === "unauthenticated") {
      setLeaving(true);
      goToAppRoute(loginHrefFor("/onboarding"), router);
      return;
    }
    if (status !== "authenticated") return;
    const target = onboardingRedirect({ hasOrganizations: memberCount > 0, isNew, warehouseAppMode: isWarehouseAppMode() });
    if (target !== null) {
      setLeaving(true);
      goToAppRoute(target, router);
    }
  }, [query, status, memberCount, isNew, leaving, router]);

  function showStep(next: OnboardingStepNumber): void {
    setStep(next);
    setError(null);
    const search = new URLSearchParams({ step: String(next) });
    if (isNew) search.set("new", "1");
    // The step is part of the address (a reload stays on it) without a page move.
    window.history.replaceState(window.history.state, "", `${window.location.pathname}?${search.toString()}`);
  }

  function update(changes: Partial<OnboardingDraft>): void {
    setDraft((current) => ({ ...current, ...changes }));
  }

  function goNext(): void {
    const found = stepProblems(step, draft, serviceEdition);
    setProblems(found);
    if (hasProblems(found)) return;
    if (step < LAST_STEP) showStep((step + 1) as OnboardingStepNumber);
  }

  function goBack(): void {
    setProblems({});
    if (step > 1) showStep((step - 1) as OnboardingStepNumber);
  }

  async function create(): Promise<void> {
    if (busy) return;
    const incomplete = firstIncompleteStep(draft, serviceEdition);
    if (incomplete !== null) {
      showStep(incomplete);
      setProblems(stepProblems(incomplete, draft, serviceEdition));
      return;
    }
    setBusy(true);
    setError(null);
    creating.current = true;
    const outcome = await createOrganization(draft);
    if (outcome.kind === "failed") {
      creating.current = false;
      setBusy(false);
      setError(outcome.message);
      return;
    }
    setLeaving(true);
    loadAppRoute(ONBOARDING_PATHS.afterCreate);
  }

  if (query === null || leaving || status === "idle" || status === "loading" || status === "authenticating") {
    return <PageLoading />;
  }
  if (status === "error") {
    return (
      <main className="mx-auto max-w-xl px-4 py-10">
        <InlineAlert error={sessionError} />
      </main>
    );
  }

  const stepKey = ONBOARDING_STEPS[step - 1]?.key ?? "basics";
  const modulesOffered = offeredModules(draft.businessType, draft.sectors[0] ?? null);

  function basics() {
    return (
      <>
        <AuthField id="onboarding-name" label={WIZARD_TEXTS.name} problem={problems.name}>
          <Input
            id="onboarding-name"
            name="name"
            placeholder={WIZARD_TEXTS.namePlaceholder}
            value={draft.name}
            aria-invalid={problems.name ? true : undefined}
            onChange={(event) => update({ name: event.target.value })}
          />
        </AuthField>
        {businessTypes.length > 1 ? (
          <AuthField id="onboarding-type" label={WIZARD_TEXTS.businessType}>
            <Select value={draft.businessType} onValueChange={(value) => setDraft((current) => changeBusinessType(current, value as BusinessType))}>
              <SelectTrigger id="onboarding-type">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {businessTypes.map((type) => (
                  <SelectItem key={type} value={type}>
                    {businessTypeConfig(type).label}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </AuthField>
        ) : null}
        <fieldset className="flex flex-col gap-2">
          <legend className="text-sm font-medium">{wholesale ? WIZARD_TEXTS.industry : WIZARD_TEXTS.shopTypes}</legend>
          {wholesale ? <p className="text-xs text-neutral-500 dark:text-neutral-400">{WIZARD_TEXTS.industryHint}</p> : null}
          <div className="grid grid-cols-2 gap-2">
            {sectorChoices().map((sector) => {
              const chosen = draft.sectors.includes(sector);
              return (
                <button
                  key={sector}
                  type="button"
                  role={wholesale ? "radio" : "checkbox"}
                  aria-checked={chosen}
                  onClick={() => setDraft((current) => toggleSector(current, sector))}
                  className={`rounded-md border px-3 py-2 text-left text-sm ${chosen ? "border-neutral-900 bg-neutral-100 dark:border-neutral-100 dark:bg-neutral-800" : "border-neutral-300 dark:border-neutral-700"}`}
                >
                  {sectorLabel(sector, draft.businessType)}
                </button>
              );
            })}
          </div>
          {problems.sectors ? <p className="text-xs text-red-700 dark:text-red-400">{problems.sectors}</p> : null}
        </fieldset>
        {draft.sectors.includes(OTHER_SECTOR) ? (
          <AuthField
            id="onboarding-custom-type"
            label={wholesale ? WIZARD_TEXTS.otherIndustry : WIZARD_TEXTS.otherBusinessType}
            problem={problems.customBusinessType}
          >
            <Input
              id="onboarding-custom-type"
              name="customBusinessType"
              value={draft.customBusinessType}
              onChange={(event) => update({ customBusinessType: event.target.value })}
            />
          </AuthField>
        ) : null}
      </>
    );
  }

  function profile() {
    return (
      <>
        <fieldset className="flex flex-col gap-2">
          <legend className="text-sm font-medium">{WIZARD_TEXTS.gstQuestion}</legend>
          <div className="flex gap-2" role="radiogroup">
            {[
              { value: true, label: WIZARD_TEXTS.yes },
              { value: false, label: WIZARD_TEXTS.no },
            ].map((choice) => (
              <Button
                key={choice.label}
                role="radio"
                aria-checked={draft.gstRegistered === choice.value}
                variant={draft.gstRegistered === choice.value ? "default" : "outline"}
                onClick={() => update({ gstRegistered: choice.value })}
              >
                {choice.label}
              </Button>
            ))}
          </div>
          {problems.gstRegistered ? <p className="text-xs text-red-700 dark:text-red-400">{problems.gstRegistered}</p> : null}
        </fieldset>
        {draft.gstRegistered ? (
          <AuthField id="onboarding-gstin" label={WIZARD_TEXTS.gstin} problem={problems.gstin}>
            <Input
              id="onboarding-gstin"
              name="gstin"
              placeholder={GSTIN_FORMAT_HINT}
              value={draft.gstin}
              aria-invalid={problems.gstin ? true : undefined}
              onChange={(event) => update({ gstin: gstinInput(event.target.value) })}
            />
          </AuthField>
        ) : null}
        <AuthField id="onboarding-brand" label={WIZARD_TEXTS.brandName}>
          <Input id="onboarding-brand" name="brandName" value={draft.brandName} onChange={(event) => update({ brandName: event.target.value })} />
          <p className="text-xs text-neutral-500 dark:text-neutral-400">{WIZARD_TEXTS.brandHint}</p>
        </AuthField>
      </>
    );
  }

  function features() {
    return (
      <>
        <label className="flex items-start justify-between gap-3 text-sm">
          <span>
            <span className="font-medium">{WIZARD_TEXTS.staff}</span>
            <span className="block text-xs text-neutral-500 dark:text-neutral-400">{WIZARD_TEXTS.staffHint}</span>
          </span>
          <Switch checked={draft.enableStaff} onCheckedChange={(checked) => update({ enableStaff: checked })} />
        </label>
        <p className="text-sm font-medium">{WIZARD_TEXTS.modules}</p>
        {modulesOffered.map((def) => (
          <label key={def.key} className="flex items-start justify-between gap-3 text-sm">
            <span>
              <span className="font-medium">{moduleLabel(def.key, draft.businessType, draft.sectors)}</span>
              <span className="block text-xs text-neutral-500 dark:text-neutral-400">{def.description}</span>
            </span>
            <Switch
              checked={draft.modules[def.key] ?? false}
              onCheckedChange={(checked) => setDraft((current) => ({ ...current, modules: { ...current.modules, [def.key]: checked } }))}
            />
          </label>
        ))}
      </>
    );
  }

  function defaults() {
    return (
      <>
        <AuthField id="onboarding-timezone" label={WIZARD_TEXTS.timezone}>
          <Select value={draft.timezone} onValueChange={(value) => update({ timezone: value })}>
            <SelectTrigger id="onboarding-timezone">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {TIMEZONE_CHOICES.map((choice) => (
                <SelectItem key={choice.value} value={choice.value}>
                  {choice.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </AuthField>
        {serviceEdition ? (
          <AuthField id="onboarding-days" label={WIZARD_TEXTS.completionDays} problem={problems.defaultCompletionDays}>
            <Input
              id="onboarding-days"
              name="defaultCompletionDays"
              inputMode="numeric"
              value={draft.defaultCompletionDays}
              onChange={(event) => update({ defaultCompletionDays: event.target.value.replace(/\D/g, "") })}
            />
          </AuthField>
        ) : null}
      </>
    );
  }

  function review() {
    const modulesOn = modulesOffered.filter((def) => draft.modules[def.key]).map((def) => moduleLabel(def.key, draft.businessType, draft.sectors));
    if (draft.enableStaff) modulesOn.unshift(WIZARD_TEXTS.staff);
    const timezoneLabel = TIMEZONE_CHOICES.find((choice) => choice.value === draft.timezone)?.label ?? draft.timezone;
    const rows: Array<[string, string]> = [
      [WIZARD_TEXTS.reviewName, draft.name.trim() || WIZARD_TEXTS.none],
      [WIZARD_TEXTS.reviewIndustry, industrySummary(draft)],
      [WIZARD_TEXTS.reviewGst, draft.gstRegistered ? draft.gstin : WIZARD_TEXTS.reviewGstUnregistered],
      [WIZARD_TEXTS.reviewBrand, draft.brandName.trim() || WIZARD_TEXTS.none],
      [WIZARD_TEXTS.reviewModules, modulesOn.join(", ") || WIZARD_TEXTS.none],
      [WIZARD_TEXTS.reviewTimezone, timezoneLabel],
    ];
    return (
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-2 text-sm">
        {rows.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-neutral-500 dark:text-neutral-400">{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    );
  }

  const stepBody = { basics, profile, features, defaults, review }[stepKey]();

  return (
    <main className="mx-auto flex min-h-dvh w-full max-w-xl flex-col gap-6 px-4 py-10">
      <BrandLockup showCompany={false} />
      <ol className="flex flex-wrap gap-2 text-xs" aria-label={t("title")}>
        {ONBOARDING_STEPS.map(({ number, key }) => (
          <li
            key={key}
            aria-current={number === step ? "step" : undefined}
            className={`rounded-full border px-3 py-1 ${number === step ? "border-neutral-900 font-medium dark:border-neutral-100" : "border-neutral-300 text-neutral-500 dark:border-neutral-700"}`}
          >
            {number}. {t(key)}
          </li>
        ))}
      </ol>
      <Card>
        <CardHeader>
          <CardTitle>
            <h1 className="text-xl font-semibold tracking-tight">{t("title")}</h1>
          </CardTitle>
          <CardDescription>
            {WIZARD_TEXTS.stepOf(step, TOTAL_STEPS)} · {t(stepKey)}
          </CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          {stepBody}
          <InlineAlert error={error} />
          <div className="flex justify-between gap-2">
            <Button variant="outline" onClick={goBack} disabled={step === 1 || busy}>
              {WIZARD_TEXTS.back}
            </Button>
            {step < LAST_STEP ? (
              <Button onClick={goNext}>{WIZARD_TEXTS.next}</Button>
            ) : (
              <Button onClick={() => void create()} disabled={busy}>
                {busy ? WIZARD_TEXTS.creating : WIZARD_TEXTS.create}
              </Button>
            )}
          </div>
        </CardContent>
      </Card>
    </main>
  );
}
