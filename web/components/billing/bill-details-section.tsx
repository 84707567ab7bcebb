"use client";
// The full view's bill details: sales person, discount, tax, a manager's own
// bill date and sequence, the manual item row with the inventory picker, the
// GST A4 extras of a tax bill and the courier shipment of a new bill.
import type { Dispatch, SetStateAction } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { BILL_EDITOR_TEXTS } from "@/lib/billing/bill-editor";
import type { InvoiceKind } from "@/lib/billing/bill-pricing";
import type { CourierFields } from "@/lib/billing/checkout-checks";
import type { GstA4Meta } from "@/lib/money/gst-a4-meta";
import type { ManualDiscountMode } from "@/lib/money/sale-pricing";

import type { BillingStaff, EditedBill, InventoryItem } from "./bill-form-types";
import { BillingNameSearch } from "./billing-name-search";
import { CourierSection } from "./courier-section";
import { GstA4ExtrasSection } from "./gst-a4-extras-section";

const BILL_DETAILS_TEXTS = {
  billDate: "Bill date",
  billSequence: "Bill sequence",
} as const;

/** A date-time as the date-time field shows it, in local time. */
function localDateTimeText(date: Date): string {
  if (Number.isNaN(date.getTime())) return "";
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

export interface ManualRow {
  name: string;
  price: string;
  qty: string;
}

export interface BillDetailsSectionProps {
  kind: InvoiceKind;
  editId: string | null;
  staffList: readonly BillingStaff[];
  salesStaff: BillingStaff | null;
  setSalesStaff: (staff: BillingStaff | null) => void;
  discountMode: ManualDiscountMode;
  setDiscountMode: (mode: ManualDiscountMode) => void;
  discountText: string;
  setDiscountText: (text: string) => void;
  taxRateText: string;
  setTaxRateText: (text: string) => void;
  taxIncluded: boolean;
  setTaxIncluded: (included: boolean) => void;
  customNumberingOn: boolean;
  customDate: string;
  setCustomDate: (text: string) => void;
  customSequence: string;
  setCustomSequence: (text: string) => void;
  editedBill: EditedBill | null;
  manual: ManualRow;
  setManual: Dispatch<SetStateAction<ManualRow>>;
  picked: InventoryItem | null;
  setPicked: (item: InventoryItem | null) => void;
  addManualItem: () => void;
  gstA4: GstA4Meta;
  setGstA4: (meta: GstA4Meta) => void;
  courier: Required<CourierFields>;
  setCourier: (courier: Required<CourierFields>) => void;
  customerAddress: string;
  inventoryOn: boolean;
  pickerOpen: boolean;
  setPickerOpen: (open: boolean) => void;
  inventory: InventoryItem[];
  setMessage: (message: string | null) => void;
  pickManualItem: (item: InventoryItem) => void;
}

export function BillDetailsSection({
  kind,
  editId,
  staffList,
  salesStaff,
  setSalesStaff,
  discountMode,
  setDiscountMode,
  discountText,
  setDiscountText,
  taxRateText,
  setTaxRateText,
  taxIncluded,
  setTaxIncluded,
  customNumberingOn,
  customDate,
  setCustomDate,
  customSequence,
  setCustomSequence,
  editedBill,
  manual,
  setManual,
  picked,
  setPicked,
  addManualItem,
  gstA4,
  setGstA4,
  courier,
  setCourier,
  customerAddress,
  inventoryOn,
  pickerOpen,
  setPickerOpen,
  inventory,
  setMessage,
  pickManualItem,
}: BillDetailsSectionProps) {
  return (
    <section className="grid gap-2 sm:grid-cols-2" aria-label="Bill details">
      {staffList.length > 0 ? (
        <select
          aria-label={BILL_EDITOR_TEXTS.salesPerson}
          className="rounded border px-2 py-1 text-sm"
          value={salesStaff?.id ?? ""}
          onChange={(event) => setSalesStaff(staffList.find((member) => member.id === event.target.value) ?? null)}
        >
          <option value="">{BILL_EDITOR_TEXTS.salesPerson}</option>
          {staffList.map((member) => (
            <option key={member.id} value={member.id}>
              {member.name}
            </option>
          ))}
        </select>
      ) : null}
      <div className="flex gap-2">
        <select aria-label={BILL_EDITOR_TEXTS.discount} className="rounded border px-2 text-sm" value={discountMode} onChange={(event) => setDiscountMode(event.target.value === "percent" ? "percent" : "rupees")}>
          <option value="rupees">₹</option>
          <option value="percent">%</option>
        </select>
        <Input
          aria-label={discountMode === "percent" ? BILL_EDITOR_TEXTS.discountPercent : BILL_EDITOR_TEXTS.discountRupees}
          inputMode="decimal"
          value={discountText}
          onChange={(event) => setDiscountText(event.target.value)}
        />
      </div>
      {kind === "TAX" ? (
        <div className="flex items-center gap-2">
          <Input aria-label={BILL_EDITOR_TEXTS.taxRateFallback} placeholder={BILL_EDITOR_TEXTS.taxRateFallback} inputMode="decimal" value={taxRateText} onChange={(event) => setTaxRateText(event.target.value)} />
          <label className="flex items-center gap-1 text-sm">
            <input type="checkbox" checked={taxIncluded} onChange={(event) => setTaxIncluded(event.target.checked)} />
            {BILL_EDITOR_TEXTS.taxIncluded}
          </label>
        </div>
      ) : null}
      {customNumberingOn ? (
        <div className="flex gap-2 sm:col-span-2" data-testid="billing-custom-numbering">
          <Input
            type="datetime-local"
            aria-label={BILL_DETAILS_TEXTS.billDate}
            max={localDateTimeText(new Date())}
            value={customDate || (editedBill?.billIssuedAt ? localDateTimeText(new Date(editedBill.billIssuedAt)) : "")}
            onChange={(event) => setCustomDate(event.target.value)}
          />
          {!editId ? (
            <Input
              aria-label={BILL_DETAILS_TEXTS.billSequence}
              placeholder={BILL_DETAILS_TEXTS.billSequence}
              inputMode="numeric"
              className="w-32"
              value={customSequence}
              onChange={(event) => setCustomSequence(event.target.value.replace(/\D/g, ""))}
            />
          ) : null}
        </div>
      ) : null}
      <div className="flex gap-2 sm:col-span-2">
        <Input
          aria-label={BILL_EDITOR_TEXTS.itemName}
          placeholder={BILL_EDITOR_TEXTS.itemName}
          value={manual.name}
          data-picked-item={picked?.id}
          onChange={(event) => {
            // A typed name is a line of its own, not the picked item.
            setPicked(null);
            setManual({ ...manual, name: event.target.value });
          }}
        />
        <Input aria-label={BILL_EDITOR_TEXTS.price} placeholder={BILL_EDITOR_TEXTS.price} inputMode="decimal" value={manual.price} onChange={(event) => setManual({ ...manual, price: event.target.value })} />
        <Input aria-label={BILL_EDITOR_TEXTS.quantity} className="w-20" inputMode="decimal" value={manual.qty} onChange={(event) => setManual({ ...manual, qty: event.target.value })} />
        <Button type="button" onClick={addManualItem}>
          {BILL_EDITOR_TEXTS.addItem}
        </Button>
      </div>
      {kind === "TAX" ? <GstA4ExtrasSection meta={gstA4} onChange={setGstA4} /> : null}
      {!editId ? <CourierSection courier={courier} onChange={setCourier} customerAddress={customerAddress} /> : null}
      {inventoryOn ? (
        <div className="flex flex-col gap-1 sm:col-span-2" data-testid="billing-manual-picker">
          <div className="flex gap-2">
            <Button type="button" size="sm" variant="outline" aria-expanded={pickerOpen} onClick={() => setPickerOpen(!pickerOpen)}>
              {BILL_EDITOR_TEXTS.pickFromInventory}
            </Button>
            {picked ? (
              <Button
                type="button"
                size="sm"
                variant="ghost"
                onClick={() => {
                  setPicked(null);
                  setManual({ name: "", price: "", qty: manual.qty });
                }}
              >
                {BILL_EDITOR_TEXTS.clearPickedItem}
              </Button>
            ) : null}
          </div>
          {pickerOpen ? (
            <div className="rounded border p-2">
              <BillingNameSearch
                initialQuery={manual.name}
                inventory={inventory}
                onMessage={setMessage}
                onClose={() => setPickerOpen(false)}
                onAdd={pickManualItem}
              />
            </div>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}
