"use client";

import { useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { changeBundleSuppliers, type WarehouseSupplier } from "@/lib/warehouse/bundle-calls";
import { bundleSupplierId, bundleSupplierName, readRecentSupplierNames, SUPPLIER_NONE } from "@/lib/warehouse/bundles";

import { BundleSupplierField } from "./bundle-supplier-field";

const CHANGE_SUPPLIER_TEXTS = {
  title: "Change supplier",
  one: "Correct the vendor recorded on this bundle serial. The ledger and supplier totals update immediately.",
  several: (n: number) => `Apply the same supplier to ${n} selected bundle serials.`,
  tooShort: "Pick a supplier from the list or type a name (min 2 characters).",
  failedOne: "Could not update supplier",
  failedSeveral: "Could not update suppliers",
  saveOne: "Save supplier",
  saveSeveral: (n: number) => `Update ${n} bundles`,
  saving: "Saving…",
  cancel: "Cancel",
} as const;

export interface ChangeBundleSupplierDialogProps {
  bundleIds: readonly string[];
  suppliers: WarehouseSupplier[];
  onClose: () => void;
  onSaved: () => void;
}

/** Corrects the supplier recorded on one or several fresh bundles. */
export function ChangeBundleSupplierDialog({ bundleIds, suppliers, onClose, onSaved }: ChangeBundleSupplierDialogProps) {
  const [choice, setChoice] = useState(SUPPLIER_NONE);
  const [typed, setTyped] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const several = bundleIds.length > 1;

  async function save() {
    const name = bundleSupplierName(choice, typed, suppliers);
    if (name.length < 2) {
      setError(CHANGE_SUPPLIER_TEXTS.tooShort);
      return;
    }
    const id = bundleSupplierId(choice, suppliers);
    setSaving(true);
    setError(null);
    const outcome = await changeBundleSuppliers(bundleIds, { supplierId: id, supplierName: id ? null : name });
    setSaving(false);
    if (!outcome.ok) {
      setError(outcome.message ?? (several ? CHANGE_SUPPLIER_TEXTS.failedSeveral : CHANGE_SUPPLIER_TEXTS.failedOne));
      return;
    }
    onSaved();
  }

  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{CHANGE_SUPPLIER_TEXTS.title}</DialogTitle>
          <DialogDescription>{several ? CHANGE_SUPPLIER_TEXTS.several(bundleIds.length) : CHANGE_SUPPLIER_TEXTS.one}</DialogDescription>
        </DialogHeader>
        <BundleSupplierField
          suppliers={suppliers}
          recentNames={readRecentSupplierNames()}
          choice={choice}
          typedName={typed}
          onChange={(next, name) => {
            setChoice(next);
            setTyped(name);
          }}
        />
        {error ? (
          <p role="alert" className="text-sm text-red-600">
            {error}
          </p>
        ) : null}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            {CHANGE_SUPPLIER_TEXTS.cancel}
          </Button>
          <Button type="button" disabled={saving} onClick={() => void save()}>
            {saving ? CHANGE_SUPPLIER_TEXTS.saving : several ? CHANGE_SUPPLIER_TEXTS.saveSeveral(bundleIds.length) : CHANGE_SUPPLIER_TEXTS.saveOne}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
