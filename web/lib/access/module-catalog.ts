// The organisation modules a business can switch on, and how an
// organisation's stored switches become the modules it has: what its business
// type and trade offer, what it switched on or off, the edition of this build,
// and which of them a member's role or staff rights let them see.
import {
  Activity,
  BookOpen,
  Boxes,
  CalendarClock,
  ChefHat,
  ClipboardList,
  CookingPot,
  CreditCard,
  FileArchive,
  FileChartColumn,
  FileText,
  Gift,
  HandCoins,
  Layers,
  LayoutGrid,
  type LucideIcon,
  Package,
  PackageOpen,
  PencilRuler,
  Percent,
  Pill,
  ReceiptText,
  Ruler,
  ShieldCheck,
  ShoppingCart,
  Star,
  Truck,
  Users,
  Wallet,
  WalletCards,
  Warehouse,
  BadgeCheck,
} from "lucide-react";

import type { BusinessType } from "@/lib/vocabulary/business-types";
import { catalogNoun } from "@/lib/vocabulary/catalog-wording";
import { isServiceModuleKey, isWholesaleEdition, serviceModulesEnabled, WHOLESALE_EDITION_MODULE_KEYS } from "@/lib/vocabulary/edition";
import { roleHasPermission, type PermissionKey } from "@/lib/access/org-permissions";
import type { ShopSector, SectorList } from "@/lib/vocabulary/shop-sectors";
import type { StaffAccess } from "@/lib/access/staff-access";
import { canUseModuleAsStaff } from "@/lib/access/wholesale-staff-access";

export interface ModuleDefinition {
  key: string;
  /** Text per business type; see `moduleLabel` for the lookup order. */
  label: Readonly<Partial<Record<BusinessType, string>>>;
  description: string;
  icon: LucideIcon;
  route: string;
  routeByBusinessType?: Readonly<Partial<Record<BusinessType, string>>>;
  availableFor: readonly BusinessType[];
  /** On by default for these types; absent means off. */
  defaultOn: Readonly<Partial<Record<BusinessType, boolean>>>;
  requiredPermission: PermissionKey;
  sectorOnly?: readonly ShopSector[];
}

const ALL_TYPES: readonly BusinessType[] = ["CONTRACTOR", "ARCHITECT", "SHOPKEEPER", "SERVICE", "WHOLESALE"];
const SHOP_TYPES: readonly BusinessType[] = ["SHOPKEEPER", "SERVICE"];
const SHOP_AND_WHOLESALE: readonly BusinessType[] = ["SHOPKEEPER", "SERVICE", "WHOLESALE"];

/** One text for every type, with the named types reading otherwise. */
function labels(text: string, others: Partial<Record<BusinessType, string>> = {}): Partial<Record<BusinessType, string>> {
  return { ...Object.fromEntries(ALL_TYPES.map((type) => [type, text])), ...others };
}

function onFor(...types: BusinessType[]): Partial<Record<BusinessType, boolean>> {
  return Object.fromEntries(types.map((type) => [type, true]));
}

export const MODULE_CATALOG: readonly ModuleDefinition[] = [
  {
    key: "staff",
    label: labels("Staff"),
    description: "People, daily attendance, and monthly payroll",
    icon: Users,
    route: "/staff",
    availableFor: ALL_TYPES,
    defaultOn: onFor("WHOLESALE"),
    requiredPermission: "staff.view",
  },
  {
    key: "shop_sales",
    label: labels("Invoices", { WHOLESALE: "Billing", CONTRACTOR: "Counter Sales", ARCHITECT: "Counter Sales" }),
    description: "Recent invoices and shop billing",
    icon: ReceiptText,
    route: "/shop/invoices",
    availableFor: SHOP_AND_WHOLESALE,
    defaultOn: onFor("SHOPKEEPER", "SERVICE", "WHOLESALE"),
    requiredPermission: "shop.sales",
  },
  {
    key: "shop_inventory",
    label: labels("Inventory", { SERVICE: "Services" }),
    description: "Stock levels and low-stock alerts",
    icon: Package,
    route: "/shop/inventory",
    routeByBusinessType: { SERVICE: "/service/catalog" },
    availableFor: SHOP_AND_WHOLESALE,
    defaultOn: onFor("SHOPKEEPER", "SERVICE"),
    requiredPermission: "shop.inventory.manage",
  },
  {
    key: "shop_udhaar",
    label: labels("Udhaar"),
    description: "Customer credit ledger (udhaar)",
    icon: HandCoins,
    route: "/shop/udhaar",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "financial.view",
  },
  {
    key: "shop_purchases",
    label: labels("Purchases"),
    description: "Stock purchase entry and supplier bills",
    icon: ShoppingCart,
    route: "/shop/purchases",
    availableFor: SHOP_TYPES,
    defaultOn: onFor("SHOPKEEPER", "SERVICE"),
    requiredPermission: "shop.purchase.view",
  },
  {
    key: "shop_expenses",
    label: labels("Expenses"),
    description: "Daily and monthly store expenses",
    icon: Wallet,
    route: "/shop/expenses",
    availableFor: SHOP_TYPES,
    defaultOn: onFor("SHOPKEEPER", "SERVICE"),
    requiredPermission: "shop.expense.view",
  },
  {
    key: "shop_activity",
    label: labels("Activity Trail"),
    description: "Owner audit trail of shop actions with filters",
    icon: Activity,
    route: "/shop/activity",
    availableFor: SHOP_TYPES,
    defaultOn: onFor("SHOPKEEPER", "SERVICE"),
    requiredPermission: "shop.activity.view",
  },
  {
    key: "service_appointments",
    label: labels("Appointments", { SERVICE: "Bookings" }),
    description: "Schedule and manage service appointments",
    icon: CalendarClock,
    route: "/service/appointments",
    availableFor: ["SERVICE"],
    defaultOn: {},
    requiredPermission: "service.appointments.manage",
  },
  {
    key: "service_packages",
    label: labels("Packages"),
    description: "Service packages and memberships",
    icon: Gift,
    route: "/service/packages",
    availableFor: ["SERVICE"],
    defaultOn: {},
    requiredPermission: "service.packages.manage",
  },
  {
    key: "service_contracts",
    label: labels("AMC Contracts", { CONTRACTOR: "Contracts", ARCHITECT: "Contracts" }),
    description: "Annual maintenance and recurring service contracts",
    icon: FileText,
    route: "/service/contracts",
    availableFor: ["SERVICE"],
    defaultOn: {},
    requiredPermission: "service.contracts.manage",
  },
  {
    key: "service_commissions",
    label: labels("Commissions"),
    description: "Staff commission by service",
    icon: Percent,
    route: "/service/commissions",
    availableFor: ["SERVICE"],
    defaultOn: {},
    requiredPermission: "service.commission.view",
  },
  {
    key: "deliveries",
    label: labels("Deliveries"),
    description: "Delivery assignment and tracking",
    icon: Truck,
    route: "/deliveries",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "delivery.manage",
  },
  {
    key: "restaurant_tables",
    label: labels("Tables"),
    description: "Restaurant table and floor management",
    icon: LayoutGrid,
    route: "/restaurant/tables",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "shop.sales",
    sectorOnly: ["RESTAURANT"],
  },
  {
    key: "restaurant_kitchen",
    label: labels("Kitchen"),
    description: "Kitchen display and KOT queue",
    icon: ChefHat,
    route: "/restaurant/kitchen",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "shop.sales",
    sectorOnly: ["RESTAURANT"],
  },
  {
    key: "restaurant_recipes",
    label: labels("Recipes"),
    description: "Recipe consumption on restaurant sales",
    icon: CookingPot,
    route: "/restaurant/recipes",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "restaurant.order.manage",
    sectorOnly: ["RESTAURANT"],
  },
  {
    key: "grocery_batch_tracking",
    label: labels("Batch / FEFO"),
    description: "Inventory lots, expiry, and FEFO billing",
    icon: Layers,
    route: "/shop/inventory/lots",
    availableFor: ["SHOPKEEPER"],
    defaultOn: {},
    requiredPermission: "shop.lots.view",
    sectorOnly: ["GROCERY", "PHARMACY"],
  },
  {
    key: "pharmacy",
    label: labels("Pharmacy"),
    description: "Pharmacy fields and compliance-oriented reports",
    icon: Pill,
    route: "/shop/pharmacy",
    availableFor: ["SHOPKEEPER"],
    defaultOn: {},
    requiredPermission: "shop.lots.view",
    sectorOnly: ["PHARMACY"],
  },
  {
    key: "hardware_serials",
    label: labels("Serials & warranty"),
    description: "Serial numbers, warranty lookup, and RMA",
    icon: ShieldCheck,
    route: "/shop/serials",
    availableFor: ["SHOPKEEPER"],
    defaultOn: {},
    requiredPermission: "shop.serials.view",
    sectorOnly: ["HARDWARE"],
  },
  {
    key: "ca_pack",
    label: labels("CA pack"),
    description: "Chartered accountant report pack export",
    icon: FileArchive,
    route: "/books/ca-reports",
    availableFor: ALL_TYPES,
    defaultOn: {},
    requiredPermission: "accounts.ca_pack.export",
  },
  {
    key: "contractor_boq",
    label: labels("BOQ", { CONTRACTOR: "BOQ & Measurements" }),
    description: "Bill of quantities and measurement book",
    icon: Ruler,
    route: "/contractor/boq",
    availableFor: ["CONTRACTOR"],
    defaultOn: onFor("CONTRACTOR"),
    requiredPermission: "project.view_all",
  },
  {
    key: "contractor_material",
    label: labels("Material", { CONTRACTOR: "Material Issue" }),
    description: "Material issue and consumption tracking",
    icon: ClipboardList,
    route: "/contractor/material",
    availableFor: ["CONTRACTOR"],
    defaultOn: onFor("CONTRACTOR"),
    requiredPermission: "expense.create",
  },
  {
    key: "architect_stages",
    label: labels("Design Stages"),
    description: "Design milestones and drawing revisions",
    icon: PencilRuler,
    route: "/architect/stages",
    availableFor: ["ARCHITECT"],
    defaultOn: onFor("ARCHITECT"),
    requiredPermission: "project.view_all",
  },
  {
    key: "accounts",
    label: labels("Books"),
    description: "GST, ledgers, P&L, bank reconciliation, CA export pack, and e-invoice",
    icon: BookOpen,
    route: "/books",
    availableFor: SHOP_AND_WHOLESALE,
    defaultOn: onFor("SHOPKEEPER", "SERVICE", "WHOLESALE"),
    requiredPermission: "accounts.view",
  },
  {
    key: "wholesale_inventory",
    label: labels("Inventory"),
    description: "Stock intake, product codes, part numbers, and packaging rules",
    icon: Boxes,
    route: "/shop/inventory",
    availableFor: ["WHOLESALE"],
    defaultOn: onFor("WHOLESALE"),
    requiredPermission: "wholesale.inventory.manage",
  },
  {
    key: "wholesale_orders",
    label: { WHOLESALE: "Party orders", SHOPKEEPER: "Orders" },
    description: "Party orders, loading progress, and billing readiness",
    icon: ClipboardList,
    route: "/wholesale/orders",
    availableFor: ["WHOLESALE"],
    defaultOn: onFor("WHOLESALE"),
    requiredPermission: "wholesale.orders.manage",
  },
  {
    key: "wholesale_packaging",
    label: { WHOLESALE: "Bundles & Labels", SHOPKEEPER: "Packaging" },
    description: "Bundle serial generation, label print batches, and traceability",
    icon: PackageOpen,
    route: "/warehouse/packaging",
    availableFor: ["WHOLESALE"],
    defaultOn: onFor("WHOLESALE"),
    requiredPermission: "wholesale.packaging.manage",
  },
  {
    key: "wholesale_reports",
    label: { WHOLESALE: "Traceability Reports", SHOPKEEPER: "Reports" },
    description: "Per-order, per-bill, and A–Z serial/packaging exports",
    icon: FileChartColumn,
    route: "/wholesale/reports",
    availableFor: ["WHOLESALE"],
    defaultOn: onFor("WHOLESALE"),
    requiredPermission: "wholesale.reports.export",
  },
  {
    key: "warehouse_ops",
    label: labels("Warehouse"),
    description: "Scan-first warehouse app for packing and loading",
    icon: Warehouse,
    route: "/warehouse",
    availableFor: ["WHOLESALE"],
    defaultOn: onFor("WHOLESALE"),
    requiredPermission: "warehouse.ops",
  },
  {
    key: "shop_membership",
    label: labels("Membership"),
    description: "Yearly and lifetime customer membership with extra discounts",
    icon: BadgeCheck,
    route: "/engagement",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "engagement.membership.view",
  },
  {
    key: "shop_loyalty",
    label: labels("Loyalty"),
    description: "Earn and redeem loyalty points on purchases",
    icon: Star,
    route: "/engagement",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "engagement.loyalty.view",
  },
  {
    key: "shop_wallet",
    label: labels("Store wallet"),
    description: "Prepaid store wallet for customers",
    icon: WalletCards,
    route: "/engagement",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "engagement.wallet.view",
  },
  {
    key: "shop_gift_cards",
    label: labels("Gift cards"),
    description: "Issue and redeem store gift cards",
    icon: CreditCard,
    route: "/engagement",
    availableFor: SHOP_TYPES,
    defaultOn: {},
    requiredPermission: "engagement.giftcard.view",
  },
];

export const WHOLESALE_MODULE_KEYS: readonly string[] = [
  "wholesale_inventory",
  "wholesale_orders",
  "wholesale_packaging",
  "wholesale_reports",
  "warehouse_ops",
];

export const ENGAGEMENT_MODULE_KEYS: readonly string[] = [
  "shop_membership",
  "shop_loyalty",
  "shop_wallet",
  "shop_gift_cards",
];

/** The CA pack is reached from Books, never from the navigation. */
export function isHiddenNavModule(key: string): boolean {
  return key === "ca_pack";
}

export type ModuleFlags = Record<string, boolean>;

const DEFINITIONS_BY_KEY: ReadonlyMap<string, ModuleDefinition> = new Map(MODULE_CATALOG.map((def) => [def.key, def]));

export function getModuleDefinition(key: string): ModuleDefinition | undefined {
  return DEFINITIONS_BY_KEY.get(key);
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function hasEntry(map: Readonly<Record<string, unknown>>, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(map, key);
}

// ---------------------------------------------------------------------------
// Switch values as they are stored (booleans, numbers or texts, depending on
// which client wrote them)

export function moduleFlag(value: unknown, fallback = false): boolean {
  if (value === undefined) return fallback;
  if (value === true || value === 1 || value === "1" || value === "true") return true;
  if (value === false || value === 0 || value === "0" || value === "false" || value === null) return false;
  return Boolean(value);
}

export function normalizeModuleFlags(value: unknown, fallback = false): ModuleFlags {
  if (!isPlainRecord(value)) return {};
  return Object.fromEntries(Object.entries(value).map(([key, flag]) => [key, moduleFlag(flag, fallback)]));
}

/** A session's module map: staff falls back to the organisation's staff switch, the CA pack follows Books. */
export function normalizeEnabledModules(flags: unknown, staffDefault: boolean): ModuleFlags {
  const source = isPlainRecord(flags) ? flags : {};
  const result: ModuleFlags = {};
  for (const [key, value] of Object.entries(source)) result[key] = moduleFlag(value, key === "staff" ? staffDefault : false);
  result.staff = moduleFlag(source.staff, staffDefault);
  if (hasEntry(source, "accounts")) result.ca_pack = result.accounts ?? false;
  return result;
}

// ---------------------------------------------------------------------------
// Availability and resolution

/** The modules a business of the type (and trade, when known) can have in this build. */
export function availableModules(
  businessType: string | null | undefined,
  shopSector?: string | null,
  wholesaleEdition = isWholesaleEdition(),
): ModuleDefinition[] {
  return MODULE_CATALOG.filter((def) => {
    if (!(def.availableFor as readonly string[]).includes(businessType ?? "")) return false;
    if (!serviceModulesEnabled() && isServiceModuleKey(def.key)) return false;
    if (def.sectorOnly && shopSector && !(def.sectorOnly as readonly string[]).includes(shopSector)) return false;
    return !wholesaleEdition || WHOLESALE_EDITION_MODULE_KEYS.includes(def.key);
  });
}

export interface ResolveEnabledModulesInput {
  businessType: string | null | undefined;
  shopSector?: string | null;
  /** The organisation settings; their `modules` map holds the stored switches. */
  settings?: unknown;
  /** The organisation's older staff switch, used when the map says nothing about staff. */
  enableStaffLegacy?: boolean;
  wholesaleEdition?: boolean;
}

/** Every catalogue module with whether the organisation has it. */
export function resolveEnabledModules(input: ResolveEnabledModulesInput): ModuleFlags {
  const { businessType, shopSector = null, settings, enableStaffLegacy = false } = input;
  const available = availableModules(businessType, shopSector, input.wholesaleEdition ?? isWholesaleEdition());
  const availableKeys = new Set(available.map((def) => def.key));
  const stored = isPlainRecord(settings) && isPlainRecord(settings.modules) ? settings.modules : {};

  const result: ModuleFlags = {};
  for (const def of available) result[def.key] = def.defaultOn[businessType as BusinessType] ?? false;
  for (const [key, value] of Object.entries(stored)) {
    if (DEFINITIONS_BY_KEY.has(key)) result[key] = moduleFlag(value, result[key] ?? false);
  }
  if (!hasEntry(stored, "staff") && enableStaffLegacy) result.staff = true;
  for (const def of available) {
    const forThisSector = shopSector !== null && (def.sectorOnly as readonly string[] | undefined)?.includes(shopSector);
    if (forThisSector && !hasEntry(stored, def.key)) result[def.key] = true;
  }
  for (const def of MODULE_CATALOG) {
    if (!availableKeys.has(def.key)) result[def.key] = false;
  }
  if (availableKeys.has("ca_pack") && !hasEntry(stored, "ca_pack")) result.ca_pack = result.accounts ?? false;
  for (const def of MODULE_CATALOG) {
    if (isServiceModuleKey(def.key)) result[def.key] = false;
  }
  return result;
}

export function isModuleEnabled(enabledModules: Readonly<Record<string, unknown>> | null | undefined, key: string): boolean {
  return Boolean(enabledModules?.[key]);
}

export function isModuleOnInOrgSettings(orgSettings: unknown, key: string): boolean {
  const modules = isPlainRecord(orgSettings) && isPlainRecord(orgSettings.modules) ? orgSettings.modules : {};
  return moduleFlag(modules[key], false);
}

export function isModuleOnAnywhere(
  enabledModules: Readonly<Record<string, unknown>> | null | undefined,
  orgSettings: unknown,
  key: string,
): boolean {
  return isModuleEnabled(enabledModules, key) || isModuleOnInOrgSettings(orgSettings, key);
}

// ---------------------------------------------------------------------------
// Labels, routes and the modules a member sees

export function moduleLabel(key: string, businessType?: string | null, sectors?: SectorList): string {
  const def = DEFINITIONS_BY_KEY.get(key);
  if (!def) return key;
  if (key === "shop_inventory" && sectors && sectors.length > 0) return catalogNoun(sectors);
  const texts = def.label;
  return (
    texts[businessType as BusinessType] ??
    texts.WHOLESALE ??
    texts.SHOPKEEPER ??
    Object.values(texts).find((text) => text !== undefined) ??
    key
  );
}

export function moduleRoute(def: ModuleDefinition, businessType?: string | null): string {
  // The service catalogue page belongs to the service modules; while they are
  // off, a service business keeps the ordinary inventory page.
  if (def.key === "shop_inventory" && businessType === "SERVICE" && !serviceModulesEnabled()) return def.route;
  return def.routeByBusinessType?.[businessType as BusinessType] ?? def.route;
}

export interface VisibleModulesInput {
  businessType: string | null | undefined;
  shopSector?: string | null;
  enabledModules: Readonly<Record<string, unknown>> | null | undefined;
  role: string | null | undefined;
  linkedStaffAccess?: StaffAccess | null;
}

/** The navigation's modules: available, switched on, and open to the member's role or staff rights. */
export function visibleModules(input: VisibleModulesInput): ModuleDefinition[] {
  const { businessType, shopSector = null, enabledModules, role, linkedStaffAccess = null } = input;
  return availableModules(businessType, shopSector).filter((def) => {
    if (isHiddenNavModule(def.key) || !isModuleEnabled(enabledModules, def.key)) return false;
    if (!role || roleHasPermission(role, def.requiredPermission)) return true;
    if (linkedStaffAccess === null || businessType !== "WHOLESALE") return false;
    return canUseModuleAsStaff(def.key, linkedStaffAccess, role);
  });
}
