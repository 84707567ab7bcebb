"use client";

// Asked before labels print when this device has no label printer named:
// label commands sent to the system's default printer (often an A4 queue)
// come out as pages of text, so the user picks the label printer first.
import { useEffect, useState } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { NativeSelect } from "@/components/ui/native-select";
import { readDevicePrinterIds, writeDevicePrinterIds } from "@/lib/printing/printer-config";
import { listDesktopPrinters, type PrinterListEntry } from "@/lib/printing/print-transport";

export const LABEL_PRINTER_PROMPT_TEXTS = {
  title: "Choose the label printer",
  description: "Labels go to the printer as label commands. Choose the label printer of this computer first: the system's default printer would print them as pages of text.",
  printer: "Label printer",
  pick: "— Choose a printer —",
  loading: "Looking for printers…",
  none: "No printers found on this computer. Set the label printer in Warehouse settings.",
  settings: "Warehouse settings",
  cancel: "Cancel",
  use: "Use this printer",
} as const;

const TEXTS = LABEL_PRINTER_PROMPT_TEXTS;

export interface LabelPrinterPromptProps {
  open: boolean;
  onCancel: () => void;
  /** The printer is saved as this device's label printer; the print may go on. */
  onChosen: () => void;
}

export function LabelPrinterPrompt({ open, onCancel, onChosen }: LabelPrinterPromptProps) {
  const [printers, setPrinters] = useState<PrinterListEntry[] | null>(null);
  const [name, setName] = useState("");

  useEffect(() => {
    if (!open) return;
    let live = true;
    setPrinters(null);
    setName("");
    listDesktopPrinters(true)
      .then((list) => {
        if (live) setPrinters(list);
      })
      .catch(() => {
        if (live) setPrinters([]);
      });
    return () => {
      live = false;
    };
  }, [open]);

  const use = () => {
    if (name === "") return;
    writeDevicePrinterIds({ ...readDevicePrinterIds(), label: name });
    onChosen();
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? undefined : onCancel())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{TEXTS.title}</DialogTitle>
          <DialogDescription>{TEXTS.description}</DialogDescription>
        </DialogHeader>
        {printers === null ? <p className="text-sm text-neutral-500">{TEXTS.loading}</p> : null}
        {printers !== null && printers.length === 0 ? (
          <p className="text-sm text-amber-700">
            {TEXTS.none} <AppLink href="/warehouse/settings">{TEXTS.settings}</AppLink>
          </p>
        ) : null}
        {printers !== null && printers.length > 0 ? (
          <NativeSelect
            label={TEXTS.printer}
            value={name}
            options={[{ value: "", label: TEXTS.pick }, ...printers.map((printer) => ({ value: printer.name, label: printer.name }))]}
            onChange={setName}
          />
        ) : null}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>
            {TEXTS.cancel}
          </Button>
          <Button type="button" disabled={name === ""} onClick={use}>
            {TEXTS.use}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
