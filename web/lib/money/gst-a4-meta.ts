// Transport and party particulars printed on the A4 tax invoice.
import { gstinStateCode, normalizeStateCode } from "@/lib/vocabulary/gst-states";

export interface GstA4Meta {
  grRrNo?: string;
  transport?: string;
  vehicleNo?: string;
  station?: string;
  customerPan?: string;
  placeOfSupplyStateCode?: string;
}

export type GstA4MetaField = keyof GstA4Meta;

/** Longest text each field may hold. */
export const GST_A4_META_LIMITS: Readonly<Record<GstA4MetaField, number>> = {
  grRrNo: 40,
  transport: 80,
  vehicleNo: 20,
  station: 80,
  customerPan: 10,
  placeOfSupplyStateCode: 2,
};

const GST_A4_META_FIELDS = Object.keys(GST_A4_META_LIMITS) as GstA4MetaField[];

export const EMPTY_GST_A4_META: Readonly<Required<GstA4Meta>> = {
  grRrNo: "",
  transport: "",
  vehicleNo: "",
  station: "",
  customerPan: "",
  placeOfSupplyStateCode: "",
};

const PAN_PATTERN = /^[A-Z]{5}[0-9]{4}[A-Z]$/;

/** Trimmed, non-empty fields only; undefined when nothing is left. */
export function normalizeGstA4Meta(meta: GstA4Meta | null | undefined): GstA4Meta | undefined {
  if (!meta) return undefined;
  const normalized: GstA4Meta = {};
  for (const field of GST_A4_META_FIELDS) {
    const raw = meta[field];
    let value = typeof raw === "string" ? raw.trim() : "";
    if (field === "customerPan") {
      value = value.toUpperCase();
      if (!PAN_PATTERN.test(value)) value = value.slice(0, GST_A4_META_LIMITS.customerPan);
    }
    if (field === "placeOfSupplyStateCode" && value) value = normalizeStateCode(value) ?? "";
    if (value) normalized[field] = value;
  }
  return Object.keys(normalized).length > 0 ? normalized : undefined;
}

/** A stored value: rejected whole when any field is over its limit, else normalised. */
export function parseGstA4Meta(value: unknown): GstA4Meta | undefined {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return undefined;
  const record = value as Record<string, unknown>;
  const meta: GstA4Meta = {};
  for (const field of GST_A4_META_FIELDS) {
    const raw = record[field];
    if (typeof raw !== "string") continue;
    if (raw.length > GST_A4_META_LIMITS[field]) return undefined;
    meta[field] = raw;
  }
  return normalizeGstA4Meta(meta);
}

/** The place of supply is dropped when the customer's GSTIN already names the state. */
export function gstA4MetaForSave(meta: GstA4Meta, customerGstin: string | null | undefined): GstA4Meta | undefined {
  const normalized = normalizeGstA4Meta(meta);
  if (!normalized || gstinStateCode(customerGstin) === null) return normalized;
  const { placeOfSupplyStateCode: _dropped, ...rest } = normalized;
  return normalizeGstA4Meta(rest);
}
