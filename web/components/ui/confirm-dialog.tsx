"use client";
// The app's own yes/no question, in place of the webview's native confirm box.
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";

export const CONFIRM_DIALOG_TEXTS = {
  keep: "Keep",
} as const;

export interface ConfirmDialogProps {
  open: boolean;
  /** The question, shown as the title. */
  question: string;
  confirmLabel: string;
  cancelLabel?: string;
  destructive?: boolean;
  onConfirm: () => void;
  onOpenChange: (open: boolean) => void;
}

export function ConfirmDialog({
  open,
  question,
  confirmLabel,
  cancelLabel = CONFIRM_DIALOG_TEXTS.keep,
  destructive = false,
  onConfirm,
  onOpenChange,
}: ConfirmDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" role="alertdialog" data-testid="confirm-dialog">
        <DialogHeader>
          <DialogTitle className="text-base">{question}</DialogTitle>
          <DialogDescription className="sr-only">{question}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
            {cancelLabel}
          </Button>
          <Button
            type="button"
            variant={destructive ? "destructive" : "default"}
            onClick={() => {
              onOpenChange(false);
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
