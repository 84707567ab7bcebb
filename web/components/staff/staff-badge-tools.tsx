"use client";
// The attendance barcode tools on People: issuing and reissuing the codes,
// and printing or saving the ID badges of the active members that have one.
// Each button is disabled while any of them runs, so a double click makes
// one batch.
import { useState } from "react";

import { useToast } from "@/components/providers/toast-provider";
import { downloadStaffBadgePdf, printStaffBadges } from "@/components/staff/staff-badge-print";
import { errorMessage, useRefreshStaff } from "@/components/staff/staff-queries";
import { Button } from "@/components/ui/button";
import { LabelPrinterPrompt } from "@/components/warehouse/label-printer-prompt";
import { apiFetch } from "@/lib/api/api-client";
import { labelPrinterNeedsChoosing } from "@/lib/printing/label-print-jobs";
import { isFargoCardPrintEnabled, staffBadgeFieldsFromSettings } from "@/lib/printing/staff-card";
import { useAuthStore } from "@/lib/session/auth-store";
import { savedFileLine } from "@/lib/shell/save-file";
import { badgesOf, membersWithBarcode, membersWithoutBarcode, STAFF_BADGE_TEXTS as T } from "@/lib/staff/staff-badges";
import type { StaffMember } from "@/lib/staff/staff-profile";

const BULK_PATH = "/api/v1/staff/attendance-barcode/bulk";

type Busy = "generate" | "regenerate" | "print" | "pdf" | null;

export function StaffBadgeTools({ members }: { members: readonly StaffMember[] }) {
  const { toast } = useToast();
  const refresh = useRefreshStaff();
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const orgName = useAuthStore((state) => state.activeOrganizationName);
  const [busy, setBusy] = useState<Busy>(null);
  // Badges printed as label commands with no label printer named would land on the system's default queue: the printer is asked for first.
  const [askingPrinter, setAskingPrinter] = useState(false);
  const missing = membersWithoutBarcode(members);
  const issued = membersWithBarcode(members);

  async function issue(regenerate: boolean) {
    if (busy) return;
    if (regenerate && !window.confirm(T.confirmRegenerate)) return;
    setBusy(regenerate ? "regenerate" : "generate");
    try {
      const answer = await apiFetch<{ count?: number }>(BULK_PATH, { method: "POST", body: JSON.stringify(regenerate ? { regenerate: true } : {}) });
      await refresh();
      const count = typeof answer?.count === "number" ? answer.count : 0;
      toast({
        title: regenerate ? T.regenerated : T.generated,
        description: regenerate ? T.regeneratedCount(count) : T.generatedCount(count),
        variant: "success",
      });
    } catch (error) {
      toast({ title: regenerate ? T.regenerateFailed : T.generateFailed, description: errorMessage(error, ""), variant: "destructive" });
    } finally {
      setBusy(null);
    }
  }

  async function output(kind: "print" | "pdf") {
    if (busy) return;
    const badges = badgesOf(members, orgName);
    if (badges.length === 0) {
      toast({ title: T.noBarcodes, description: T.noBarcodesHint });
      return;
    }
    if (kind === "print" && !isFargoCardPrintEnabled(orgSettings) && (await labelPrinterNeedsChoosing(orgSettings))) {
      setAskingPrinter(true);
      return;
    }
    setBusy(kind);
    try {
      const fields = staffBadgeFieldsFromSettings(orgSettings);
      if (kind === "pdf") {
        const saved = await downloadStaffBadgePdf(badges, fields);
        toast({ title: T.pdfSaved, description: savedFileLine(saved.fileName, saved.outcome), variant: "success" });
      } else {
        await printStaffBadges(badges, fields, orgSettings);
        toast({ title: T.printed(badges.length), variant: "success" });
      }
    } catch (error) {
      toast({ title: T.exportFailed, description: errorMessage(error, ""), variant: "destructive" });
    } finally {
      setBusy(null);
    }
  }

  const disabled = busy !== null;
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-md border border-neutral-200 p-3 dark:border-neutral-800" aria-label={T.barcodesTitle} role="group">
      <span className="mr-2 text-sm font-medium">{T.barcodesTitle}</span>
      {missing > 0 ? (
        <Button type="button" size="sm" data-testid="staff-badges-generate" disabled={disabled} onClick={() => void issue(false)}>
          {T.generate(missing)}
        </Button>
      ) : null}
      {issued > 0 ? (
        <Button type="button" size="sm" variant="outline" data-testid="staff-badges-regenerate" disabled={disabled} onClick={() => void issue(true)}>
          {T.regenerateAll}
        </Button>
      ) : null}
      <Button type="button" size="sm" variant="outline" data-testid="staff-badges-print" disabled={disabled} onClick={() => void output("print")}>
        {T.printAll}
      </Button>
      <Button type="button" size="sm" variant="outline" data-testid="staff-badges-pdf" disabled={disabled} onClick={() => void output("pdf")}>
        {T.pdfAll}
      </Button>
      <LabelPrinterPrompt
        open={askingPrinter}
        onCancel={() => setAskingPrinter(false)}
        onChosen={() => {
          setAskingPrinter(false);
          void output("print");
        }}
      />
    </div>
  );
}
