"use client";
// Who sold the bill, its staff history, and the owner's or partner's
// correction within a day of billing.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { apiFetch } from "@/lib/api/api-client";
import { queryKeys } from "@/lib/api/query-keys";
import { billTimeText, INVOICE_PAGE_TEXTS } from "@/lib/invoices/invoice-history-rules";
import { useAuthStore } from "@/lib/session/auth-store";
import {
  SALES_STAFF_TEXTS as TEXTS,
  staffHistoryTitle,
  staffPatchBody,
  UNASSIGNED_STAFF,
  type StaffHistoryEntry,
} from "@/lib/invoices/sales-staff";

import { errorText } from "./invoice-pages-common";

interface StaffAnswer {
  salesBoyName: string | null;
  staffId: string | null;
  history: StaffHistoryEntry[];
}

interface StaffMember {
  id: string;
  name: string;
}


function staffList(answer: unknown): StaffMember[] {
  const items = Array.isArray(answer) ? answer : ((answer as { items?: unknown } | null)?.items ?? []);
  return Array.isArray(items)
    ? items.filter((item): item is StaffMember => typeof item?.id === "string" && typeof item?.name === "string")
    : [];
}

export interface SalesStaffCardProps {
  organizationId: string;
  saleId: string;
  salesBoyName: string | null;
  correctedAt: string | null;
  canReassign: boolean;
  /** False while the bill is only on this device: the server has no history of it to ask for. */
  onServer: boolean;
  onChanged: () => void;
}

export function SalesStaffCard({ organizationId, saleId, salesBoyName, correctedAt, canReassign, onServer, onChanged }: SalesStaffCardProps) {
  const timeZone = useAuthStore((state) => state.timezone);
  // A time that cannot be read shows as nothing here, as before.
  const when = (iso: string | undefined) => (Number.isNaN(Date.parse(iso ?? "")) ? "" : billTimeText(iso, timeZone));
  const { toast } = useToast();
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const [choice, setChoice] = useState<string>(UNASSIGNED_STAFF);
  const [reason, setReason] = useState("");
  const [saving, setSaving] = useState(false);
  const historyKey = queryKeys.modules.shop.invoices(organizationId, { staff: saleId });
  const history = useQuery({
    queryKey: historyKey,
    queryFn: () => apiFetch<StaffAnswer>(`/api/v1/shop/sales/${encodeURIComponent(saleId)}/staff`),
    enabled: Boolean(saleId) && onServer,
  });
  const staff = useQuery({
    queryKey: queryKeys.modules.shop.invoices(organizationId, { activeStaff: true }),
    queryFn: async () => staffList(await apiFetch<unknown>("/api/v1/staff?status=ACTIVE")),
    enabled: open,
  });

  const save = async () => {
    setSaving(true);
    try {
      await apiFetch(`/api/v1/shop/sales/${encodeURIComponent(saleId)}/staff`, {
        method: "PATCH",
        body: JSON.stringify(staffPatchBody(choice, reason)),
      });
      await queryClient.invalidateQueries({ queryKey: historyKey });
      onChanged();
      setOpen(false);
      setReason("");
      toast({ title: TEXTS.saved, description: TEXTS.savedBody });
    } catch (error) {
      toast({ title: TEXTS.failed, description: errorText(error, INVOICE_PAGE_TEXTS.tryAgain), variant: "destructive" });
    } finally {
      setSaving(false);
    }
  };

  const name = history.data?.salesBoyName ?? salesBoyName;
  return (
    <Card data-testid="sales-staff">
      <CardHeader className="flex flex-row items-center justify-between gap-2">
        <CardTitle>{TEXTS.title}</CardTitle>
        {canReassign ? (
          <Button
            size="sm"
            variant="outline"
            onClick={() => {
              setChoice(history.data?.staffId ?? UNASSIGNED_STAFF);
              setOpen(true);
            }}
          >
            {TEXTS.change}
          </Button>
        ) : null}
      </CardHeader>
      <CardContent className="flex flex-col gap-2 text-sm">
        <p className="font-medium">{name?.trim() || TEXTS.none}</p>
        {correctedAt ? <p className="text-muted-foreground">{TEXTS.updated(when(correctedAt))}</p> : null}
        {history.data && history.data.history.length > 0 ? (
          <div>
            <p className="font-medium">{TEXTS.history}</p>
            <ul className="flex flex-col gap-1">
              {history.data.history.map((entry) => (
                <li key={entry.id} className="text-muted-foreground">
                  <span className="text-foreground">{staffHistoryTitle(entry)}</span> · {when(entry.createdAt)}
                  {entry.changedByName ? ` · ${TEXTS.by(entry.changedByName)}` : ""}
                  {entry.reason ? ` · ${TEXTS.reason(entry.reason)}` : ""}
                </li>
              ))}
            </ul>
          </div>
        ) : null}
      </CardContent>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{TEXTS.dialogTitle}</DialogTitle>
            <DialogDescription>{TEXTS.dialogBody}</DialogDescription>
          </DialogHeader>
          <select
            aria-label={TEXTS.title}
            className="h-9 rounded-md border px-2 text-sm"
            value={choice}
            onChange={(event) => setChoice(event.target.value)}
          >
            <option value={UNASSIGNED_STAFF}>{TEXTS.unassigned}</option>
            {(staff.data ?? []).map((member) => (
              <option key={member.id} value={member.id}>
                {member.name}
              </option>
            ))}
          </select>
          <div className="flex flex-col gap-1">
            <Label htmlFor="staff-reason">{TEXTS.reasonLabel}</Label>
            <Input id="staff-reason" placeholder={TEXTS.reasonPlaceholder} value={reason} onChange={(event) => setReason(event.target.value)} />
          </div>
          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)}>
              {INVOICE_PAGE_TEXTS.cancel}
            </Button>
            <Button disabled={saving} onClick={() => void save()}>
              {TEXTS.save}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}
