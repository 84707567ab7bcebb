// The trades a shop can belong to, what each trade needs from the inventory
// (capabilities and extra fields), and its starting expense categories.

export const SHOP_SECTORS = [
  "CLOTHING",
  "FOOTWEAR",
  "GROCERY",
  "ELECTRONICS",
  "COSMETICS",
  "PHARMACY",
  "RESTAURANT",
  "HARDWARE",
  "FURNITURE",
  "STATIONERY",
  "JEWELLERY",
  "AUTOMOTIVE",
  "GENERAL",
  "SERVICES",
  "OTHER",
] as const;
export type ShopSector = (typeof SHOP_SECTORS)[number];

export type SectorCapability =
  | "udhaar"
  | "weight_units"
  | "expiry_tracking"
  | "variants"
  | "quotations"
  | "serial_tracking"
  | "warranty"
  | "size_color_matrix"
  | "batch_expiry"
  | "basic_inventory"
  | "hallmark"
  | "service_catalog"
  | "prescription_register"
  | "menu"
  | "kot"
  | "recipe_consumption";

export type SectorInventoryField =
  | "weight"
  | "expiryDate"
  | "brand"
  | "size"
  | "serial"
  | "warrantyMonths"
  | "color"
  | "material"
  | "gender"
  | "shade"
  | "volume"
  | "batch"
  | "dimensions"
  | "author"
  | "publisher"
  | "metal"
  | "purity"
  | "grossWeight"
  | "netWeight"
  | "duration"
  | "recipeYield"
  | "partNumber";

export interface ShopSectorConfig {
  label: string;
  description: string;
  capabilities: readonly SectorCapability[];
  inventoryFields: readonly SectorInventoryField[];
  variantsByDefault: boolean;
  expenseCategories: readonly string[];
}

export const SHOP_SECTOR_CONFIG: Readonly<Record<ShopSector, ShopSectorConfig>> = {
  GROCERY: {
    label: "Grocery / Kirana",
    description: "Daily essentials, FMCG, provisions",
    capabilities: ["udhaar", "weight_units", "expiry_tracking"],
    inventoryFields: ["weight", "expiryDate"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Delivery", "Staff wages", "Packaging", "Miscellaneous"],
  },
  HARDWARE: {
    label: "Hardware / Building material",
    description: "Tools, cement, plumbing, electrical goods",
    capabilities: ["variants", "quotations"],
    inventoryFields: ["brand", "size"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Transport", "Rent", "Utilities", "Staff wages", "Maintenance", "Miscellaneous"],
  },
  ELECTRONICS: {
    label: "Electronics",
    description: "Mobiles, appliances, accessories",
    capabilities: ["serial_tracking", "warranty"],
    inventoryFields: ["serial", "warrantyMonths"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Staff wages", "Marketing", "Delivery", "Miscellaneous"],
  },
  CLOTHING: {
    label: "Clothing & Fashion",
    description: "Apparel, textiles, ethnic wear",
    capabilities: ["size_color_matrix", "udhaar"],
    inventoryFields: ["brand", "size", "color", "material", "gender"],
    variantsByDefault: true,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Staff wages", "Marketing", "Packaging", "Miscellaneous"],
  },
  FOOTWEAR: {
    label: "Footwear",
    description: "Shoes, sandals, sports footwear",
    capabilities: ["size_color_matrix", "udhaar"],
    inventoryFields: ["brand", "size", "color", "material", "gender"],
    variantsByDefault: true,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Staff wages", "Marketing", "Packaging", "Miscellaneous"],
  },
  COSMETICS: {
    label: "Cosmetics & Beauty",
    description: "Skincare, makeup, personal care",
    capabilities: ["batch_expiry", "udhaar"],
    inventoryFields: ["brand", "shade", "volume", "batch", "expiryDate"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Staff wages", "Marketing", "Packaging", "Miscellaneous"],
  },
  FURNITURE: {
    label: "Furniture & Home",
    description: "Furniture, furnishing, home decor",
    capabilities: ["variants", "quotations"],
    inventoryFields: ["brand", "material", "dimensions", "color"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Transport", "Rent", "Utilities", "Staff wages", "Maintenance", "Miscellaneous"],
  },
  STATIONERY: {
    label: "Stationery & Books",
    description: "Books, school and office supplies",
    capabilities: ["basic_inventory", "udhaar"],
    inventoryFields: ["brand", "author", "publisher"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Staff wages", "Packaging", "Miscellaneous"],
  },
  JEWELLERY: {
    label: "Jewellery",
    description: "Gold, silver, imitation jewellery",
    capabilities: ["weight_units", "hallmark"],
    inventoryFields: ["metal", "purity", "grossWeight", "netWeight", "size"],
    variantsByDefault: false,
    expenseCategories: [
      "Purchase",
      "Inventory",
      "Making charges",
      "Rent",
      "Utilities",
      "Staff wages",
      "Insurance",
      "Miscellaneous",
    ],
  },
  SERVICES: {
    label: "Services",
    description: "Repairs, salon, consulting and other services",
    capabilities: ["service_catalog"],
    inventoryFields: ["duration"],
    variantsByDefault: false,
    expenseCategories: ["Consumables", "Rent", "Utilities", "Staff wages", "Marketing", "Travel", "Miscellaneous"],
  },
  OTHER: {
    label: "Other / Custom",
    description: "Tell us what your business actually is",
    capabilities: ["basic_inventory"],
    inventoryFields: [],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Staff wages", "Marketing", "Miscellaneous"],
  },
  PHARMACY: {
    label: "Pharmacy",
    description: "Medicines and medical supplies",
    capabilities: ["batch_expiry", "prescription_register"],
    inventoryFields: ["batch", "expiryDate"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Rent", "Utilities", "Staff wages", "Compliance", "Delivery", "Miscellaneous"],
  },
  RESTAURANT: {
    label: "Restaurant / Cafe",
    description: "Food service and hospitality",
    capabilities: ["menu", "kot", "recipe_consumption"],
    inventoryFields: ["recipeYield"],
    variantsByDefault: false,
    expenseCategories: [
      "Purchase",
      "Kitchen supplies",
      "Rent",
      "Utilities",
      "Staff wages",
      "Packaging",
      "Marketing",
      "Miscellaneous",
    ],
  },
  AUTOMOTIVE: {
    label: "Automotive & spare parts",
    description: "Tyres, lubricants, OEM/aftermarket parts, accessories",
    capabilities: ["serial_tracking", "variants", "quotations"],
    inventoryFields: ["brand", "partNumber", "size"],
    variantsByDefault: false,
    expenseCategories: ["Purchase", "Inventory", "Transport", "Rent", "Utilities", "Staff wages", "Marketing", "Miscellaneous"],
  },
  GENERAL: {
    label: "General Retail",
    description: "Mixed retail — a bit of everything",
    capabilities: ["basic_inventory"],
    inventoryFields: [],
    variantsByDefault: false,
    expenseCategories: [
      "Purchase",
      "Inventory",
      "Rent",
      "Utilities",
      "Packaging",
      "Delivery",
      "Staff wages",
      "Marketing",
      "Maintenance",
      "Miscellaneous",
    ],
  },
};

/** The industries a wholesale organisation may pick (no restaurant, no services). */
export const offeredShopSectors: readonly ShopSector[] = [
  "AUTOMOTIVE",
  "CLOTHING",
  "FOOTWEAR",
  "GROCERY",
  "ELECTRONICS",
  "PHARMACY",
  "HARDWARE",
  "FURNITURE",
  "COSMETICS",
  "STATIONERY",
  "JEWELLERY",
  "GENERAL",
  "OTHER",
];

export type SectorList = readonly (string | null | undefined)[] | null | undefined;

export function isShopSector(value: unknown): value is ShopSector {
  return typeof value === "string" && (SHOP_SECTORS as readonly string[]).includes(value);
}

/** How a wholesale business's general sector reads: "General Retail" is a shop's word. */
const WHOLESALE_GENERAL = { label: "General trade", description: "Mixed goods — a bit of everything" } as const;

/** A sector's name and description as the business reads them. */
export function sectorWords(sector: string | null | undefined, businessType: string | null | undefined): { label: string; description: string } {
  const config = shopSectorConfig(sector);
  if (businessType === "WHOLESALE" && config === SHOP_SECTOR_CONFIG.GENERAL) return WHOLESALE_GENERAL;
  return { label: config.label, description: config.description };
}

/** A sector's settings; an unknown sector reads as GENERAL. */
export function shopSectorConfig(sector: string | null | undefined): ShopSectorConfig {
  return SHOP_SECTOR_CONFIG[isShopSector(sector) ? sector : "GENERAL"];
}

function configsOf(sectors: SectorList): ShopSectorConfig[] {
  return (sectors ?? []).map((sector) => shopSectorConfig(sector));
}

/** The inventory fields of all the sectors, each once, in first-seen order. */
export function sectorInventoryFields(sectors: SectorList): SectorInventoryField[] {
  return [...new Set(configsOf(sectors).flatMap((config) => config.inventoryFields))];
}

/** The capabilities of all the sectors, each once, in first-seen order. */
export function sectorCapabilities(sectors: SectorList): SectorCapability[] {
  return [...new Set(configsOf(sectors).flatMap((config) => config.capabilities))];
}

function anySectorHas(sectors: SectorList, capability: SectorCapability): boolean {
  return configsOf(sectors).some((config) => config.capabilities.includes(capability));
}

export function sectorsUseVariantsByDefault(sectors: SectorList): boolean {
  return configsOf(sectors).some((config) => config.variantsByDefault);
}

export function sectorsUseSizeColorMatrix(sectors: SectorList): boolean {
  return anySectorHas(sectors, "size_color_matrix");
}

export function sectorsHaveMenu(sectors: SectorList): boolean {
  return anySectorHas(sectors, "menu");
}

export function sectorsHaveServiceCatalog(sectors: SectorList): boolean {
  return anySectorHas(sectors, "service_catalog");
}

export function sectorsConsumeRecipes(sectors: SectorList): boolean {
  return anySectorHas(sectors, "recipe_consumption");
}

export type VariantAxis = "size" | "pack" | "model" | "variant";

/** What a product's variants differ by, from the most specific capability present. */
export function variantAxisFor(sectors: SectorList): VariantAxis {
  if (anySectorHas(sectors, "size_color_matrix")) return "size";
  if (anySectorHas(sectors, "weight_units")) return "pack";
  if (anySectorHas(sectors, "serial_tracking")) return "model";
  return "variant";
}

/**
 * The organisation's sectors as this edition uses them: AUTOMOTIVE is the
 * default industry, and a lone CLOTHING (the old default) means it too.
 */
export function normalizeOrgSectors(sectors: SectorList): string[] {
  const kept = (sectors ?? []).filter((sector): sector is string => typeof sector === "string" && sector.trim() !== "");
  if (kept.length === 0 || (kept.length === 1 && kept[0] === "CLOTHING")) return ["AUTOMOTIVE"];
  if (kept.includes("AUTOMOTIVE") && kept.includes("CLOTHING")) return kept.filter((sector) => sector !== "CLOTHING");
  return kept;
}
