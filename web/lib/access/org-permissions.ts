// What each member role may do in an organisation. The table is written the
// way it is reviewed: one row per set of roles, with the keys that exactly
// those roles hold, so a key can never be granted to a role by accident in a
// second place. Pages test keys as plain text; a key no row lists is held by
// nobody.
//
// The stub server imports this module to refuse what a role may not do, so it
// must stay free of browser and alias imports.
import type { ORG_ROLES } from "../contract/server-contract.js";

export type OrgRole = (typeof ORG_ROLES)[number];

export const ORG_ROLE_LABELS: Readonly<Record<OrgRole, string>> = {
  OWNER: "Owner",
  PARTNER: "Partner",
  ACCOUNTANT: "Accountant",
  VIEWER: "Viewer",
  CASHIER: "Cashier",
  LABEL_PRINTER: "Label printer",
};

interface PermissionRow {
  readonly roles: readonly OrgRole[];
  readonly keys: readonly string[];
}

const PERMISSION_ROWS = [
  {
    roles: ["OWNER"],
    keys: [
      "org.manage",
      "org.invite",
      "project.create",
      "expense.delete",
      "payment.delete",
      "shop.purchase.manage",
      "shop.expense.manage",
      "shop.activity.view",
      "settings.manage",
      "accounts.period_lock",
      "accounts.manage_coa",
      "accounts.approve",
      "shop.lots.view",
      "shop.lots.manage",
      "shop.serials.view",
      "shop.serials.manage",
      "restaurant.kot.manage",
      "restaurant.order.manage",
      "accounts.ca_pack.export",
      "shop.slow_moving.view",
    ],
  },
  {
    roles: ["OWNER", "ACCOUNTANT"],
    keys: [
      "project.view_all",
      "staff.manage",
      "attendance.mark",
      "attendance.mark_others",
      "attendance.view_all",
      "attendance.edit",
      "attendance.edit_others",
      "payroll.manage",
      "accounts.journal",
      "accounts.gst_export",
      "accounts.einvoice",
      "accounts.reconciliation",
      "accounts.assets",
      "accounts.loans",
      "accounts.tds",
    ],
  },
  {
    roles: ["OWNER", "PARTNER", "ACCOUNTANT"],
    keys: [
      "expense.create",
      "expense.edit_own",
      "payment.create",
      "payment.edit_own",
      "shop.sales",
      "shop.inventory.manage",
      "shop.purchase.view",
      "shop.expense.view",
      "shop.profit.view",
      "delivery.manage",
      "report.export",
      "audit.view",
      "vendor.manage",
      "document.upload",
      "accounts.view",
      "engagement.loyalty.adjust",
      "engagement.wallet.adjust",
      "engagement.giftcard.adjust",
    ],
  },
  {
    roles: ["OWNER", "PARTNER", "ACCOUNTANT", "VIEWER"],
    keys: ["financial.view", "service.commission.view", "staff.view"],
  },
  {
    roles: ["OWNER", "PARTNER", "ACCOUNTANT", "CASHIER"],
    keys: ["service.appointments.manage"],
  },
  {
    roles: ["OWNER", "PARTNER", "ACCOUNTANT", "VIEWER", "CASHIER"],
    keys: [
      "engagement.membership.view",
      "engagement.loyalty.view",
      "engagement.wallet.view",
      "engagement.giftcard.view",
    ],
  },
  {
    roles: ["OWNER", "PARTNER", "CASHIER"],
    keys: [
      "engagement.membership.create",
      "engagement.membership.renew",
      "engagement.loyalty.redeem",
      "engagement.wallet.use",
      "engagement.giftcard.redeem",
    ],
  },
  {
    roles: ["OWNER", "PARTNER"],
    keys: [
      "service.packages.manage",
      "service.contracts.manage",
      "wholesale.inventory.manage",
      "wholesale.orders.manage",
      "wholesale.reports.export",
      "warehouse.ops",
      "engagement.membership.suspend",
      "engagement.membership.manage",
      "engagement.loyalty.manage",
      "engagement.wallet.topup",
      "engagement.wallet.refund",
      "engagement.wallet.manage",
      "engagement.giftcard.issue",
      "engagement.giftcard.cancel",
      "engagement.giftcard.manage",
    ],
  },
  {
    roles: ["OWNER", "PARTNER", "LABEL_PRINTER"],
    keys: ["wholesale.packaging.manage"],
  },
  {
    roles: ["PARTNER", "VIEWER"],
    keys: ["project.view_assigned"],
  },
  {
    roles: ["CASHIER"],
    keys: ["delivery.view_own"],
  },
] as const satisfies readonly PermissionRow[];

export type PermissionKey = (typeof PERMISSION_ROWS)[number]["keys"][number];

/** Every permission key, in table order. */
export const PERMISSION_KEYS: readonly PermissionKey[] = PERMISSION_ROWS.flatMap((row) => row.keys);

/** Owners and partners: the roles that run the business and may change how it works. */
export function isOwnerOrPartner(role: string | null | undefined): boolean {
  return role === "OWNER" || role === "PARTNER";
}

const ROLE_ORDER: readonly OrgRole[] = ["OWNER", "PARTNER", "ACCOUNTANT", "VIEWER", "CASHIER", "LABEL_PRINTER"];

function keysOfRole(role: OrgRole): readonly PermissionKey[] {
  return PERMISSION_ROWS.filter((row) => (row.roles as readonly OrgRole[]).includes(role)).flatMap((row) => row.keys);
}

export const ORG_ROLE_PERMISSIONS: Readonly<Record<OrgRole, readonly PermissionKey[]>> = Object.fromEntries(
  ROLE_ORDER.map((role) => [role, keysOfRole(role)]),
) as Record<OrgRole, readonly PermissionKey[]>;

const ROLE_KEY_SETS: ReadonlyMap<string, ReadonlySet<string>> = new Map(
  ROLE_ORDER.map((role) => [role, new Set<string>(ORG_ROLE_PERMISSIONS[role])]),
);

/** The customer-engagement keys; OWNER and PARTNER hold all of them. */
/** The books' keys, in the order the books setup lists what the user may do. */
export const BOOKS_PERMISSION_KEYS: readonly PermissionKey[] = [
  "accounts.view",
  "accounts.journal",
  "accounts.approve",
  "accounts.period_lock",
  "accounts.manage_coa",
  "accounts.gst_export",
  "accounts.einvoice",
  "accounts.reconciliation",
  "accounts.assets",
  "accounts.loans",
  "accounts.tds",
  "accounts.ca_pack.export",
  "report.export",
  "settings.manage",
];

export const ENGAGEMENT_PERMISSION_KEYS: readonly PermissionKey[] = [
  "engagement.membership.view",
  "engagement.membership.create",
  "engagement.membership.renew",
  "engagement.membership.suspend",
  "engagement.membership.manage",
  "engagement.loyalty.view",
  "engagement.loyalty.redeem",
  "engagement.loyalty.adjust",
  "engagement.loyalty.manage",
  "engagement.wallet.view",
  "engagement.wallet.topup",
  "engagement.wallet.use",
  "engagement.wallet.refund",
  "engagement.wallet.adjust",
  "engagement.wallet.manage",
  "engagement.giftcard.view",
  "engagement.giftcard.issue",
  "engagement.giftcard.redeem",
  "engagement.giftcard.cancel",
  "engagement.giftcard.adjust",
  "engagement.giftcard.manage",
];

export function isOrgRole(value: unknown): value is OrgRole {
  return typeof value === "string" && ROLE_KEY_SETS.has(value);
}

/** False for a missing or unknown role, and for a key that no role holds. */
export function roleHasPermission(role: string | null | undefined, key: string): boolean {
  if (typeof role !== "string") return false;
  return ROLE_KEY_SETS.get(role)?.has(key) ?? false;
}

/** The roles holding a key, in role order: the server-side form of a permission check. */
export function rolesHolding(key: string): OrgRole[] {
  return ROLE_ORDER.filter((role) => roleHasPermission(role, key));
}

export function isOrgManager(role: string | null | undefined): boolean {
  return roleHasPermission(role, "org.manage");
}

export function canViewProjects(role: string | null | undefined): boolean {
  return roleHasPermission(role, "project.view_all") || roleHasPermission(role, "project.view_assigned");
}
