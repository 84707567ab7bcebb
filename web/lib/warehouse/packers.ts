// The "Packers" page without the page: who may edit pack codes, the search,
// how a row reads, the pack-code field and the checks before saving. Pack
// codes print as PKG.BY on bundle labels.
import { apiFetch } from "@/lib/api/api-client";
import { roleHasPermission } from "@/lib/access/org-permissions";
import { PACK_CODE_MAX, packCodeToSave, WAREHOUSE_FLOOR_PATHS } from "@/lib/contract/warehouse-floor-contract";

import type { WarehousePacker } from "./bundle-calls";

export { packCodeToSave } from "@/lib/contract/warehouse-floor-contract";

export const PACKERS_TEXTS = {
  back: "Bundles & labels",
  title: "Packers",
  intro: "Pack codes print as PKG.BY when Packed by is on in warehouse settings and the field is enabled in your label design.",
  inList: "In list",
  signIn: "Sign in to manage packers.",
  search: "Search name or pack code…",
  addStaff: "Add staff / set Packer role",
  columns: { name: "Name", role: "Role", packCode: "Pack code" },
  packerRole: "Packer",
  /** Staff designations in words; a key outside the table is spelt out. */
  roles: {
    OWNER: "Owner",
    MANAGER: "Manager",
    SALES_STAFF: "Sales staff",
    CASHIER: "Cashier",
    PACKER: "Packer",
    ACCOUNTANT: "Accountant",
    INVENTORY_MANAGER: "Inventory manager",
    DELIVERY_STAFF: "Delivery staff",
    WAITER: "Waiter",
    CUSTOM: "Custom role",
    CUSTOM_1: "Custom role 1",
    CUSTOM_2: "Custom role 2",
  } as Readonly<Record<string, string>>,
  none: "—",
  edit: (name: string) => `Edit pack code for ${name}`,
  empty: "No packers yet. In Staff, set someone's role to Packer or add a pack code.",
  dialogTitle: (name: string) => `Pack code — ${name}`,
  field: "Pack code (PKG.BY on label)",
  placeholder: "e.g. PK1",
  fieldHint: "Leave empty to clear. Up to 10 letters or numbers.",
  save: "Save",
  cancel: "Cancel",
  saved: "Pack code saved",
  couldNotSave: "Could not save",
} as const;

export function canEditPackCodes(role: string | null | undefined): boolean {
  return role === "OWNER" || role === "PARTNER" || roleHasPermission(role, "wholesale.packaging.manage");
}

/** Packers whose name or pack code contains the lower-cased text. */
export function filterPackers(packers: readonly WarehousePacker[], text: string): WarehousePacker[] {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return [...packers];
  return packers.filter((packer) => packer.name.toLowerCase().includes(wanted) || (packer.packerCode ?? "").toLowerCase().includes(wanted));
}

export function packerRoleText(roleKey: string | null | undefined): string {
  const key = roleKey?.trim() ?? "";
  if (key === "PACKER") return PACKERS_TEXTS.packerRole;
  if (key === "") return PACKERS_TEXTS.none;
  const known = PACKERS_TEXTS.roles[key];
  if (known) return known;
  if (!/^[A-Z0-9_]+$/.test(key)) return key;
  const spaced = key.toLowerCase().replace(/_+/g, " ").trim();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function packCodeText(code: string | null | undefined): string {
  return code?.trim() ? code.trim().toUpperCase() : PACKERS_TEXTS.none;
}

/** The field as typed: upper-cased, at most 10 characters. */
export function packCodeInput(typed: string): string {
  return typed.toUpperCase().slice(0, PACK_CODE_MAX);
}

export async function savePackCode(id: string, typed: string): Promise<{ ok: true } | { ok: false; message: string }> {
  const checked = packCodeToSave(typed);
  if ("refused" in checked) return { ok: false, message: checked.refused };
  try {
    await apiFetch<unknown>(WAREHOUSE_FLOOR_PATHS.packer(id), { method: "PATCH", body: JSON.stringify({ packerCode: checked.code }) });
    return { ok: true };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : "" };
  }
}
