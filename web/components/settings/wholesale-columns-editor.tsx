"use client";

// The GST A4 line columns of a wholesale tax invoice: a summary card, and a
// dialog that edits a copy of the list. Cancel drops the copy; Apply hands it
// to the settings form, which saves it with everything else.
import { ArrowDown, ArrowUp } from "lucide-react";
import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Switch } from "@/components/ui/switch";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/ui/table";
import {
  addableWholesaleSources,
  WHOLESALE_COLUMNS_TEXTS as TEXTS,
  wholesaleColumnPrintsFrom,
  wholesaleColumnsCountText,
  wholesaleColumnsSummary,
  wholesaleColumnType,
} from "@/lib/settings/wholesale-columns";
import {
  addWholesaleColumnSource,
  canMoveWholesaleColumn,
  isCoreWholesaleColumn,
  moveWholesaleColumn,
  newCustomWholesaleColumn,
  wholesaleColumnDefaultLabel,
  type WholesaleColumnSource,
  type WholesaleInvoiceColumn,
} from "@/lib/settings/shop-settings";

export interface WholesaleColumnsEditorProps {
  /** The form's columns (as `wholesaleInvoiceColumnsForEditor` lists them). */
  columns: readonly WholesaleInvoiceColumn[];
  onApply: (columns: WholesaleInvoiceColumn[]) => void;
  disabled?: boolean;
}

export function WholesaleColumnsEditor({ columns, onApply, disabled = false }: WholesaleColumnsEditorProps) {
  const [draft, setDraft] = useState<WholesaleInvoiceColumn[] | null>(null);

  const open = () => setDraft(columns.map((entry) => ({ ...entry })));
  const apply = () => {
    if (draft) onApply(draft);
    setDraft(null);
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{TEXTS.cardTitle}</CardTitle>
        <CardDescription>{wholesaleColumnsSummary(columns)}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-wrap items-center justify-between gap-3">
        <span className="text-xs text-neutral-500">{wholesaleColumnsCountText(columns)}</span>
        <Button type="button" variant="outline" size="sm" onClick={open} disabled={disabled}>
          {TEXTS.editColumns}
        </Button>
      </CardContent>
      <Dialog open={draft !== null} onOpenChange={(isOpen) => (isOpen ? undefined : setDraft(null))}>
        <DialogContent className="max-w-3xl">
          <DialogHeader>
            <DialogTitle>{TEXTS.dialogTitle}</DialogTitle>
            <DialogDescription>{TEXTS.dialogDescription}</DialogDescription>
          </DialogHeader>
          {draft ? <ColumnsDraft columns={draft} onChange={setDraft} /> : null}
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => setDraft(null)}>
              {TEXTS.cancel}
            </Button>
            <Button type="button" onClick={apply}>
              {TEXTS.apply}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}

/** A custom column goes where added sources go, before the price, so it can still be moved among the optional ones. */
function withCustomColumn(columns: readonly WholesaleInvoiceColumn[]): WholesaleInvoiceColumn[] {
  const result = [...columns];
  const rateIndex = result.findIndex((entry) => entry.source === "rate");
  result.splice(rateIndex === -1 ? result.length : rateIndex, 0, newCustomWholesaleColumn());
  return result;
}

interface ColumnsDraftProps {
  columns: WholesaleInvoiceColumn[];
  onChange: (columns: WholesaleInvoiceColumn[]) => void;
}

function ColumnsDraft({ columns, onChange }: ColumnsDraftProps) {
  const update = (index: number, change: Partial<WholesaleInvoiceColumn>) =>
    onChange(columns.map((entry, at) => (at === index ? { ...entry, ...change } : entry)));
  const add = (source: WholesaleColumnSource) => onChange(addWholesaleColumnSource(columns, source));

  return (
    <div className="flex flex-col gap-4">
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>{TEXTS.headingOn}</TableHead>
            <TableHead>{TEXTS.headingHeader}</TableHead>
            <TableHead>{TEXTS.headingPrintsFrom}</TableHead>
            <TableHead>{TEXTS.headingType}</TableHead>
            <TableHead />
          </TableRow>
        </TableHeader>
        <TableBody>
          {columns.map((entry, index) => {
            const core = isCoreWholesaleColumn(entry.source);
            const defaultLabel = wholesaleColumnDefaultLabel(entry.source);
            return (
              <TableRow key={entry.id} data-column={entry.id}>
                <TableCell>
                  {core ? null : (
                    <Switch
                      checked={entry.enabled !== false}
                      onCheckedChange={(checked) => update(index, { enabled: checked })}
                      aria-label={entry.label || defaultLabel}
                    />
                  )}
                </TableCell>
                <TableCell>
                  <Input
                    value={entry.label}
                    placeholder={defaultLabel}
                    readOnly={core}
                    disabled={core}
                    aria-label={`${TEXTS.headingHeader} ${defaultLabel}`}
                    onChange={(event) => update(index, { label: event.target.value })}
                  />
                </TableCell>
                <TableCell className="text-xs text-neutral-600 dark:text-neutral-400">{wholesaleColumnPrintsFrom(entry.source)}</TableCell>
                <TableCell className="text-xs">{wholesaleColumnType(entry.source)}</TableCell>
                <TableCell>
                  {core ? null : (
                    <div className="flex items-center gap-1">
                      <Button
                        type="button"
                        variant="ghost"
                        size="icon"
                        aria-label={TEXTS.moveUp}
                        disabled={!canMoveWholesaleColumn(columns, index, -1)}
                        onClick={() => onChange(moveWholesaleColumn(columns, index, -1))}
                      >
                        <ArrowUp aria-hidden />
                      </Button>
                      <Button
                        type="button"
                        variant="ghost"
                        size="icon"
                        aria-label={TEXTS.moveDown}
                        disabled={!canMoveWholesaleColumn(columns, index, 1)}
                        onClick={() => onChange(moveWholesaleColumn(columns, index, 1))}
                      >
                        <ArrowDown aria-hidden />
                      </Button>
                      {entry.source === "manual" ? (
                        <Button type="button" variant="ghost" size="sm" onClick={() => onChange(columns.filter((_, at) => at !== index))}>
                          {TEXTS.delete}
                        </Button>
                      ) : null}
                    </div>
                  )}
                </TableCell>
              </TableRow>
            );
          })}
        </TableBody>
      </Table>
      <div className="flex flex-wrap items-center gap-2" role="group" aria-label={TEXTS.addColumns}>
        <span className="text-sm font-medium">{TEXTS.addColumns}</span>
        {addableWholesaleSources(columns).map((source) => (
          <Button key={source} type="button" variant="outline" size="sm" onClick={() => add(source)}>
            {TEXTS.addOptions[source]}
          </Button>
        ))}
        <Button type="button" variant="outline" size="sm" onClick={() => onChange(withCustomColumn(columns))}>
          {TEXTS.addCustom}
        </Button>
      </div>
    </div>
  );
}
