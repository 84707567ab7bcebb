// The access record of a member who is linked to a staff profile: what the
// owner switched on for that person, their warehouse role, and the presets a
// staff role starts from. Records arrive as untrusted JSON from the server and
// from the cached session, so reading one never trusts a value that is not
// exactly what it should be.

export const WAREHOUSE_ROLES = [
  "NONE",
  "PRINT_ONLY",
  "PACKER",
  "RECEIVER",
  "HISTORY_VIEWER",
  "WAREHOUSE_OPERATOR",
  "WAREHOUSE_SUPERVISOR",
] as const;
export type WarehouseRole = (typeof WAREHOUSE_ROLES)[number];

export type WarehouseCapability = "print" | "pack" | "receive" | "history" | "trace" | "manufacture" | "manage";

export const WAREHOUSE_ROLE_CAPABILITIES: Readonly<Record<WarehouseRole, readonly WarehouseCapability[]>> = {
  NONE: [],
  PRINT_ONLY: ["print"],
  PACKER: ["print", "pack"],
  RECEIVER: ["receive", "history"],
  HISTORY_VIEWER: ["history", "trace"],
  WAREHOUSE_OPERATOR: ["print", "pack", "receive", "history", "trace", "manufacture"],
  WAREHOUSE_SUPERVISOR: ["print", "pack", "receive", "history", "trace", "manufacture", "manage"],
};

export function isWarehouseRole(value: unknown): value is WarehouseRole {
  return typeof value === "string" && (WAREHOUSE_ROLES as readonly string[]).includes(value);
}

/** False for a missing or unknown role. */
export function warehouseRoleCan(role: string | null | undefined, capability: WarehouseCapability): boolean {
  return isWarehouseRole(role) && WAREHOUSE_ROLE_CAPABILITIES[role].includes(capability);
}

/** The flags of a staff access record, in their order. */
export const STAFF_ACCESS_FLAGS = [
  "canBill",
  "canPlacePartyOrders",
  "canProcessReturns",
  "canViewOwnAttendance",
  "canMarkAttendance",
  "canUsePhotoGeoAttendance",
  "canViewOwnSales",
  "canManageInventory",
  "canViewAllAttendance",
  "canViewAllSales",
  "canViewOwnDeliveries",
  "canUpdateDeliveryStatus",
  "canMarkOthersAttendance",
  "canEditAttendance",
  "canEditOthersAttendance",
  "canViewInventoryReadOnly",
  "canRedeemLoyalty",
  "canUseWallet",
  "canRedeemGiftCard",
  "canViewProfitabilityReports",
  "canViewCustomers",
  "canViewCustomerReports",
  "canViewWholesaleSalesReports",
  "canViewTraceabilityReports",
  "canViewBooksReports",
  "canViewParties",
  "canViewPartyLedger",
  "canManageParties",
  "canUseWarehouse",
] as const;
export type StaffAccessFlag = (typeof STAFF_ACCESS_FLAGS)[number];

export type StaffAccess = Record<StaffAccessFlag, boolean> & { warehouseRole: WarehouseRole };

/** The three flags that let a person mark and see their own attendance. */
const SELF_ATTENDANCE_FLAGS: readonly StaffAccessFlag[] = [
  "canViewOwnAttendance",
  "canMarkAttendance",
  "canUsePhotoGeoAttendance",
];

function accessWith(flags: readonly StaffAccessFlag[], warehouseRole: WarehouseRole = "NONE"): StaffAccess {
  const access = Object.fromEntries(STAFF_ACCESS_FLAGS.map((flag) => [flag, flags.includes(flag)])) as Record<
    StaffAccessFlag,
    boolean
  >;
  return { ...access, warehouseRole };
}

/** Only the person's own attendance. */
export function selfAttendanceAccess(): StaffAccess {
  return accessWith(SELF_ATTENDANCE_FLAGS);
}

/** What a linked staff member may do when nothing else is known. */
export function defaultStaffAccess(): StaffAccess {
  return selfAttendanceAccess();
}

/** Rights that include others, applied in place; returns the same record. */
export function applyStaffImplications(access: StaffAccess): StaffAccess {
  if (access.canPlacePartyOrders) access.canBill = true;
  if (access.canManageInventory || access.canBill || access.canProcessReturns) access.canViewInventoryReadOnly = true;
  if (access.canMarkOthersAttendance) access.canMarkAttendance = true;
  if (access.canEditOthersAttendance) access.canEditAttendance = true;
  if (access.canManageParties || access.canViewPartyLedger) access.canViewParties = true;
  if (access.canManageParties) access.canViewPartyLedger = true;
  if (access.canViewCustomers) access.canViewCustomerReports = true;
  return access;
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function warehouseRoleOf(record: Record<string, unknown>, useWarehouse: boolean): WarehouseRole {
  if (isWarehouseRole(record.warehouseRole)) return record.warehouseRole;
  return useWarehouse ? "WAREHOUSE_OPERATOR" : "NONE";
}

/**
 * Reads an access record from untrusted JSON: a flag is on only when it is
 * exactly true, and a record that switches nothing on still lets the person
 * see and mark their own attendance.
 */
export function parseStaffAccess(value: unknown): StaffAccess {
  if (!isPlainRecord(value)) return defaultStaffAccess();
  const warehouseRole = warehouseRoleOf(value, value.canUseWarehouse === true);
  const access = accessWith(
    STAFF_ACCESS_FLAGS.filter((flag) => value[flag] === true),
    warehouseRole,
  );
  access.canUseWarehouse = warehouseRole !== "NONE";
  if (!STAFF_ACCESS_FLAGS.some((flag) => value[flag] === true)) {
    for (const flag of SELF_ATTENDANCE_FLAGS) access[flag] = true;
  }
  return applyStaffImplications(access);
}

/**
 * The record as it is saved: laid over the default, warehouse use derived
 * from the role, implications applied, and the read-only inventory flag kept
 * only where it is the person's sole inventory right (stored, it means
 * read-only and nothing more).
 */
export function normalizeStaffAccess(access: Partial<StaffAccess> | null | undefined): StaffAccess {
  const given = access ?? {};
  const warehouseRole = warehouseRoleOf(given, given.canUseWarehouse === true);
  const merged: StaffAccess = { ...defaultStaffAccess() };
  for (const flag of STAFF_ACCESS_FLAGS) {
    const value = given[flag];
    if (typeof value === "boolean") merged[flag] = value;
  }
  merged.warehouseRole = warehouseRole;
  merged.canUseWarehouse = warehouseRole !== "NONE";
  applyStaffImplications(merged);
  if (merged.canBill || merged.canProcessReturns || merged.canManageInventory) merged.canViewInventoryReadOnly = false;
  return merged;
}

export const normalizeStaffAccessForSave = normalizeStaffAccess;

// ---------------------------------------------------------------------------
// Staff role presets

export const STAFF_ROLE_KEYS = [
  "OWNER",
  "MANAGER",
  "SALES_STAFF",
  "CASHIER",
  "PACKER",
  "ACCOUNTANT",
  "INVENTORY_MANAGER",
  "DELIVERY_STAFF",
  "WAITER",
  "CUSTOM",
  "CUSTOM_1",
  "CUSTOM_2",
] as const;
export type StaffRoleKey = (typeof STAFF_ROLE_KEYS)[number];

export const CUSTOM_STAFF_ROLES: readonly StaffRoleKey[] = ["CUSTOM_1", "CUSTOM_2"];

interface StaffRolePreset {
  readonly flags: readonly StaffAccessFlag[];
  readonly warehouseRole?: WarehouseRole;
}

/** The flags switched on when a staff member is given the role. */
export const STAFF_ROLE_PRESETS: Readonly<Record<StaffRoleKey, StaffRolePreset>> = {
  OWNER: { flags: [] },
  MANAGER: {
    flags: [
      "canViewAllAttendance",
      "canViewAllSales",
      "canMarkOthersAttendance",
      "canEditOthersAttendance",
      ...SELF_ATTENDANCE_FLAGS,
    ],
  },
  SALES_STAFF: { flags: [...SELF_ATTENDANCE_FLAGS, "canViewOwnSales"] },
  CASHIER: { flags: ["canBill", ...SELF_ATTENDANCE_FLAGS, "canViewOwnSales"] },
  PACKER: { flags: [...SELF_ATTENDANCE_FLAGS, "canUseWarehouse"], warehouseRole: "PACKER" },
  ACCOUNTANT: { flags: ["canViewAllSales", "canViewOwnAttendance"] },
  INVENTORY_MANAGER: { flags: ["canManageInventory", "canViewOwnAttendance"] },
  DELIVERY_STAFF: { flags: ["canViewOwnDeliveries", "canUpdateDeliveryStatus", "canViewOwnAttendance"] },
  WAITER: { flags: ["canBill", "canViewOwnAttendance", "canViewOwnSales"] },
  CUSTOM: { flags: [...SELF_ATTENDANCE_FLAGS, "canViewOwnSales"] },
  CUSTOM_1: { flags: SELF_ATTENDANCE_FLAGS },
  CUSTOM_2: { flags: SELF_ATTENDANCE_FLAGS },
};

function isStaffRoleKey(role: unknown): role is StaffRoleKey {
  return typeof role === "string" && (STAFF_ROLE_KEYS as readonly string[]).includes(role);
}

/** The access a new staff member of the role starts with; an unknown or missing role takes CUSTOM. */
export function staffRolePreset(role: string | null | undefined): StaffAccess {
  const preset = STAFF_ROLE_PRESETS[isStaffRoleKey(role) ? role : "CUSTOM"];
  return accessWith(preset.flags, preset.warehouseRole ?? "NONE");
}

export function isCustomStaffRole(role: string | null | undefined): boolean {
  return typeof role === "string" && CUSTOM_STAFF_ROLES.includes(role as StaffRoleKey);
}
