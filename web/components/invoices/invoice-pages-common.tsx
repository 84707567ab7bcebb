"use client";
// What the two invoice pages share: the kind of the current path, moving to
// another page the way the host needs, error texts and the delete word dialog.
import { usePathname, useRouter } from "next/navigation";
import { useCallback, useState, type ReactNode } from "react";

import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import {
  DELETE_CONFIRM_WORD,
  INVOICE_PAGE_TEXTS,
  invoiceKindOfPagePath,
  isDeleteWordTyped,
  whatsAppStatusBadge,
  type InvoicePageKind,
} from "@/lib/invoices/invoice-history-rules";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";

export function useInvoicePageKind(): InvoicePageKind {
  return invoiceKindOfPagePath(usePathname() ?? "");
}

/** Moves to an in-app path: the shell's own navigation, else the router. */
export function useGoTo(): (path: string) => void {
  const router = useRouter();
  return useCallback(
    (path: string) => {
      if (!navigateBundledShellRoute(path)) router.push(path);
    },
    [router],
  );
}

export function errorText(error: unknown, fallback: string = INVOICE_PAGE_TEXTS.tryAgain): string {
  return error instanceof Error && error.message.trim() ? error.message : fallback;
}

export function WhatsAppStatusBadge({ status, errorMessage }: { status: string | null | undefined; errorMessage?: string | null }) {
  const badge = whatsAppStatusBadge(status);
  if (!badge) return null;
  return (
    <Badge variant={badge.destructive ? "destructive" : "secondary"} title={errorMessage ?? undefined} data-testid="whatsapp-status">
      {badge.label}
    </Badge>
  );
}

export interface TypedDeleteDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  body: string;
  confirmLabel: string;
  busy?: boolean;
  onConfirm: () => void;
  children?: ReactNode;
}

/** A permanent delete, enabled only once the user typed the confirmation word. */
export function TypedDeleteDialog({ open, onOpenChange, title, body, confirmLabel, busy = false, onConfirm }: TypedDeleteDialogProps) {
  const [typed, setTyped] = useState("");
  const change = (next: boolean) => {
    if (!next) setTyped("");
    onOpenChange(next);
  };
  return (
    <Dialog open={open} onOpenChange={change}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{body}</DialogDescription>
        </DialogHeader>
        <Input
          aria-label={DELETE_CONFIRM_WORD}
          placeholder={DELETE_CONFIRM_WORD}
          value={typed}
          autoComplete="off"
          onChange={(event) => setTyped(event.target.value)}
        />
        <DialogFooter>
          <Button variant="outline" onClick={() => change(false)}>
            {INVOICE_PAGE_TEXTS.cancel}
          </Button>
          <Button
            variant="destructive"
            disabled={!isDeleteWordTyped(typed) || busy}
            onClick={() => {
              setTyped("");
              onConfirm();
            }}
          >
            {confirmLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
