"use client";

import { useEffect, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { fieldClasses } from "@/components/ui/input";
import { DEFAULT_PAPER_STOCK_ID, PAPER_STOCK_LIST, paperStockById } from "@/lib/printing/paper-stocks";
import type { LabelPrintSide } from "@/lib/printing/print-job";
import { cn } from "@/lib/utils";

const PRINT_DIALOG_TEXTS = {
  title: "Print labels",
  description: "Choose the design and the paper on the printer. The diagram shows the roll versus one peel-off sticker.",
  design: "Which design?",
  designs: { bundle: "Product / bundle label", pool: "Packaging pool (CTN) label" },
  paper: "Paper on the printer",
  side: "Where to print on the row (two 50×25 stickers)",
  sides: { both: "Left and right (two stickers)", left: "Left sticker only", right: "Right sticker only" },
  feed: (w: number, h: number) => `Paper feed ${w}×${h} mm`,
  each: (w: number, h: number) => ` · each sticker ${w}×${h} mm`,
  cancel: "Cancel",
  print: "Print",
} as const;

export type LabelDesign = "bundle" | "pool";

export interface LabelPrintChoice {
  design: LabelDesign;
  paperStockId: string;
  side: LabelPrintSide;
}

export interface LabelPrintDialogProps {
  open: boolean;
  designs?: readonly LabelDesign[];
  initialPaperStockId?: string | null;
  busy?: boolean;
  onCancel: () => void;
  onPrint: (choice: LabelPrintChoice) => void;
}

/** The paper and sticker side of a label run, with a diagram of the feed. */
export function LabelPrintDialog({ open, designs = ["bundle"], initialPaperStockId, busy, onCancel, onPrint }: LabelPrintDialogProps) {
  const [design, setDesign] = useState<LabelDesign>(designs[0] ?? "bundle");
  const [paperStockId, setPaperStockId] = useState(initialPaperStockId || DEFAULT_PAPER_STOCK_ID);
  const [side, setSide] = useState<LabelPrintSide>("both");
  useEffect(() => {
    if (open) setPaperStockId(initialPaperStockId || DEFAULT_PAPER_STOCK_ID);
  }, [open, initialPaperStockId]);
  const stock = paperStockById(paperStockId);
  const twoUp = stock.columns === 2;
  const diagramWidth = 240;
  const scale = diagramWidth / stock.paperWidthMm;
  return (
    <Dialog open={open} onOpenChange={(next) => (next ? undefined : onCancel())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{PRINT_DIALOG_TEXTS.title}</DialogTitle>
          <DialogDescription>{PRINT_DIALOG_TEXTS.description}</DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-3">
          {designs.length > 1 ? (
            <label className="flex flex-col gap-1 text-sm font-medium">
              {PRINT_DIALOG_TEXTS.design}
              <select className={cn(fieldClasses, "h-9")} value={design} onChange={(event) => setDesign(event.target.value as LabelDesign)}>
                {designs.map((value) => (
                  <option key={value} value={value}>
                    {PRINT_DIALOG_TEXTS.designs[value]}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          <fieldset className="flex flex-col gap-1">
            <legend className="text-sm font-medium">{PRINT_DIALOG_TEXTS.paper}</legend>
            {PAPER_STOCK_LIST.map((option) => (
              <label key={option.id} className="flex items-start gap-2 text-sm">
                <input type="radio" name="paper-stock" value={option.id} checked={paperStockId === option.id} onChange={() => setPaperStockId(option.id)} />
                <span>
                  {option.label}
                  <span className="block text-xs text-neutral-500">{option.hint}</span>
                </span>
              </label>
            ))}
          </fieldset>
          {twoUp ? (
            <label className="flex flex-col gap-1 text-sm font-medium">
              {PRINT_DIALOG_TEXTS.side}
              <select className={cn(fieldClasses, "h-9")} value={side} onChange={(event) => setSide(event.target.value as LabelPrintSide)}>
                {(["both", "left", "right"] as const).map((value) => (
                  <option key={value} value={value}>
                    {PRINT_DIALOG_TEXTS.sides[value]}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          <div>
            <div
              aria-hidden
              className="relative border border-neutral-400 bg-neutral-50 dark:bg-neutral-900"
              style={{ width: diagramWidth, height: Math.max(16, stock.paperHeightMm * scale) }}
            >
              {Array.from({ length: stock.columns }, (_, column) => {
                const lit = !twoUp || side === "both" || (side === "left" ? column === 0 : column === 1);
                return (
                  <div
                    key={column}
                    className={cn("absolute top-0 h-full border border-dashed", lit ? "border-emerald-600 bg-emerald-100 dark:bg-emerald-900" : "border-neutral-300")}
                    style={{ left: column * (stock.dieWidthMm + stock.gapMm) * scale, width: stock.dieWidthMm * scale }}
                  />
                );
              })}
            </div>
            <p className="mt-1 text-xs text-neutral-500">
              {PRINT_DIALOG_TEXTS.feed(stock.paperWidthMm, stock.paperHeightMm)}
              {twoUp ? PRINT_DIALOG_TEXTS.each(stock.dieWidthMm, stock.dieHeightMm) : ""}
            </p>
          </div>
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onCancel}>
            {PRINT_DIALOG_TEXTS.cancel}
          </Button>
          <Button type="button" disabled={busy} onClick={() => onPrint({ design, paperStockId, side: twoUp ? side : "both" })}>
            {PRINT_DIALOG_TEXTS.print}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
