// "Login access by role": what each designation may open after its person
// accepts a staff login invite. The rows depend on the kind of organisation;
// a few switches pull others along (party orders need billing), and the
// suggested presets are laid over a designation's access and normalised the
// way the access is saved.
import {
  normalizeStaffAccessForSave,
  parseStaffAccess,
  type StaffAccess,
  type StaffAccessFlag,
  type StaffRoleKey,
  type WarehouseRole,
} from "@/lib/access/staff-access";
import { isWarehouseOnlyStaff } from "@/lib/access/warehouse-access";
import { isCounterBusiness, isWholesaleLike, warehouseOnlyAccess, type CustomRoleLabels, type StaffOrgKind } from "./staff-profile";

export const LOGIN_ACCESS_TEXTS = {
  title: "Login access by role",
  intro: "Choose what each designation can do after they accept a staff login invite. Payroll and commission stay per person on the staff profile.",
  setup: (setup: string) => `Options below match your ${setup} setup.`,
  loading: "Loading…",
  loadFailed: "Could not load login access roles",
  customLabel: "Label",
  noRows: "No login permissions apply to this organization type.",
  applySuggested: "Apply suggested access",
  warehouseOnly: "Warehouse only",
  warehouseOnlyHint: "Sirf warehouse app — party orders, shop, reports band. Floor role neeche choose karein.",
  warehouseRole: "Warehouse role",
  warehouseApp: "Warehouse app",
  warehouseAppHint: "Floor staff: pack, print labels, receive, trace — separate from shop inventory above.",
  warehouseWhat: "What can they do in warehouse?",
  save: "Save role access",
  saving: "Saving…",
  saveFailed: "Save failed",
  saved: "Role access saved",
  cancel: "Cancel",
} as const;

export interface AccessRow {
  flag: StaffAccessFlag;
  label: string;
  hint?: string;
}

export interface AccessGroup {
  key: string;
  title: string;
  hint?: string;
  rows: AccessRow[];
}

const TRACE_ROW: AccessRow = { flag: "canViewTraceabilityReports", label: "Traceability reports", hint: "Bundle serial trace, barcode lookup, and trace exports" };

const WHOLESALE_GROUPS: readonly AccessGroup[] = [
  {
    key: "counter",
    title: "Counter & orders",
    hint: "Place-order always includes billing. Billing alone does not include party orders.",
    rows: [
      { flag: "canBill", label: "Bill / cashier", hint: "Counter invoices only — does not include party orders" },
      {
        flag: "canPlacePartyOrders",
        label: "Place & edit party orders",
        hint: "Create and edit party slips and send to godown — includes counter billing; create bill after load is supervisor-only",
      },
      { flag: "canProcessReturns", label: "Returns & exchanges", hint: "Process refunds and exchanges" },
    ],
  },
  {
    key: "inventory",
    title: "Inventory",
    hint: "Shop catalog — separate from warehouse floor app below.",
    rows: [
      { flag: "canViewInventoryReadOnly", label: "View inventory (read-only)", hint: "Look up catalog and stock — no edits" },
      { flag: "canManageInventory", label: "Manage inventory", hint: "Add products, adjust stock, catalog tools" },
    ],
  },
  {
    key: "customers",
    title: "Customers",
    hint: "Who they can look up — separate from party orders and billing.",
    rows: [{ flag: "canViewCustomers", label: "Customers — view & details", hint: "Customer directory, contacts, and customer-linked report detail" }],
  },
  {
    key: "parties",
    title: "Parties (dealers)",
    hint: "Wholesale party directory and ledger.",
    rows: [
      { flag: "canViewParties", label: "Parties list", hint: "Browse dealers and buyers in the directory" },
      { flag: "canViewPartyLedger", label: "Party ledger & history", hint: "Open a party — orders, dispatch, and account ledger" },
      { flag: "canManageParties", label: "Add / edit parties", hint: "Create or change party master records" },
    ],
  },
  { key: "trace", title: "Traceability reports", hint: "Serial / bundle trace and barcode lookup exports.", rows: [TRACE_ROW] },
  {
    key: "reports",
    title: "Sales & operations reports",
    rows: [
      { flag: "canViewWholesaleSalesReports", label: "Sales & order reports", hint: "Party order summary, floor productivity, receiving labels" },
      { flag: "canViewProfitabilityReports", label: "Profitability reports", hint: "Margin and performance exports" },
    ],
  },
  {
    key: "books",
    title: "Books",
    hint: "Accounts module access for this login (read-only).",
    rows: [{ flag: "canViewBooksReports", label: "Books (accounts read)", hint: "Open the Books module — ledgers, vouchers, and GST views (read-only)" }],
  },
];

/** The groups and their rows for the organisation; groups without rows are left out. */
export function accessGroupsFor(kind: StaffOrgKind): AccessGroup[] {
  if (isWholesaleLike(kind)) return WHOLESALE_GROUPS.map((group) => ({ ...group, rows: [...group.rows] }));
  const counter = isCounterBusiness(kind);
  const shopLike = kind.businessType === "SHOPKEEPER" || kind.businessType === "SERVICE";
  const on = (key: string) => kind.modules[key] === true;
  const groups: AccessGroup[] = [
    {
      key: "billing",
      title: "Billing & checkout",
      hint: "Shop counter and sales visibility.",
      rows: counter
        ? [
            { flag: "canBill", label: "Bill / cashier", hint: "Create invoices and use cashier mode" },
            { flag: "canProcessReturns", label: "Returns & exchanges", hint: "Process refunds and exchanges" },
            { flag: "canViewOwnSales", label: "Own sales", hint: "See invoices this person created" },
            { flag: "canViewAllSales", label: "All sales", hint: "See every invoice in the org" },
          ]
        : [],
    },
    {
      key: "inventory",
      title: "Inventory",
      rows: counter
        ? [
            { flag: "canViewInventoryReadOnly", label: "View stock (read-only)", hint: "Look up items while billing — no edits" },
            { flag: "canManageInventory", label: "Manage inventory", hint: "Add products, receive stock, adjust quantities" },
          ]
        : [],
    },
    {
      key: "attendance",
      title: "Attendance",
      rows: [
        { flag: "canMarkAttendance", label: "Mark own attendance" },
        { flag: "canMarkOthersAttendance", label: "Mark others' attendance" },
        { flag: "canViewOwnAttendance", label: "View own attendance" },
        { flag: "canViewAllAttendance", label: "View all attendance" },
      ],
    },
    {
      key: "loyalty",
      title: "Loyalty & wallet",
      rows: [
        ...(shopLike && on("shop_loyalty") ? [{ flag: "canRedeemLoyalty" as const, label: "Redeem loyalty" }] : []),
        ...(shopLike && on("shop_wallet") ? [{ flag: "canUseWallet" as const, label: "Wallet payments" }] : []),
        ...(shopLike && on("shop_gift_cards") ? [{ flag: "canRedeemGiftCard" as const, label: "Gift cards" }] : []),
      ],
    },
    {
      key: "deliveries",
      title: "Deliveries",
      rows:
        counter && on("deliveries")
          ? [
              { flag: "canViewOwnDeliveries", label: "Own deliveries" },
              { flag: "canUpdateDeliveryStatus", label: "Update delivery status" },
            ]
          : [],
    },
    {
      key: "customers",
      title: "Customers",
      rows: counter ? [{ flag: "canViewCustomers", label: "Customers — view & details", hint: "Customer directory, contacts, and related detail screens" }] : [],
    },
    { key: "trace", title: "Traceability reports", rows: on("wholesale_reports") ? [TRACE_ROW] : [] },
    {
      key: "books",
      title: "Books",
      hint: "Accounts module (read-only).",
      rows: on("accounts") ? [{ flag: "canViewBooksReports", label: "Books (accounts read)", hint: "Open the Books module — ledgers, vouchers, and GST views (read-only)" }] : [],
    },
  ];
  return groups.filter((group) => group.rows.length > 0);
}

export function accessFlagsFor(kind: StaffOrgKind): StaffAccessFlag[] {
  return accessGroupsFor(kind).flatMap((group) => group.rows.map((row) => row.flag));
}

/** Whether a row's switch is locked on: billing while party orders are on. */
export function isRowLocked(access: StaffAccess, flag: StaffAccessFlag, kind: StaffOrgKind): boolean {
  return isWholesaleLike(kind) && flag === "canBill" && access.canPlacePartyOrders;
}

/** Flips one switch and the ones it pulls along. */
export function toggleAccessFlag(access: StaffAccess, flag: StaffAccessFlag, value: boolean, kind: StaffOrgKind): StaffAccess {
  if (isRowLocked(access, flag, kind) && !value) return access;
  const next: StaffAccess = { ...access, [flag]: value };
  if (!isWholesaleLike(kind) || !value) return next;
  if (flag === "canPlacePartyOrders") next.canBill = true;
  if (flag === "canViewPartyLedger") next.canViewParties = true;
  if (flag === "canManageParties") {
    next.canViewPartyLedger = true;
    next.canViewParties = true;
  }
  return next;
}

interface SuggestedPreset {
  flags: readonly StaffAccessFlag[];
  warehouseRole?: WarehouseRole;
}

export const SUGGESTED_ACCESS: Readonly<Partial<Record<StaffRoleKey, SuggestedPreset>>> = {
  SALES_STAFF: { flags: ["canPlacePartyOrders", "canViewCustomers", "canViewInventoryReadOnly"] },
  CASHIER: { flags: ["canPlacePartyOrders", "canViewCustomers", "canViewInventoryReadOnly"] },
  INVENTORY_MANAGER: { flags: ["canManageInventory", "canViewInventoryReadOnly"] },
  ACCOUNTANT: { flags: ["canViewBooksReports", "canViewPartyLedger", "canViewParties", "canViewWholesaleSalesReports"] },
  PACKER: { flags: ["canUseWarehouse"], warehouseRole: "PACKER" },
  MANAGER: {
    flags: [
      "canPlacePartyOrders",
      "canViewParties",
      "canViewPartyLedger",
      "canManageParties",
      "canViewWholesaleSalesReports",
      "canViewTraceabilityReports",
      "canManageInventory",
    ],
  },
};

/**
 * A designation's access as it is kept: only the rows the organisation shows
 * keep their values (the rest fall back to the saved default), the warehouse
 * role agrees with warehouse use, then the save normalisation.
 */
export function normalizeRoleAccess(access: StaffAccess, kind: StaffOrgKind): StaffAccess {
  const kept: Partial<StaffAccess> = {};
  for (const flag of accessFlagsFor(kind)) kept[flag] = access[flag];
  let warehouseRole: WarehouseRole;
  if (!access.canUseWarehouse) warehouseRole = "NONE";
  else if (access.warehouseRole !== "NONE") warehouseRole = access.warehouseRole;
  else warehouseRole = "PACKER";
  kept.warehouseRole = warehouseRole;
  kept.canUseWarehouse = warehouseRole !== "NONE";
  return normalizeStaffAccessForSave(kept);
}

/** "Apply suggested access": the designation's preset laid over its access, normalised. */
export function applySuggestedAccess(access: StaffAccess, role: StaffRoleKey, kind: StaffOrgKind): StaffAccess {
  const preset = SUGGESTED_ACCESS[role];
  const next: StaffAccess = { ...access };
  for (const flag of preset?.flags ?? []) next[flag] = true;
  if (preset?.warehouseRole) next.warehouseRole = preset.warehouseRole;
  return normalizeRoleAccess(next, kind);
}

export function isWarehouseOnlyRole(access: StaffAccess): boolean {
  return isWarehouseOnlyStaff("VIEWER", access);
}

/** The "Warehouse only" switch: on gives the warehouse preset, off takes the warehouse away. */
export function setWarehouseOnly(access: StaffAccess, on: boolean, role: WarehouseRole = access.warehouseRole): StaffAccess {
  if (on) return warehouseOnlyAccess(role);
  return { ...access, canUseWarehouse: false, warehouseRole: "NONE" };
}

/** The "Warehouse app" switch and its role. */
export function setWarehouseApp(access: StaffAccess, on: boolean, role: WarehouseRole = "PACKER"): StaffAccess {
  if (!on) return { ...access, canUseWarehouse: false, warehouseRole: "NONE" };
  return { ...access, canUseWarehouse: true, warehouseRole: role === "NONE" ? "PACKER" : role };
}

export interface StaffLoginAccessRoles {
  roles: Partial<Record<StaffRoleKey, StaffAccess>>;
  customRoleLabels: CustomRoleLabels;
}

/** The server's answer: each stored access read as untrusted JSON. */
export function readLoginAccessRoles(value: unknown): StaffLoginAccessRoles {
  const record = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const storedRoles = typeof record.roles === "object" && record.roles !== null ? (record.roles as Record<string, unknown>) : {};
  const roles: Partial<Record<StaffRoleKey, StaffAccess>> = {};
  for (const [key, access] of Object.entries(storedRoles)) roles[key as StaffRoleKey] = parseStaffAccess(access);
  const labels = typeof record.customRoleLabels === "object" && record.customRoleLabels !== null ? (record.customRoleLabels as Record<string, unknown>) : {};
  const customRoleLabels: CustomRoleLabels = {};
  for (const key of ["CUSTOM_1", "CUSTOM_2"] as const) {
    if (typeof labels[key] === "string") customRoleLabels[key] = labels[key] as string;
  }
  return { roles, customRoleLabels };
}

/** The labels as sent: trimmed, at most 40 characters, blanks left out. */
export function customLabelsForSave(labels: CustomRoleLabels): CustomRoleLabels {
  const saved: CustomRoleLabels = {};
  for (const key of ["CUSTOM_1", "CUSTOM_2"] as const) {
    const text = (labels[key] ?? "").trim().slice(0, 40);
    if (text !== "") saved[key] = text;
  }
  return saved;
}
