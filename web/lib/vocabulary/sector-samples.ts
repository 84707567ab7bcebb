// Placeholder examples for the product forms, in the words of the shop's trade.
import { isShopSector, type SectorList, type ShopSector } from "@/lib/vocabulary/shop-sectors";

export interface SectorSample {
  productName: string;
  brand: string;
  supplier: string;
  variantValue: string;
  hsnSac: string;
  unit: string;
  sku: string;
  searchHint: string;
}

export const SECTOR_SAMPLES: Readonly<Record<ShopSector, SectorSample>> = {
  CLOTHING: {
    productName: "Cotton round-neck T-shirt",
    brand: "Brand name",
    supplier: "Garment wholesaler",
    variantValue: "M",
    hsnSac: "6109",
    unit: "pcs",
    sku: "TS-BLK-M",
    searchHint: "name, size, colour, barcode…",
  },
  FOOTWEAR: {
    productName: "Running shoes",
    brand: "Brand name",
    supplier: "Footwear distributor",
    variantValue: "8",
    hsnSac: "6404",
    unit: "pair",
    sku: "SH-RUN-08",
    searchHint: "name, size, colour, barcode…",
  },
  GROCERY: {
    productName: "Basmati rice",
    brand: "Brand name",
    supplier: "Wholesale grocer",
    variantValue: "5kg",
    hsnSac: "1006",
    unit: "kg",
    sku: "RICE-5KG",
    searchHint: "name, brand, barcode…",
  },
  ELECTRONICS: {
    productName: "USB-C charger 25W",
    brand: "Brand name",
    supplier: "Electronics distributor",
    variantValue: "128GB",
    hsnSac: "8504",
    unit: "pcs",
    sku: "CHG-25W",
    searchHint: "name, model, serial, barcode…",
  },
  COSMETICS: {
    productName: "Face wash",
    brand: "Brand name",
    supplier: "Cosmetics distributor",
    variantValue: "100ml",
    hsnSac: "3304",
    unit: "pcs",
    sku: "FW-100",
    searchHint: "name, shade, brand, barcode…",
  },
  PHARMACY: {
    productName: "Paracetamol 500mg tablets",
    brand: "Brand name",
    supplier: "Medical distributor",
    variantValue: "Strip of 10",
    hsnSac: "3004",
    unit: "strip",
    sku: "PCM-500",
    searchHint: "medicine, salt, batch, barcode…",
  },
  RESTAURANT: {
    productName: "Paneer butter masala",
    brand: "House special",
    supplier: "Vegetable vendor",
    variantValue: "Full",
    hsnSac: "9963",
    unit: "plate",
    sku: "MENU-001",
    searchHint: "dish name, code…",
  },
  HARDWARE: {
    productName: "PVC pipe 1 inch",
    brand: "Brand name",
    supplier: "Hardware wholesaler",
    variantValue: "10ft",
    hsnSac: "3917",
    unit: "pcs",
    sku: "PVC-1IN",
    searchHint: "name, size, brand, barcode…",
  },
  FURNITURE: {
    productName: "Teak dining chair",
    brand: "Brand name",
    supplier: "Furniture workshop",
    variantValue: "Medium",
    hsnSac: "9403",
    unit: "pcs",
    sku: "CHR-TEAK",
    searchHint: "name, material, barcode…",
  },
  STATIONERY: {
    productName: "Ruled notebook, 200 pages",
    brand: "Brand name",
    supplier: "Stationery wholesaler",
    variantValue: "A4",
    hsnSac: "4820",
    unit: "pcs",
    sku: "NB-200",
    searchHint: "title, author, barcode…",
  },
  JEWELLERY: {
    productName: "Gold ring 22K",
    brand: "Brand name",
    supplier: "Bullion supplier",
    variantValue: "Size 12",
    hsnSac: "7113",
    unit: "g",
    sku: "RING-22K",
    searchHint: "name, purity, barcode…",
  },
  AUTOMOTIVE: {
    productName: "Brake pad set (front)",
    brand: "Brand name",
    supplier: "Auto parts distributor",
    variantValue: "Front",
    hsnSac: "8708",
    unit: "pcs",
    sku: "BRK-PAD-F",
    searchHint: "part name, number, brand, barcode…",
  },
  GENERAL: {
    productName: "Retail product",
    brand: "Brand name",
    supplier: "Supplier name",
    variantValue: "Standard",
    hsnSac: "9983",
    unit: "pcs",
    sku: "SKU-001",
    searchHint: "name, barcode, SKU…",
  },
  SERVICES: {
    productName: "Haircut",
    brand: "Studio name",
    supplier: "Product supplier",
    variantValue: "30 min",
    hsnSac: "9997",
    unit: "service",
    sku: "SRV-001",
    searchHint: "service name, code…",
  },
  OTHER: {
    productName: "Your product",
    brand: "Brand name",
    supplier: "Supplier name",
    variantValue: "Standard",
    hsnSac: "9983",
    unit: "pcs",
    sku: "SKU-001",
    searchHint: "name, barcode, SKU…",
  },
};

/** The examples of the first known sector of the list, else GENERAL's. */
export function sectorSamples(sectors: SectorList): SectorSample {
  const first = (sectors ?? []).find(isShopSector);
  return SECTOR_SAMPLES[first ?? "GENERAL"];
}
