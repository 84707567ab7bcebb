"use client";

import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { fieldClasses } from "@/components/ui/input";
import { WHOLESALE_LABEL_FIELD_DEFAULTS, type WholesaleLabelSettings } from "@/lib/printing/wholesale-label-settings";
import { cn } from "@/lib/utils";
import { saveBatchEdit, type BundleBatchEditRequest, type PackagingFlags, type WarehousePacker, type WarehouseSupplier } from "@/lib/warehouse/bundle-calls";
import {
  batchEditBody,
  bundleSupplierId,
  bundleSupplierName,
  mrpFieldFromMeta,
  SUPPLIER_NONE,
  SUPPLIER_ONE_OFF,
  type BundleHistoryBatch,
  type MrpInputMode,
} from "@/lib/warehouse/bundles";

import { BundleSupplierField } from "./bundle-supplier-field";

const BATCH_EDIT_TEXTS = {
  title: "Edit batch",
  description: (n: number) =>
    `${n} serial(s) — fix metadata for trace and reprints. Fields already printed on stickers cannot be changed here; reprint uses updated values where allowed.`,
  packer: "Packed by",
  noPacker: "— None —",
  packerLocked: "PKG.BY is on your label layout — packer cannot be changed after print.",
  batchNo: "Batch / lot no. (not on sticker)",
  date: "Pack / manufacturing date",
  dateLocked: "PKG.MONTH is on your label — change the date only before first print, or use a batch without pack month on the layout.",
  mrp: "M.R.P (reprint & records)",
  perPiece: "₹ per piece (EACH)",
  perBundle: "₹ whole bundle (BOX)",
  cancel: "Cancel",
  save: "Save",
  saving: "Saving…",
  failed: "Could not save batch",
} as const;

export interface BatchEditDialogProps {
  batch: BundleHistoryBatch;
  flags: PackagingFlags;
  suppliers: WarehouseSupplier[];
  recentNames: readonly string[];
  packers: WarehousePacker[];
  labelSettings: WholesaleLabelSettings;
  engineOn: boolean;
  onClose: () => void;
  onSaved: () => void;
}

/** Corrects the records of a printed batch; what its stickers already show stays as printed. */
export function BatchEditDialog({ batch, flags, suppliers, recentNames, packers, labelSettings, engineOn, onClose, onSaved }: BatchEditDialogProps) {
  const onLabel = engineOn ? WHOLESALE_LABEL_FIELD_DEFAULTS : labelSettings.carton;
  const packerEditable = flags.bundlePackedByEnabled && !onLabel.showPackedBy;
  const dateEditable = !onLabel.showPackMonth;
  const directory = suppliers.find((supplier) => supplier.name.trim().toLowerCase() === (batch.supplierName ?? "").trim().toLowerCase());
  const [supplierChoice, setSupplierChoice] = useState(directory ? directory.id : batch.supplierName ? SUPPLIER_ONE_OFF : SUPPLIER_NONE);
  const [supplierTyped, setSupplierTyped] = useState(batch.supplierName ?? "");
  const [packerId, setPackerId] = useState(batch.packedByStaffId ?? "");
  const [batchNo, setBatchNo] = useState(batch.batchNo ?? "");
  const [date, setDate] = useState(batch.manufacturingDate?.slice(0, 10) ?? "");
  const start = mrpFieldFromMeta(batch.labelMeta, batch.qtyPcs);
  const [mrpAmount, setMrpAmount] = useState(start.amount);
  const [mrpMode, setMrpMode] = useState<MrpInputMode>(start.mode);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  async function save() {
    setError(null);
    const built = batchEditBody({
      bundleIds: batch.bundleIds,
      bundleQty: batch.qtyPcs,
      suppliersOn: flags.bundleSuppliersEnabled,
      supplierName: bundleSupplierName(supplierChoice, supplierTyped, suppliers),
      supplierId: bundleSupplierId(supplierChoice, suppliers),
      dateEditable,
      manufacturingDate: date,
      packerEditable,
      packedByStaffId: packerId,
      batchNo,
      mrpAmount: onLabel.showMrp ? mrpAmount : "",
      mrpMode,
    });
    if (!built.ok) {
      setError(built.message);
      return;
    }
    setSaving(true);
    const outcome = await saveBatchEdit(built.body as unknown as BundleBatchEditRequest);
    setSaving(false);
    if (!outcome.ok) {
      setError(outcome.message ?? BATCH_EDIT_TEXTS.failed);
      return;
    }
    onSaved();
  }

  const labelClass = "flex flex-col gap-1 text-sm font-medium";
  const inputClass = cn(fieldClasses, "h-9");
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{BATCH_EDIT_TEXTS.title}</DialogTitle>
          <DialogDescription>{BATCH_EDIT_TEXTS.description(batch.codes.length)}</DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-3">
          {flags.bundleSuppliersEnabled ? (
            <BundleSupplierField
              suppliers={suppliers}
              recentNames={recentNames}
              choice={supplierChoice}
              typedName={supplierTyped}
              showHint={false}
              onChange={(choice, name) => {
                setSupplierChoice(choice);
                setSupplierTyped(name);
              }}
            />
          ) : null}
          {flags.bundlePackedByEnabled ? (
            <label className={labelClass}>
              {BATCH_EDIT_TEXTS.packer}
              <select aria-label={BATCH_EDIT_TEXTS.packer} className={inputClass} value={packerId} disabled={!packerEditable} onChange={(event) => setPackerId(event.target.value)}>
                <option value="">{BATCH_EDIT_TEXTS.noPacker}</option>
                {packers.map((packer) => (
                  <option key={packer.id} value={packer.id}>
                    {packer.packerCode ? `${packer.name} · ${packer.packerCode}` : packer.name}
                  </option>
                ))}
              </select>
              {!packerEditable ? <span className="text-xs font-normal text-neutral-500">{BATCH_EDIT_TEXTS.packerLocked}</span> : null}
            </label>
          ) : null}
          <label className={labelClass}>
            {BATCH_EDIT_TEXTS.batchNo}
            <input aria-label={BATCH_EDIT_TEXTS.batchNo} className={inputClass} maxLength={60} value={batchNo} onChange={(event) => setBatchNo(event.target.value)} />
          </label>
          <label className={labelClass}>
            {BATCH_EDIT_TEXTS.date}
            <input aria-label={BATCH_EDIT_TEXTS.date} className={inputClass} type="date" value={date} disabled={!dateEditable} onChange={(event) => setDate(event.target.value)} />
            {!dateEditable ? <span className="text-xs font-normal text-neutral-500">{BATCH_EDIT_TEXTS.dateLocked}</span> : null}
          </label>
          {onLabel.showMrp ? (
            <div className="flex flex-col gap-1">
              <label className={labelClass}>
                {BATCH_EDIT_TEXTS.mrp}
                <input aria-label={BATCH_EDIT_TEXTS.mrp} className={inputClass} inputMode="decimal" value={mrpAmount} onChange={(event) => setMrpAmount(event.target.value.replace(/[^0-9.]/g, ""))} />
              </label>
              <div className="flex gap-4 text-sm">
                <label className="flex items-center gap-1">
                  <input type="radio" name="mrp-mode" checked={mrpMode === "per_piece"} onChange={() => setMrpMode("per_piece")} />
                  {BATCH_EDIT_TEXTS.perPiece}
                </label>
                <label className="flex items-center gap-1">
                  <input type="radio" name="mrp-mode" checked={mrpMode === "per_bundle"} onChange={() => setMrpMode("per_bundle")} />
                  {BATCH_EDIT_TEXTS.perBundle}
                </label>
              </div>
            </div>
          ) : null}
          {error ? (
            <p role="alert" className="text-sm text-red-600">
              {error}
            </p>
          ) : null}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            {BATCH_EDIT_TEXTS.cancel}
          </Button>
          <Button type="button" disabled={saving} onClick={() => void save()}>
            {saving ? BATCH_EDIT_TEXTS.saving : BATCH_EDIT_TEXTS.save}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
