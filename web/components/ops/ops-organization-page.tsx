"use client";

import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useId, useRef, useState } from "react";

import { OpsPageHeader } from "@/components/ops/ops-layout";
import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { useToast } from "@/components/providers/toast-provider";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { getModuleDefinition } from "@/lib/access/module-catalog";
import { apiFetch } from "@/lib/api/api-client";
import {
  fileQuotaLine,
  moduleSwitchPatch,
  OPS_MODULE_GROUPS,
  OPS_TEXTS as T,
  opsBytes,
  opsModuleLabel,
  resolvedOpsModules,
  whatsAppPutBody,
  type WhatsAppDraft,
} from "@/lib/ops/ops-console";

interface OrgDetail {
  org: {
    id: string;
    name: string;
    businessType: string;
    shopSector: string | null;
    enableStaff: boolean;
    settings: Record<string, unknown> | null;
    memberCount: number;
    staffCount: number;
    inventorySkuCount: number;
    onboardingCompleteAt: string | null;
    members: Array<{ id: string; role: string; user: { name: string | null; email: string | null } }>;
    silentThermalPrintBeta: boolean;
    storageUsedBytes?: string | null;
    storageQuotaBytes?: string | null;
  };
  storage?: {
    usedBytes: string;
    dataBytes: string;
    fileBytes: string;
    quotaBytes: string;
    lastMeasuredAt: string | null;
    measurementPending: boolean;
  } | null;
}

const REPOLL_MS = 5000;

function Stat({ title, value, hint }: { title: string; value: string; hint?: string }) {
  return (
    <Card>
      <CardHeader>
        <CardDescription>{title}</CardDescription>
        <CardTitle className="text-xl">{value}</CardTitle>
      </CardHeader>
      {hint ? <CardContent className="text-xs text-neutral-500">{hint}</CardContent> : null}
    </Card>
  );
}

export function OpsOrganizationPage() {
  const id = useRouteRecordId();
  const navigate = useGuardedNavigate();
  const { toast } = useToast();
  const detail = useQuery({ queryKey: ["ops", "org", id], queryFn: () => apiFetch<OrgDetail>(`/api/v1/ops/organizations/${encodeURIComponent(id)}`), enabled: id !== "" });
  const [switches, setSwitches] = useState<Record<string, boolean> | null>(null);
  const repolled = useRef(new Set<string>());

  const org = detail.data?.org;
  const storage = detail.data?.storage;

  useEffect(() => {
    if (org) setSwitches(resolvedOpsModules(org));
  }, [org]);

  // One re-read per measurement: a pending one is fetched again once, 5 s later.
  useEffect(() => {
    if (!org || !storage?.measurementPending) return;
    const key = `${org.id}:${storage.lastMeasuredAt ?? ""}`;
    if (repolled.current.has(key)) return;
    repolled.current.add(key);
    const timer = setTimeout(() => void detail.refetch(), REPOLL_MS);
    return () => clearTimeout(timer);
  }, [org, storage, detail]);

  if (detail.isLoading) return <p role="status">{T.loadingOrg}</p>;
  if (detail.isError || !org) return <p role="alert">{T.orgFailed}</p>;

  async function patch(body: Record<string, unknown>, success: string, onFailure: () => void) {
    try {
      await apiFetch(`/api/v1/ops/organizations/${encodeURIComponent(id)}`, { method: "PATCH", body: JSON.stringify(body) });
      await detail.refetch();
      toast({ title: success, variant: "success" });
    } catch (error) {
      onFailure();
      toast({ title: T.updateFailed, description: error instanceof Error ? error.message : undefined, variant: "destructive" });
    }
  }

  function switchModule(key: string, on: boolean) {
    const change = moduleSwitchPatch(key, on);
    setSwitches((current) => ({ ...(current ?? {}), ...change }));
    void patch({ modules: change }, T.saved, () => setSwitches(org ? resolvedOpsModules(org) : null));
  }

  const used = storage?.usedBytes ?? org.storageUsedBytes ?? "0";
  const measuredLine = storage?.measurementPending
    ? T.refreshQueued
    : storage?.lastMeasuredAt
      ? T.measured(new Date(storage.lastMeasuredAt).toLocaleString("en-IN", { dateStyle: "medium", timeStyle: "short" }))
      : undefined;

  return (
    <div className="flex flex-col gap-6" data-testid="ops-organization">
      <OpsPageHeader
        title={org.name}
        description={T.tenantLine(org.businessType)}
        actions={
          <Button type="button" variant="outline" onClick={() => navigate("/ops/customers")}>
            {T.allOrgs}
          </Button>
        }
      />
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
        <Stat title={T.usageServer} value={opsBytes(used)} hint={measuredLine} />
        <Stat title={T.dbRecords} value={opsBytes(storage?.dataBytes)} hint={T.dbHint} />
        <Stat title={T.files} value={opsBytes(storage?.fileBytes)} hint={fileQuotaLine(storage?.fileBytes, storage?.quotaBytes ?? org.storageQuotaBytes)} />
        <Stat title={T.skus} value={String(org.inventorySkuCount)} />
        <Stat title={T.onboarding} value={org.onboardingCompleteAt ? T.complete : T.inProgress} />
      </div>
      <div className="grid gap-3 sm:grid-cols-3">
        <Stat title={T.members} value={String(org.memberCount)} />
        <Stat title={T.staff} value={String(org.staffCount)} />
        <Stat title={T.skuCard} value={String(org.inventorySkuCount)} />
      </div>
      <Card>
        <CardHeader>
          <CardTitle>{T.ownersMembers}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-1 text-sm">
          {org.members.map((member) => (
            <p key={member.id}>{`${member.user.name || "—"} ${member.user.email ?? ""} · ${member.role}`}</p>
          ))}
        </CardContent>
      </Card>
      {OPS_MODULE_GROUPS.map((group) => (
        <Card key={group.id}>
          <CardHeader>
            <CardTitle>{group.title}</CardTitle>
            <CardDescription>{group.description}</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            {group.modules.map((key) => (
              <div key={key} className="flex items-start justify-between gap-2">
                <div>
                  <p className="text-sm font-medium">
                    {opsModuleLabel(key, org.businessType)} <Badge variant="secondary">{key}</Badge>
                  </p>
                  <p className="text-xs text-neutral-500">{getModuleDefinition(key)?.description}</p>
                </div>
                <Switch aria-label={key} data-module={key} checked={switches?.[key] === true} onCheckedChange={(on) => switchModule(key, on)} />
              </div>
            ))}
          </CardContent>
        </Card>
      ))}
      <Card>
        <CardHeader>
          <CardTitle>{T.flagsTitle}</CardTitle>
          <CardDescription>{T.flagsIntro}</CardDescription>
        </CardHeader>
        <CardContent className="flex items-center justify-between gap-2">
          <div>
            <p className="text-sm font-medium">{T.silentTitle}</p>
            <p className="text-xs text-neutral-500">{T.silentHint}</p>
          </div>
          <Button
            type="button"
            variant={org.silentThermalPrintBeta ? "default" : "outline"}
            onClick={() => void patch({ flags: { silentThermalPrintBeta: !org.silentThermalPrintBeta } }, T.billingUpdated, () => undefined)}
          >
            {org.silentThermalPrintBeta ? T.on : T.off}
          </Button>
        </CardContent>
      </Card>
      <WhatsAppSenderCard organizationId={org.id} />
    </div>
  );
}

const EMPTY_DRAFT: WhatsAppDraft = {
  wabaId: "",
  phoneNumberId: "",
  accessToken: "",
  templateName: "",
  templateLanguage: "",
  enabled: false,
  autoSendInvoices: false,
  displaySenderLabel: "",
};

interface SenderAnswer {
  wabaId: string | null;
  phoneNumberId: string | null;
  templateName: string | null;
  templateLanguage: string | null;
  enabled: boolean;
  autoSendInvoices: boolean;
  displaySenderLabel: string | null;
  hasStoredToken: boolean;
}

function draftOf(answer: SenderAnswer): WhatsAppDraft {
  return {
    wabaId: answer.wabaId ?? "",
    phoneNumberId: answer.phoneNumberId ?? "",
    // The token is write-only: the field always starts empty.
    accessToken: "",
    templateName: answer.templateName ?? "",
    templateLanguage: answer.templateLanguage ?? "",
    enabled: answer.enabled,
    autoSendInvoices: answer.autoSendInvoices,
    displaySenderLabel: answer.displaySenderLabel ?? "",
  };
}

function WhatsAppSenderCard({ organizationId }: { organizationId: string }) {
  const id = useId();
  const path = `/api/v1/ops/organizations/${encodeURIComponent(organizationId)}/whatsapp`;
  const [draft, setDraft] = useState<WhatsAppDraft>(EMPTY_DRAFT);
  const [hasStoredToken, setHasStoredToken] = useState(false);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    setLoadError(null);
    try {
      const answer = await apiFetch<SenderAnswer>(path);
      setDraft(draftOf(answer));
      setHasStoredToken(answer.hasStoredToken);
    } catch (error) {
      setLoadError(error instanceof Error && error.message ? error.message : T.waLoadFailed);
    } finally {
      setLoading(false);
    }
  }, [path]);

  useEffect(() => {
    void load();
  }, [load]);

  async function save() {
    setSaving(true);
    setMessage(null);
    try {
      const answer = await apiFetch<SenderAnswer>(path, { method: "PUT", body: JSON.stringify(whatsAppPutBody(draft)) });
      setHasStoredToken(answer.hasStoredToken);
      setDraft((current) => ({ ...current, accessToken: "" }));
      setMessage(T.waSaved);
    } catch (error) {
      setMessage(error instanceof Error && error.message ? error.message : T.waSaveFailed);
    } finally {
      setSaving(false);
    }
  }

  const field = (key: "wabaId" | "phoneNumberId" | "templateName" | "templateLanguage" | "displaySenderLabel", label: string, placeholder?: string, hint?: string) => (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={`${id}-${key}`}>{label}</Label>
      <Input id={`${id}-${key}`} placeholder={placeholder} value={draft[key]} onChange={(event) => setDraft({ ...draft, [key]: event.target.value })} />
      {hint ? <p className="text-xs text-neutral-500">{hint}</p> : null}
    </div>
  );

  return (
    <Card data-testid="whatsapp-sender">
      <CardHeader>
        <CardTitle>{T.waTitle}</CardTitle>
        <CardDescription>{T.waIntro}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {loading ? (
          <p role="status">{T.waLoading}</p>
        ) : loadError ? (
          <p role="alert">{loadError}</p>
        ) : (
          <>
            {field("wabaId", T.wabaId, T.wabaIdPlaceholder)}
            {field("phoneNumberId", T.phoneNumberId, T.phoneNumberIdPlaceholder)}
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={`${id}-token`}>{T.accessToken}</Label>
              <Input
                id={`${id}-token`}
                type="password"
                autoComplete="off"
                placeholder={hasStoredToken ? T.tokenStored : T.tokenMissing}
                value={draft.accessToken}
                onChange={(event) => setDraft({ ...draft, accessToken: event.target.value })}
              />
            </div>
            {field("templateName", T.templateName, undefined, T.templateHint)}
            {field("templateLanguage", T.templateLanguage, "en")}
            {field("displaySenderLabel", T.senderLabel, undefined, T.senderLabelHint)}
            {(["enabled", "autoSendInvoices"] as const).map((key) => (
              <div key={key} className="flex items-start justify-between gap-2">
                <div>
                  <Label htmlFor={`${id}-${key}`}>{key === "enabled" ? T.enabled : T.autoSend}</Label>
                  <p className="text-xs text-neutral-500">{key === "enabled" ? T.enabledHint : T.autoSendHint}</p>
                </div>
                <Switch id={`${id}-${key}`} checked={draft[key]} onCheckedChange={(on) => setDraft({ ...draft, [key]: on })} />
              </div>
            ))}
          </>
        )}
        {message ? <p role="status" className="text-sm">{message}</p> : null}
        <div className="flex gap-2">
          <Button type="button" disabled={saving || loading || loadError !== null} onClick={() => void save()}>
            {saving ? T.savingWa : T.saveWa}
          </Button>
          <Button type="button" variant="outline" disabled={saving} onClick={() => void load()}>
            {T.reload}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
