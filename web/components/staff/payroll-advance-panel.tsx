"use client";
// "Record advance & expense": cash given to a member mid-month, posted to
// shop expenses by the server and recovered at salary. One click records one
// advance: the button waits for its request.
import { useQuery } from "@tanstack/react-query";
import { X } from "lucide-react";
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { errorMessage } from "@/components/staff/staff-queries";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { NativeSelect } from "@/components/ui/native-select";
import { Textarea } from "@/components/ui/textarea";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { formatPaise } from "@/lib/money/money";
import { useAuthStore } from "@/lib/session/auth-store";
import { advanceDuePaise, advanceRequest, type AdvanceForm, blankAdvanceForm, dateEnIn, PAYROLL_TEXTS as T } from "@/lib/staff/payroll";
import { ADVANCE_PAYMENT_METHODS, PAYROLL_PATHS, type AdvancePaymentMethod, type StaffAdvance } from "@/lib/staff/payroll-contract";
import { readStaffList } from "@/lib/staff/staff-team";

export interface PayrollAdvancePanelProps {
  today: string;
  openAdvances: readonly StaffAdvance[];
  onClose: () => void;
  onSaved: () => Promise<void>;
}

export function PayrollAdvancePanel({ today, openAdvances, onClose, onSaved }: PayrollAdvancePanelProps) {
  const organizationId = useAuthStore((state) => state.activeOrganizationId) ?? "";
  const { toast } = useToast();
  const [form, setForm] = useState<AdvanceForm>(() => blankAdvanceForm(today));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const staff = useQuery({
    queryKey: queryKeys.staff.list(organizationId, "active"),
    queryFn: async () => readStaffList(await apiFetch<unknown>("/api/v1/staff?status=ACTIVE")),
    enabled: organizationId !== "",
  });
  const members = (staff.data ?? []).filter((member) => member.status === "ACTIVE");

  async function save() {
    if (saving) return;
    const request = advanceRequest(form);
    if ("error" in request) {
      setError(request.error);
      return;
    }
    setError(null);
    setSaving(true);
    try {
      await apiFetch(PAYROLL_PATHS.advances, { method: "POST", body: JSON.stringify(request) });
      toast({ title: T.advanceSaved, variant: "success" });
      setForm((current) => ({ ...current, staffId: "", amount: "", notes: "" }));
      onClose();
      await onSaved();
    } catch (failure) {
      toast({ title: T.advanceFailed, description: errorMessage(failure, T.advanceFailed), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  }

  const set = <Key extends keyof AdvanceForm>(key: Key, value: AdvanceForm[Key]) => setForm((current) => ({ ...current, [key]: value }));

  return (
    <Card data-testid="payroll-advance-panel">
      <CardHeader className="flex flex-row items-start justify-between gap-2">
        <div>
          <CardTitle>{T.advanceTitle}</CardTitle>
          <CardDescription>{T.advanceHint}</CardDescription>
        </div>
        <Button type="button" size="sm" variant="ghost" aria-label={T.closeAdvance} onClick={onClose}>
          <X className="size-4" aria-hidden />
        </Button>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <NativeSelect<string>
          label={T.staffMember}
          value={form.staffId}
          options={[{ value: "", label: T.selectStaff }, ...members.map((member) => ({ value: member.id, label: member.name }))]}
          onChange={(value) => set("staffId", value)}
        />
        <div className="flex flex-col gap-1">
          <Label htmlFor="advance-amount">{T.amount}</Label>
          <Input id="advance-amount" inputMode="decimal" placeholder={T.amountPlaceholder} value={form.amount} onChange={(event) => set("amount", event.target.value)} data-testid="advance-amount" />
        </div>
        <div className="flex flex-col gap-1">
          <Label htmlFor="advance-date">{T.dateGiven}</Label>
          <Input id="advance-date" type="date" value={form.givenDate} onChange={(event) => set("givenDate", event.target.value || today)} />
        </div>
        <NativeSelect<AdvancePaymentMethod>
          label={T.paymentMethod}
          value={form.paymentMethod}
          options={ADVANCE_PAYMENT_METHODS.map((method) => ({ value: method, label: method }))}
          onChange={(value) => set("paymentMethod", value)}
        />
        <div className="flex flex-col gap-1">
          <Label htmlFor="advance-note">{T.reason}</Label>
          <Textarea id="advance-note" maxLength={500} placeholder={T.reasonPlaceholder} value={form.notes} onChange={(event) => set("notes", event.target.value)} />
          <p className="text-xs text-neutral-600 dark:text-neutral-400">{T.reasonHint}</p>
        </div>
        {error ? (
          <p className="text-sm text-red-600" role="alert">
            {error}
          </p>
        ) : null}
        <div className="flex gap-2">
          <Button type="button" variant="outline" onClick={onClose}>
            {T.cancel}
          </Button>
          <Button type="button" disabled={saving} onClick={() => void save()} data-testid="advance-save">
            {saving ? T.saving : T.saveAdvance}
          </Button>
        </div>
        <div className="flex flex-col gap-1">
          <h3 className="text-sm font-semibold">{T.openAdvances}</h3>
          {openAdvances.length === 0 ? (
            <p className="text-xs text-neutral-600 dark:text-neutral-400">{T.noOpenAdvances}</p>
          ) : (
            <ul className="flex flex-col gap-1 text-sm">
              {openAdvances.map((advance) => (
                <li key={advance.id}>
                  <span className="font-medium">{advance.staff.name}</span>{" "}
                  <span>{T.advanceGiven(formatPaise(advance.amountPaise), formatPaise(advanceDuePaise(advance)))}</span>
                  {advance.notes ? <span className="block text-xs">{advance.notes}</span> : null}
                  <span className="block text-xs text-neutral-500">{dateEnIn(advance.givenDate)}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
      </CardContent>
    </Card>
  );
}
