// How the catalogue is named for a shop's trades: menu, services or inventory,
// the kind a new item gets, and what product variants are called.
import { type SectorList, sectorsHaveMenu, sectorsHaveServiceCatalog } from "@/lib/vocabulary/shop-sectors";

export type ItemKind = "PRODUCT" | "SERVICE" | "MENU_ITEM";

const CATALOG_TEXTS = {
  nouns: { menu: "Menu", services: "Services", both: "Catalog", inventory: "Inventory" },
  addItem: { MENU_ITEM: "Add menu item", SERVICE: "Add service", PRODUCT: "Add product" },
  axisLabels: {
    size: "Size",
    color: "Colour",
    colour: "Colour",
    pack: "Pack",
    variant: "Variant",
    model: "Model",
    weight: "Weight",
    volume: "Volume",
  } as Readonly<Record<string, string>>,
  defaultAxis: "variant",
} as const;

/** Services and menu items are sold without touching stock. */
export function isNonStockItemKind(kind: string | null | undefined): boolean {
  return kind === "SERVICE" || kind === "MENU_ITEM";
}

export function defaultItemKind(sectors: SectorList): ItemKind {
  const menu = sectorsHaveMenu(sectors);
  const services = sectorsHaveServiceCatalog(sectors);
  if (menu && !services) return "MENU_ITEM";
  if (services && !menu) return "SERVICE";
  return "PRODUCT";
}

export function catalogNoun(sectors: SectorList): string {
  const menu = sectorsHaveMenu(sectors);
  const services = sectorsHaveServiceCatalog(sectors);
  if (menu && services) return CATALOG_TEXTS.nouns.both;
  if (menu) return CATALOG_TEXTS.nouns.menu;
  if (services) return CATALOG_TEXTS.nouns.services;
  return CATALOG_TEXTS.nouns.inventory;
}

export function addItemLabel(kind: string | null | undefined): string {
  if (kind === "MENU_ITEM" || kind === "SERVICE") return CATALOG_TEXTS.addItem[kind];
  return CATALOG_TEXTS.addItem.PRODUCT;
}

/** "Size", "Colour", ...; an axis of the shop's own gets its first letter capitalised. */
export function variantAxisLabel(axis: string | null | undefined): string {
  const key = (axis ?? "").trim().toLowerCase() || CATALOG_TEXTS.defaultAxis;
  return CATALOG_TEXTS.axisLabels[key] ?? key.charAt(0).toUpperCase() + key.slice(1);
}
