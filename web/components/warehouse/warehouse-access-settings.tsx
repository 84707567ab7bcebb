"use client";

import { useCallback, useEffect, useState, type FormEvent } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { PageContainer } from "@/components/ui/page-container";
import { PageHeader } from "@/components/ui/page-header";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { useFormAlert } from "@/hooks/use-form-alert";
import type { FormAlert } from "@/lib/api/form-alert";
import { WAREHOUSE_ACCESS_ROLES, type WarehouseAccessEntry, type WarehouseAccessRole } from "@/lib/contract/warehouse-access-contract";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  addAllowlistEmail,
  allowlistEntryStatus,
  DEFAULT_WAREHOUSE_ACCESS_ROLE,
  loadWarehouseAccess,
  removeAllowlistEntry,
  rotateJoinCode,
  WAREHOUSE_ACCESS_ROLE_OPTIONS,
  WAREHOUSE_ACCESS_TEXTS as TEXTS,
} from "@/lib/warehouse/warehouse-access-settings";

function isAccessRole(value: string): value is WarehouseAccessRole {
  return (WAREHOUSE_ACCESS_ROLES as readonly string[]).includes(value);
}

/** The owner's page for floor workers who join with the organisation's code. */
export function WarehouseAccessSettings() {
  const organizationId = useAuthStore((state) => state.activeOrganizationId);
  const alert = useFormAlert();
  const [allowlist, setAllowlist] = useState<WarehouseAccessEntry[]>([]);
  const [codeLast4, setCodeLast4] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(false);
  // The new code lives in this page's memory only, until the page is left.
  const [newCode, setNewCode] = useState<string | null>(null);
  const [email, setEmail] = useState("");
  const [displayName, setDisplayName] = useState("");
  const [role, setRole] = useState<WarehouseAccessRole>(DEFAULT_WAREHOUSE_ACCESS_ROLE);
  const [busy, setBusy] = useState(false);

  const reload = useCallback(async () => {
    const snapshot = await loadWarehouseAccess();
    if (snapshot.allowlist !== null) setAllowlist(snapshot.allowlist);
    if (snapshot.codeLast4 !== undefined) setCodeLast4(snapshot.codeLast4);
    setLoaded(true);
  }, []);

  useEffect(() => {
    if (organizationId) void reload();
  }, [organizationId, reload]);

  const showAlert = (failure: FormAlert) => (failure.kind === "warning" ? alert.showWarning(failure.message) : alert.showError(failure.message));

  async function rotate(): Promise<void> {
    if (busy) return;
    setBusy(true);
    alert.clear();
    const outcome = await rotateJoinCode();
    setBusy(false);
    if (!outcome.ok) {
      showAlert(outcome.alert);
      return;
    }
    setNewCode(outcome.value.plainCode);
    setCodeLast4(outcome.value.codeLast4);
  }

  async function add(event: FormEvent<HTMLFormElement>): Promise<void> {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    alert.clear();
    const outcome = await addAllowlistEmail({ email, displayName, role });
    setBusy(false);
    if (!outcome.ok) {
      showAlert(outcome.alert);
      return;
    }
    setEmail("");
    setDisplayName("");
    setRole(DEFAULT_WAREHOUSE_ACCESS_ROLE);
    await reload();
  }

  async function remove(id: string): Promise<void> {
    if (busy) return;
    setBusy(true);
    alert.clear();
    const outcome = await removeAllowlistEntry(id);
    setBusy(false);
    if (!outcome.ok) {
      showAlert(outcome.alert);
      return;
    }
    await reload();
  }

  return (
    <PageContainer width="narrow">
      <PageHeader title={TEXTS.title} description={TEXTS.intro} />
      <div className="flex flex-col gap-4">
        <InlineAlert warning={alert.warning} error={alert.error} />
        <Card>
          <CardHeader>
            <CardTitle>{TEXTS.codeTitle}</CardTitle>
            <CardDescription data-testid="join-code-hint">{TEXTS.codeHint(codeLast4)}</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <Button type="button" variant="outline" className="self-start" disabled={busy} onClick={() => void rotate()}>
              {TEXTS.rotate}
            </Button>
            {newCode ? (
              <div className="rounded-md border border-emerald-300 bg-emerald-50 px-3 py-2 dark:border-emerald-800 dark:bg-emerald-950">
                <p className="text-xs text-emerald-900 dark:text-emerald-200">{TEXTS.newCode}</p>
                <p data-testid="join-code-new" className="font-mono text-lg font-semibold tracking-widest select-all">
                  {newCode}
                </p>
              </div>
            ) : null}
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>{TEXTS.allowlistTitle}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <form className="grid gap-3 sm:grid-cols-2" onSubmit={(event) => void add(event)} noValidate>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="warehouse-access-email">{TEXTS.email}</Label>
                <Input
                  id="warehouse-access-email"
                  name="email"
                  type="email"
                  autoComplete="off"
                  placeholder={TEXTS.emailPlaceholder}
                  value={email}
                  onChange={(event) => setEmail(event.target.value)}
                />
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="warehouse-access-name">{TEXTS.displayName}</Label>
                <Input
                  id="warehouse-access-name"
                  name="displayName"
                  autoComplete="off"
                  value={displayName}
                  onChange={(event) => setDisplayName(event.target.value)}
                />
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="warehouse-access-role">{TEXTS.role}</Label>
                <Select value={role} onValueChange={(value) => isAccessRole(value) && setRole(value)}>
                  <SelectTrigger id="warehouse-access-role">
                    <SelectValue />
                  </SelectTrigger>
                  <SelectContent>
                    {WAREHOUSE_ACCESS_ROLE_OPTIONS.map((option) => (
                      <SelectItem key={option.value} value={option.value}>
                        {option.label}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
              </div>
              <div className="flex items-end">
                <Button type="submit" disabled={busy}>
                  {TEXTS.add}
                </Button>
              </div>
            </form>

            {!loaded ? (
              <p className="text-sm text-neutral-500">{TEXTS.loading}</p>
            ) : allowlist.length === 0 ? (
              <p className="text-sm text-neutral-500">{TEXTS.empty}</p>
            ) : (
              <ul className="divide-y divide-neutral-200 dark:divide-neutral-800" data-testid="warehouse-allowlist">
                {allowlist.map((entry) => (
                  <li key={entry.id} className="flex items-center justify-between gap-3 py-2">
                    <div className="min-w-0">
                      <p className="truncate text-sm font-medium">{entry.emailNormalized}</p>
                      <p className="text-xs text-neutral-500">{allowlistEntryStatus(entry)}</p>
                    </div>
                    {entry.status === "ACTIVE" ? (
                      <Button type="button" variant="outline" size="sm" disabled={busy} onClick={() => void remove(entry.id)}>
                        {TEXTS.remove}
                      </Button>
                    ) : null}
                  </li>
                ))}
              </ul>
            )}
          </CardContent>
        </Card>
      </div>
    </PageContainer>
  );
}
