// The supplier directory's rules: the two searches, the form's checks and
// body, the contact line, and the per-product supply of a supplier's bundles.
import { normalizeGstin, validateEmail, validateGstin, validatePersonName, validatePhone } from "@/lib/vocabulary/validation";

import { supplyTally, type SupplyRow } from "./bundle-totals";
import { labelHistoryQueryMatcher } from "./label-history";

const SUPPLIER_DIRECTORY_TEXTS = {
  nameLabel: "Supplier name",
} as const;

export interface DirectorySupplier {
  id: string;
  name: string;
  phone: string | null;
  email: string | null;
  gstNumber: string | null;
  address: string | null;
  notes: string | null;
}

/** The directory search: the lower-cased joined fields must contain the text. */
export function supplierMatchesText(supplier: DirectorySupplier, text: string): boolean {
  const wanted = text.trim().toLowerCase();
  if (!wanted) return true;
  return [supplier.name, supplier.phone, supplier.email, supplier.gstNumber, supplier.address, supplier.notes]
    .filter((part): part is string => typeof part === "string" && part !== "")
    .join(" ")
    .toLowerCase()
    .includes(wanted);
}

/** The product search: suppliers with a bundle of a matching product. */
export function suppliersWithProduct(
  suppliers: readonly DirectorySupplier[],
  links: ReadonlyArray<{ supplierId: string; itemName: string; sku: string | null }>,
  query: string,
): Set<string> | null {
  if (!query.trim()) return null;
  const matches = labelHistoryQueryMatcher(query);
  const ids = new Set<string>();
  for (const link of links) if (matches({ itemName: link.itemName, sku: link.sku, bundleCode: "" })) ids.add(link.supplierId);
  return new Set(suppliers.filter((supplier) => ids.has(supplier.id)).map((supplier) => supplier.id));
}

export interface SupplierForm {
  name: string;
  phone: string;
  email: string;
  gstNumber: string;
  address: string;
  notes: string;
}

/** The first failing check of the form, else the body with every field trimmed or null. */
export function supplierFormBody(form: SupplierForm): { ok: true; body: Omit<DirectorySupplier, "id"> } | { ok: false; message: string } {
  const failure =
    validatePersonName(form.name, SUPPLIER_DIRECTORY_TEXTS.nameLabel) ??
    validatePhone(form.phone) ??
    (form.email.trim() ? validateEmail(form.email) : null) ??
    (form.gstNumber.trim() ? validateGstin(form.gstNumber) : null);
  if (failure) return { ok: false, message: failure };
  const orNull = (text: string) => text.trim() || null;
  return {
    ok: true,
    body: {
      name: form.name.trim(),
      phone: orNull(form.phone),
      email: orNull(form.email),
      gstNumber: form.gstNumber.trim() ? normalizeGstin(form.gstNumber) : null,
      address: orNull(form.address),
      notes: orNull(form.notes),
    },
  };
}

/** "GSTIN <g> · <phone> · <email> · <address>", missing parts left out. */
export function supplierContactLine(primary: Partial<DirectorySupplier> | null | undefined, fallback: Partial<DirectorySupplier> | null | undefined): string {
  const pick = (key: "gstNumber" | "phone" | "email" | "address") => (primary?.[key] ?? "").trim() || (fallback?.[key] ?? "").trim();
  const gstin = pick("gstNumber");
  return [gstin ? `GSTIN ${gstin}` : "", pick("phone"), pick("email"), pick("address")].filter(Boolean).join(" · ");
}

/** Printed, received and pending per product, most printed first, then by name. */
export function supplyByProduct(rows: ReadonlyArray<{ inventoryItemId: string; itemName: string; sku: string | null; qtyPcs: number; status: string }>): SupplyRow[] {
  return sortSupply(supplyTally(rows));
}

export function sortSupply<Row extends { printedQty: number; itemName: string }>(rows: Row[]): Row[] {
  return rows.sort((a, b) => b.printedQty - a.printedQty || a.itemName.localeCompare(b.itemName));
}
