"use client";

import { useState } from "react";

import { InvoicePreview, type InvoicePreviewProps } from "@/components/invoices/invoice-preview";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";

const FULL_SIZE_TEXTS = {
  open: "Full size",
  title: "Bill at full size",
} as const;

/**
 * A button that shows the bill at its own size in a window of its own, for
 * a preview scaled down to its panel. The copy has no preview id: printing
 * never captures it.
 */
export function FullSizePreviewButton(props: Omit<InvoicePreviewProps, "elementId" | "a4PreviewScale">) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button type="button" variant="outline" size="sm" onClick={() => setOpen(true)} data-testid="bill-preview-full-size">
        {FULL_SIZE_TEXTS.open}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="w-auto max-w-[calc(100vw-2rem)] overflow-auto sm:max-w-[calc(100vw-2rem)]" data-testid="bill-preview-full-size-dialog">
          <DialogTitle>{FULL_SIZE_TEXTS.title}</DialogTitle>
          {open ? <InvoicePreview {...props} a4PreviewScale="natural" elementId={null} /> : null}
        </DialogContent>
      </Dialog>
    </>
  );
}
