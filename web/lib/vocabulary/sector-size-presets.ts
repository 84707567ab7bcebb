// Ready-made variant value lists offered when a product gets variants.
import { type SectorList, sectorsUseSizeColorMatrix } from "@/lib/vocabulary/shop-sectors";

export interface SizePreset {
  label: string;
  values: readonly string[];
}

export const SECTOR_SIZE_PRESETS = {
  sizeColorMatrix: [
    { label: "Apparel S–XXL", values: ["S", "M", "L", "XL", "XXL"] },
    { label: "Apparel XS–3XL", values: ["XS", "S", "M", "L", "XL", "XXL", "3XL"] },
    { label: "Waist 28–40", values: ["28", "30", "32", "34", "36", "38", "40"] },
    { label: "Shoes 6–11", values: ["6", "7", "8", "9", "10", "11"] },
    { label: "Kids 2–12y", values: ["2y", "4y", "6y", "8y", "10y", "12y"] },
  ],
  weightAndVolume: [
    { label: "Weight packs", values: ["250g", "500g", "1kg", "2kg", "5kg"] },
    { label: "Volume", values: ["100ml", "250ml", "500ml", "1L"] },
  ],
  dimensions: [
    { label: "Dimensions", values: ["Small", "Medium", "Large"] },
    { label: "Length ft", values: ["4ft", "6ft", "8ft", "10ft"] },
  ],
  electronics: [
    { label: "Storage", values: ["64GB", "128GB", "256GB", "512GB"] },
    { label: "Screen", values: ['5.5"', '6.1"', '6.7"'] },
  ],
  common: [{ label: "Common options", values: ["Small", "Medium", "Large", "Standard"] }],
} as const satisfies Record<string, readonly SizePreset[]>;

/** The presets of the first rule the sectors meet. */
export function sizePresetsFor(sectors: SectorList): readonly SizePreset[] {
  const names: readonly (string | null | undefined)[] = sectors ?? [];
  if (sectorsUseSizeColorMatrix(sectors)) return SECTOR_SIZE_PRESETS.sizeColorMatrix;
  if (names.includes("GROCERY") || names.includes("PHARMACY")) return SECTOR_SIZE_PRESETS.weightAndVolume;
  if (names.includes("HARDWARE") || names.includes("FURNITURE")) return SECTOR_SIZE_PRESETS.dimensions;
  if (names.includes("ELECTRONICS")) return SECTOR_SIZE_PRESETS.electronics;
  return SECTOR_SIZE_PRESETS.common;
}
