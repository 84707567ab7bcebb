"use client";
// The full view's delivery section: a new bill shipped by courier carries its
// ship-to address and the delivery particulars to the sale.
import { Input } from "@/components/ui/input";
import { COURIER_FIELD_LABELS, type CourierFields } from "@/lib/billing/checkout-checks";

const COURIER_TEXTS = {
  section: "Delivery",
  ship: "Ship by courier",
  ...COURIER_FIELD_LABELS,
} as const;

export const EMPTY_COURIER: Readonly<Required<CourierFields>> = {
  enabled: false,
  address: "",
  pinCode: "",
  deliveryService: "",
  orderSource: "",
  courierService: "",
  expectedDeliveryDate: "",
};

export interface CourierSectionProps {
  courier: Required<CourierFields>;
  onChange: (courier: Required<CourierFields>) => void;
  /** The bill's customer address, offered as the ship-to address when the shipment is turned on. */
  customerAddress: string;
}

export function CourierSection({ courier, onChange, customerAddress }: CourierSectionProps) {
  const field = (key: "address" | "pinCode" | "deliveryService" | "orderSource" | "courierService", label: string, extra: { inputMode?: "numeric" } = {}) => (
    <Input aria-label={label} placeholder={label} value={courier[key] ?? ""} inputMode={extra.inputMode} onChange={(event) => onChange({ ...courier, [key]: event.target.value })} />
  );
  return (
    <section aria-label={COURIER_TEXTS.section} className="flex flex-col gap-2 sm:col-span-2" data-testid="billing-courier">
      <label className="flex items-center gap-1 text-sm">
        <input
          type="checkbox"
          checked={courier.enabled}
          onChange={(event) =>
            onChange({ ...courier, enabled: event.target.checked, address: event.target.checked && courier.address.trim() === "" ? customerAddress : courier.address })
          }
        />
        {COURIER_TEXTS.ship}
      </label>
      {courier.enabled ? (
        <div className="grid gap-2 sm:grid-cols-2">
          {field("address", COURIER_TEXTS.address)}
          {field("pinCode", COURIER_TEXTS.pinCode, { inputMode: "numeric" })}
          {field("deliveryService", COURIER_TEXTS.deliveryService)}
          {field("orderSource", COURIER_TEXTS.orderSource)}
          {field("courierService", COURIER_TEXTS.courierService)}
          <Input
            type="date"
            aria-label={COURIER_TEXTS.expectedDelivery}
            value={courier.expectedDeliveryDate ?? ""}
            onChange={(event) => onChange({ ...courier, expectedDeliveryDate: event.target.value })}
          />
        </div>
      ) : null}
    </section>
  );
}
