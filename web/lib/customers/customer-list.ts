// The customer list: its query (search, five filters, paging), the filter
// choices, and how a row reads (state from the GSTIN, member badge).
import { GST_STATE_NAMES, gstinStateCode, stateNameForCode } from "@/lib/vocabulary/gst-states";
import { zonedDateText } from "@/lib/vocabulary/zoned-dates";

export const CUSTOMERS_PATH = "/api/v1/shop/customers";
export const CUSTOMER_EXPORT_PATH = "/api/v1/shop/customers/export";
export const CUSTOMER_EXPORT_FILE_NAME = "shop-customers.csv";
export const CUSTOMER_PAGE_SIZE = 25;
export const CUSTOMER_SEARCH_DEBOUNCE_MS = 300;

export const CUSTOMER_LIST_TEXTS = {
  title: "Customers",
  subtitle: "Name is enough. Phone, GSTIN, and state (from GSTIN) are optional.",
  backToInvoices: "Back to invoices",
  exportCsv: "Export CSV",
  exported: "Customers exported",
  searchPlaceholder: "Search name, phone, GSTIN or membership #",
  count: (count: number) => `${count} customer${count === 1 ? "" : "s"}`,
  columnCustomer: "Customer",
  columnGstin: "GSTIN",
  columnState: "State",
  columnInvoices: "Invoices",
  columnAmount: "Amount",
  columnLastBill: "Last bill",
  viewProfile: "View profile",
  viewBills: "View bills",
  none: "—",
  emptySearchTitle: "No customers match your search",
  emptySearchHint: "Try a different name or phone number.",
  emptyTitle: "No customers yet",
  emptyHint: "Customers appear here when you bill someone with a name.",
  loading: "Loading customers...",
  failed: "Failed to load customers",
  modulesOff: "Turn on Invoices in Manage Organization → Features.",
  membershipFilter: "Membership",
  stateFilter: "State",
  spendFilter: "Bills",
  sortBy: "Sort by",
  sortDirection: "Direction",
} as const;

export type MembershipFilter = "all" | "members" | "yearly" | "lifetime" | "none";
export type SpendFilter = "all" | "with_bills" | "without_bills";
export type CustomerSort = "lastSale" | "name" | "bills" | "amount";
export type SortDirection = "desc" | "asc";

export interface FilterOption<Value extends string> {
  value: Value;
  label: string;
}

export const MEMBERSHIP_FILTER_OPTIONS: readonly FilterOption<MembershipFilter>[] = [
  { value: "all", label: "All customers" },
  { value: "members", label: "All members" },
  { value: "yearly", label: "Yearly members" },
  { value: "lifetime", label: "Exclusive members" },
  { value: "none", label: "Non-members" },
];

export const SPEND_FILTER_OPTIONS: readonly FilterOption<SpendFilter>[] = [
  { value: "all", label: "All bills" },
  { value: "with_bills", label: "Has bills" },
  { value: "without_bills", label: "No bills yet" },
];

export const SORT_OPTIONS: readonly FilterOption<CustomerSort>[] = [
  { value: "lastSale", label: "Last bill" },
  { value: "name", label: "Name" },
  { value: "bills", label: "Bill count" },
  { value: "amount", label: "Amount spent" },
];

export const SORT_DIRECTION_OPTIONS: readonly FilterOption<SortDirection>[] = [
  { value: "desc", label: "Descending" },
  { value: "asc", label: "Ascending" },
];

/** "" (all states, not sent), "none", then every GST state code as "<code> · <name>". */
export function stateFilterOptions(): FilterOption<string>[] {
  return [
    { value: "", label: "All states" },
    { value: "none", label: "No GSTIN / state" },
    ...Object.entries(GST_STATE_NAMES)
      .sort(([a], [b]) => a.localeCompare(b))
      .map(([code, name]) => ({ value: code, label: `${code} · ${name}` })),
  ];
}

export interface CustomerListFilters {
  membership: MembershipFilter;
  state: string;
  spend: SpendFilter;
  sort: CustomerSort;
  sortDir: SortDirection;
}

export const DEFAULT_CUSTOMER_FILTERS: CustomerListFilters = {
  membership: "all",
  state: "",
  spend: "all",
  sort: "lastSale",
  sortDir: "desc",
};

/**
 * One page of the list. A search (spaces alone are none) sends q, else the
 * whole registry is asked for with all=1; sort, direction and the bills
 * filter always go; the state only when chosen; membership only while the
 * membership module is on.
 */
export function customerListPath(
  filters: CustomerListFilters,
  search: string,
  cursor: string | null,
  membershipModuleOn: boolean,
): string {
  const query = new URLSearchParams();
  const q = search.trim();
  if (q) query.set("q", q);
  else query.set("all", "1");
  query.set("limit", String(CUSTOMER_PAGE_SIZE));
  query.set("sort", filters.sort);
  query.set("sortDir", filters.sortDir);
  query.set("spend", filters.spend);
  if (filters.state) query.set("state", filters.state);
  if (membershipModuleOn) query.set("membership", filters.membership);
  if (cursor) query.set("cursor", cursor);
  return `${CUSTOMERS_PATH}?${query.toString()}`;
}

export interface ActiveMembershipRow {
  type: "YEARLY" | "LIFETIME" | string;
  membershipNumber?: string | null;
}

export interface CustomerListRow {
  id: string;
  name: string;
  phone: string | null;
  gstin: string | null;
  activeMembership: ActiveMembershipRow | null;
  _count?: { sales?: number } | null;
  totalSpendPaise?: string | null;
  lastSaleAt?: string | null;
}

/** Names of the membership types on screen. */
export const MEMBERSHIP_TYPE_NAMES: Readonly<Record<string, string>> = { YEARLY: "Yearly", LIFETIME: "Exclusive" };

export function membershipTypeName(type: string | null | undefined): string {
  return MEMBERSHIP_TYPE_NAMES[type ?? ""] ?? (type ?? "");
}

/** The member badge of a row: type name and "#<number>"; null for non-members. */
export function memberBadge(membership: ActiveMembershipRow | null | undefined): { label: string; number: string | null } | null {
  if (!membership) return null;
  const number = (membership.membershipNumber ?? "").trim();
  return { label: membershipTypeName(membership.type), number: number ? `#${number}` : null };
}

/** The state named by the GSTIN's first two digits, or "—". */
export function customerStateName(gstin: string | null | undefined): string {
  return stateNameForCode(gstinStateCode(gstin)) ?? CUSTOMER_LIST_TEXTS.none;
}

/** The last bill's day as every back-office page says a day ("16 Dec 2026", on the organisation's calendar). */
export function lastBillText(lastSaleAt: string | null | undefined, timeZone: string | null = null): string {
  if (!lastSaleAt) return CUSTOMER_LIST_TEXTS.none;
  return zonedDateText(lastSaleAt, timeZone) || CUSTOMER_LIST_TEXTS.none;
}

export function emptyListTexts(search: string): { title: string; hint: string } {
  return search.trim()
    ? { title: CUSTOMER_LIST_TEXTS.emptySearchTitle, hint: CUSTOMER_LIST_TEXTS.emptySearchHint }
    : { title: CUSTOMER_LIST_TEXTS.emptyTitle, hint: CUSTOMER_LIST_TEXTS.emptyHint };
}

/** The shop path of the customer's bills. */
export function customerBillsSubPath(customerId: string): string {
  return `/invoices?customerId=${encodeURIComponent(customerId)}`;
}
