"use client";
// The GST A4 extras of a tax bill (transport and party particulars), on a new
// bill as on an edited one; they print on the A4 tax invoice.
import { Input } from "@/components/ui/input";
import { GST_A4_META_LIMITS, type GstA4Meta, type GstA4MetaField } from "@/lib/money/gst-a4-meta";

const GST_A4_EXTRAS_TEXTS = {
  section: "Transport and party details",
  grRrNo: "GR/RR No.",
  transport: "Transport",
  vehicleNo: "Vehicle No.",
  station: "Station",
  customerPan: "Customer PAN",
  placeOfSupplyStateCode: "Place of supply (state code)",
} as const satisfies Record<GstA4MetaField | "section", string>;

const FIELDS: readonly GstA4MetaField[] = ["grRrNo", "transport", "vehicleNo", "station", "customerPan", "placeOfSupplyStateCode"];

export interface GstA4ExtrasSectionProps {
  meta: GstA4Meta;
  onChange: (meta: GstA4Meta) => void;
}

export function GstA4ExtrasSection({ meta, onChange }: GstA4ExtrasSectionProps) {
  return (
    <section aria-label={GST_A4_EXTRAS_TEXTS.section} className="grid gap-2 sm:col-span-2 sm:grid-cols-3" data-testid="billing-gst-a4-extras">
      {FIELDS.map((field) => (
        <Input
          key={field}
          aria-label={GST_A4_EXTRAS_TEXTS[field]}
          placeholder={GST_A4_EXTRAS_TEXTS[field]}
          maxLength={GST_A4_META_LIMITS[field]}
          value={meta[field] ?? ""}
          onChange={(event) => onChange({ ...meta, [field]: event.target.value })}
        />
      ))}
    </section>
  );
}
