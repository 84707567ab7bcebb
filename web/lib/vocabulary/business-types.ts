// The wording each kind of business sees: what a piece of work is called, who
// shares the business, and which expense categories it starts with.

export const BUSINESS_TYPES = ["WHOLESALE", "SHOPKEEPER", "SERVICE", "CONTRACTOR", "ARCHITECT"] as const;
export type BusinessType = (typeof BUSINESS_TYPES)[number];

export interface BusinessTypeConfig {
  label: string;
  description: string;
  workItemPlural: string;
  workItemSingular: string;
  workItemSingularLower: string;
  newWorkItemLabel: string;
  uploadWorkItemLabel: string;
  manualCreateLabel: string;
  contractTotalLabel: string;
  activeCountLabel: string;
  recentListLabel: string;
  emptyActiveMessage: string;
  emptyCompletedMessage: string;
  partnerLabel: string;
  partnerPluralLabel: string;
  teamHint: string;
  onboardingBlurb: string;
  showDocumentUpload: boolean;
  showManualCreate: boolean;
  showPartners: boolean;
  expenseCategories: readonly string[];
}

const SHOP_EXPENSE_CATEGORIES = [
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
] as const;

const SHOP_TEAM_HINT =
  "Add people from Staff. Each person only sees what you enable on their profile — attendance, billing, or both.";

export const BUSINESS_TYPE_CONFIG: Readonly<Record<BusinessType, BusinessTypeConfig>> = {
  WHOLESALE: {
    label: "Wholesale / Manufacturing",
    description: "Bulk inventory, bundle serials, packaging, loading, and party dispatch",
    workItemPlural: "Party orders",
    workItemSingular: "Party order",
    workItemSingularLower: "party order",
    newWorkItemLabel: "New party order",
    uploadWorkItemLabel: "Upload party order",
    manualCreateLabel: "Manual party order",
    contractTotalLabel: "Order value",
    activeCountLabel: "Open party orders",
    recentListLabel: "Recent party orders",
    emptyActiveMessage: "No open party orders.",
    emptyCompletedMessage: "No completed party orders yet.",
    partnerLabel: "Partner",
    partnerPluralLabel: "Partners",
    teamHint:
      "Office users manage inventory and billing. Warehouse staff use the Warehouse app for scan-first packing and loading.",
    onboardingBlurb: "Track manufacturing stock, bundles, packaging, parties, and dispatch",
    showDocumentUpload: true,
    showManualCreate: true,
    showPartners: true,
    expenseCategories: SHOP_EXPENSE_CATEGORIES,
  },
  SHOPKEEPER: {
    label: "Retail Store Management",
    description: "Retail sales, inventory, purchases, expenses, and co-owner shares",
    workItemPlural: "Orders",
    workItemSingular: "Order",
    workItemSingularLower: "order",
    newWorkItemLabel: "New Order",
    uploadWorkItemLabel: "Upload Bill / Order",
    manualCreateLabel: "Manual Order",
    contractTotalLabel: "Total Order Value",
    activeCountLabel: "Active Orders",
    recentListLabel: "Recent Orders",
    emptyActiveMessage: "No active orders.",
    emptyCompletedMessage: "No completed orders yet.",
    partnerLabel: "Co-owner",
    partnerPluralLabel: "Co-owners",
    teamHint: SHOP_TEAM_HINT,
    onboardingBlurb: "Track orders, purchases, expenses, and co-owner shares",
    showDocumentUpload: true,
    showManualCreate: true,
    showPartners: true,
    expenseCategories: SHOP_EXPENSE_CATEGORIES,
  },
  SERVICE: {
    label: "Service Business",
    description: "Salon, repairs, consulting — services, staff, and billing",
    workItemPlural: "Bookings",
    workItemSingular: "Booking",
    workItemSingularLower: "booking",
    newWorkItemLabel: "New Booking",
    uploadWorkItemLabel: "Upload Invoice",
    manualCreateLabel: "Manual Booking",
    contractTotalLabel: "Total Service Value",
    activeCountLabel: "Active Bookings",
    recentListLabel: "Recent Bookings",
    emptyActiveMessage: "No active bookings.",
    emptyCompletedMessage: "No completed bookings yet.",
    partnerLabel: "Co-owner",
    partnerPluralLabel: "Co-owners",
    teamHint: SHOP_TEAM_HINT,
    onboardingBlurb: "Bill services, track staff, expenses, and customer credit",
    showDocumentUpload: false,
    showManualCreate: false,
    showPartners: true,
    expenseCategories: ["Consumables", "Rent", "Utilities", "Staff wages", "Marketing", "Travel", "Miscellaneous"],
  },
  CONTRACTOR: {
    label: "Contractor",
    description: "Civil / electrical / finishing work orders and partner splits",
    workItemPlural: "Work Orders",
    workItemSingular: "Work Order",
    workItemSingularLower: "work order",
    newWorkItemLabel: "New Work Order",
    uploadWorkItemLabel: "Upload Work Order",
    manualCreateLabel: "Manual Project",
    contractTotalLabel: "Total Contract",
    activeCountLabel: "Active Work Orders",
    recentListLabel: "Recent Work Orders",
    emptyActiveMessage: "No active work orders.",
    emptyCompletedMessage: "No completed work orders yet.",
    partnerLabel: "Partner",
    partnerPluralLabel: "Partners",
    teamHint: "Org-level access. To add partners to a specific work order, use the Partners button on that project.",
    onboardingBlurb: "Manage work orders, expenses, vendors, and partner settlements",
    showDocumentUpload: true,
    showManualCreate: true,
    showPartners: true,
    expenseCategories: [
      "Paint",
      "Labour",
      "Material",
      "Transport",
      "Equipment",
      "Electricity",
      "Food",
      "Accommodation",
      "Fuel",
      "Tools",
      "Contractor",
      "Miscellaneous",
    ],
  },
  ARCHITECT: {
    label: "Architect",
    description: "Design projects, client fees, and collaborator splits",
    workItemPlural: "Projects",
    workItemSingular: "Project",
    workItemSingularLower: "project",
    newWorkItemLabel: "New Project",
    uploadWorkItemLabel: "Upload Contract",
    manualCreateLabel: "Manual Project",
    contractTotalLabel: "Total Fees",
    activeCountLabel: "Active Projects",
    recentListLabel: "Recent Projects",
    emptyActiveMessage: "No active projects.",
    emptyCompletedMessage: "No completed projects yet.",
    partnerLabel: "Collaborator",
    partnerPluralLabel: "Collaborators",
    teamHint:
      "Org-level access. To add collaborators to a specific project, use the Partners button on that project.",
    onboardingBlurb: "Track design projects, fees, expenses, and collaborator shares",
    showDocumentUpload: true,
    showManualCreate: true,
    showPartners: true,
    expenseCategories: [
      "Design fees",
      "Site visit",
      "Printing",
      "Software",
      "Labour",
      "Material",
      "Transport",
      "Consultant",
      "Miscellaneous",
    ],
  },
};

function isBusinessType(type: unknown): type is BusinessType {
  return typeof type === "string" && (BUSINESS_TYPES as readonly string[]).includes(type);
}

export function isShopBusinessType(type: string | null | undefined): boolean {
  return type === "SHOPKEEPER" || type === "SERVICE";
}

export function isWholesaleBusinessType(type: string | null | undefined): boolean {
  return type === "WHOLESALE";
}

/** The wording of a business type; an unknown type reads as CONTRACTOR. */
export function businessTypeConfig(type: string | null | undefined): BusinessTypeConfig {
  return BUSINESS_TYPE_CONFIG[isBusinessType(type) ? type : "CONTRACTOR"];
}
