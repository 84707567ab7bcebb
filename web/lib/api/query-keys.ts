// Keys of the data cache. Every key is an array that starts with "org" and the
// organisation id, so removing ["org"] (organisation switch) or ["org", orgId]
// drops everything an organisation showed, and no key can outlive its
// organisation by accident.

/** A list's filter as it goes into a key; an absent one is written "default". */
export type KeyFilter = string | number | boolean | Readonly<Record<string, unknown>> | null | undefined;

const DEFAULT_FILTER = "default";
const DEFAULT_ANALYTICS_DAYS = 30;

function filterPart(filter: KeyFilter): Exclude<KeyFilter, null | undefined> {
  return filter === null || filter === undefined || filter === "" ? DEFAULT_FILTER : filter;
}

const orgKey = (orgId: string) => ["org", orgId] as const;

function projectKey(orgId: string, projectId: string, part: string) {
  return [...orgKey(orgId), "project", projectId, part] as const;
}

function shopKey(orgId: string, ...parts: readonly unknown[]) {
  return [...orgKey(orgId), "shop", ...parts] as const;
}

function moduleKey(orgId: string, moduleName: string, ...parts: readonly unknown[]) {
  return [...orgKey(orgId), moduleName, ...parts] as const;
}

export const queryKeys = {
  org: orgKey,
  dashboard: (orgId: string) => [...orgKey(orgId), "dashboard"] as const,

  projects: (orgId: string) => [...orgKey(orgId), "projects"] as const,
  projectsMergeList: (orgId: string) => [...orgKey(orgId), "projects", "merge-list"] as const,
  project: {
    summary: (orgId: string, projectId: string) => projectKey(orgId, projectId, "summary"),
    partners: (orgId: string, projectId: string) => projectKey(orgId, projectId, "partners"),
    partnersMeta: (orgId: string, projectId: string) => projectKey(orgId, projectId, "partners-meta"),
    expenses: (orgId: string, projectId: string) => projectKey(orgId, projectId, "expenses"),
    payments: (orgId: string, projectId: string) => projectKey(orgId, projectId, "payments"),
    vendors: (orgId: string, projectId: string) => projectKey(orgId, projectId, "vendors"),
    documents: (orgId: string, projectId: string) => projectKey(orgId, projectId, "documents"),
    invoices: (orgId: string, projectId: string) => projectKey(orgId, projectId, "invoices"),
    activity: (orgId: string, projectId: string) => projectKey(orgId, projectId, "activity"),
    vendorLedger: (orgId: string, projectId: string, vendorId: string) =>
      [...projectKey(orgId, projectId, "vendor"), vendorId] as const,
  },

  members: (orgId: string) => [...orgKey(orgId), "members"] as const,
  notifications: (orgId: string) => [...orgKey(orgId), "notifications"] as const,
  notificationsUnread: (orgId: string) => [...orgKey(orgId), "notifications", "unread"] as const,
  organization: (orgId: string) => [...orgKey(orgId), "organization"] as const,

  staff: {
    all: (orgId: string) => [...orgKey(orgId), "staff"] as const,
    list: (orgId: string, filter: string = "all") => [...orgKey(orgId), "staff", "list", filter] as const,
    attendance: (orgId: string, date: string) => [...orgKey(orgId), "staff", "attendance", date] as const,
    attendanceRange: (orgId: string, from: string, to: string) =>
      [...orgKey(orgId), "staff", "attendance-range", from, to] as const,
    payroll: (orgId: string, filter?: KeyFilter) => [...orgKey(orgId), "staff", "payroll", filterPart(filter)] as const,
    advances: (orgId: string, filter?: KeyFilter) => [...orgKey(orgId), "staff", "advances", filterPart(filter)] as const,
    regularity: (orgId: string, filter?: KeyFilter) =>
      [...orgKey(orgId), "staff", "regularity", filterPart(filter)] as const,
    holidays: (orgId: string, filter?: KeyFilter) => [...orgKey(orgId), "staff", "holidays", filterPart(filter)] as const,
  },

  modules: {
    shop: {
      all: (orgId: string) => shopKey(orgId),
      sales: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "sales", filterPart(filter)),
      invoices: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "invoices", filterPart(filter)),
      heldBills: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "held-bills", filterPart(filter)),
      checkoutSettings: (orgId: string) => shopKey(orgId, "checkout-settings"),
      invoiceQuote: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "invoice-quote", filterPart(filter)),
      invoiceCounter: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "invoice-counter", filterPart(filter)),
      categories: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "categories", filterPart(filter)),
      staffUpi: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "staff-upi", filterPart(filter)),
      returns: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "returns", filterPart(filter)),
      offers: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "offers", filterPart(filter)),
      topCustomers: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "top-customers", filterPart(filter)),
      dashboard: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "dashboard", filterPart(filter)),
      staffInvoices: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "staff-invoices", filterPart(filter)),
      inventory: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "inventory", filterPart(filter)),
      pickerProducts: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "picker", "products", filterPart(filter)),
      pickerVariants: (orgId: string, productId: string) => shopKey(orgId, "picker", "variants", productId),
      inventoryAnalytics: (orgId: string, days: number = DEFAULT_ANALYTICS_DAYS) =>
        shopKey(orgId, "inventory-analytics", days),
      customers: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "customers", filterPart(filter)),
      customerByPhone: (orgId: string, phone: string) => shopKey(orgId, "customer-by-phone", phone),
      customerRegistry: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "customer-registry", filterPart(filter)),
      engagement: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "engagement", filterPart(filter)),
      // Whether the shop's chat integration sends bills (enabled, configured,
      // auto-send). Apart from the customers' engagement, whose answers every
      // sale changes: a sale changes none of this. The owner's answer holds no
      // sender token, so it is carried between pages like any other answer.
      chatIntegration: (orgId: string) => shopKey(orgId, "chat-integration"),
      membershipPreview: (orgId: string, filter?: KeyFilter) =>
        shopKey(orgId, "membership-preview", filterPart(filter)),
      purchases: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "purchases", filterPart(filter)),
      suppliers: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "suppliers", filterPart(filter)),
      expenses: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "expenses", filterPart(filter)),
      expenseCategories: (orgId: string) => shopKey(orgId, "expense-categories"),
      profit: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "profit", filterPart(filter)),
      cashCounts: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "cash-counts", filterPart(filter)),
      cashCountHistory: (orgId: string, filter?: KeyFilter) =>
        shopKey(orgId, "cash-counts", "history", filterPart(filter)),
      paymentReminders: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "payment-reminders", filterPart(filter)),
      activity: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "activity", filterPart(filter)),
      creditLedger: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "credit-ledger", filterPart(filter)),
    },
    contractor: {
      boq: (orgId: string, projectId: string) => moduleKey(orgId, "contractor", "boq", projectId),
      measurements: (orgId: string, projectId: string) => moduleKey(orgId, "contractor", "measurements", projectId),
      material: (orgId: string, projectId: string) => moduleKey(orgId, "contractor", "material", projectId),
    },
    architect: {
      stages: (orgId: string, projectId: string) => moduleKey(orgId, "architect", "stages", projectId),
    },
    service: {
      dashboard: (orgId: string) => moduleKey(orgId, "service", "dashboard"),
      appointments: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "service", "appointments", filterPart(filter)),
      appointment: (orgId: string, id: string) => moduleKey(orgId, "service", "appointment", id),
      calendar: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "service", "calendar", filterPart(filter)),
      packages: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "service", "packages", filterPart(filter)),
      package: (orgId: string, id: string) => moduleKey(orgId, "service", "package", id),
      contracts: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "service", "contracts", filterPart(filter)),
      contract: (orgId: string, id: string) => moduleKey(orgId, "service", "contract", id),
      commissions: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "service", "commissions", filterPart(filter)),
      customer: (orgId: string, id: string) => moduleKey(orgId, "service", "customer", id),
    },
    deliveries: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "deliveries", filterPart(filter)),
    restaurant: {
      tables: (orgId: string) => moduleKey(orgId, "restaurant", "tables"),
      kot: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "restaurant", "kot", filterPart(filter)),
    },
    channels: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "channels", filterPart(filter)),
    payouts: (orgId: string, filter?: KeyFilter) => shopKey(orgId, "payouts", filterPart(filter)),
    books: {
      status: (orgId: string) => moduleKey(orgId, "books", "status"),
      fixQueue: (orgId: string) => moduleKey(orgId, "books", "fix-queue"),
      report: (orgId: string, kind: string, period: string) => moduleKey(orgId, "books", "reports", kind, period),
      gstExports: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "books", "gst-exports", filterPart(filter)),
      bankAccounts: (orgId: string) => moduleKey(orgId, "books", "bank-accounts"),
      bankLines: (orgId: string, accountId: string) => moduleKey(orgId, "books", "bank-lines", accountId),
      einvoices: (orgId: string, filter?: KeyFilter) => moduleKey(orgId, "books", "einvoices", filterPart(filter)),
    },
  },
} as const;

/** Any key of the data cache. */
export type OrgQueryKey = readonly ["org", string, ...unknown[]];

const PROJECT_PARTS: Readonly<Record<string, (orgId: string, projectId: string) => OrgQueryKey>> = {
  summary: queryKeys.project.summary,
  partners: queryKeys.project.partners,
  "partners-meta": queryKeys.project.partnersMeta,
  expenses: queryKeys.project.expenses,
  payments: queryKeys.project.payments,
  vendors: queryKeys.project.vendors,
  documents: queryKeys.project.documents,
  invoices: queryKeys.project.invoices,
  activity: queryKeys.project.activity,
};

const MEMBERS_PREFIX = "members:";

/**
 * The key for an older text key. Texts under "members:" stay apart from one
 * another below the members key: one key for all of them would let two
 * different member lists answer from each other's cache entry, while
 * invalidating the members key still reaches them all.
 */
export function legacyQueryKey(orgId: string, text: string): OrgQueryKey {
  if (text === "dashboard") return queryKeys.dashboard(orgId);
  if (text === "projects") return queryKeys.projects(orgId);
  if (text === "projects:merge-list") return queryKeys.projectsMergeList(orgId);
  if (text === "notifications") return queryKeys.notifications(orgId);
  if (text.startsWith(MEMBERS_PREFIX)) return [...queryKeys.members(orgId), text.slice(MEMBERS_PREFIX.length)];
  const parts = text.split(":");
  if (parts[0] === "project" && parts[1]) {
    const projectId = parts[1];
    if (parts.length === 3) {
      const part = parts[2] ?? "";
      if (Object.hasOwn(PROJECT_PARTS, part)) return PROJECT_PARTS[part]!(orgId, projectId);
    }
    if (parts.length === 4 && parts[2] === "vendor" && parts[3]) {
      return queryKeys.project.vendorLedger(orgId, projectId, parts[3]);
    }
  }
  return [...orgKey(orgId), "legacy", text];
}
