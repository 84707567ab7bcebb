// The answer shape of each query whose answer one page life hands the next
// (see page-carry). What comes back from session storage is outside the
// page's control (a damaged or planted value, another build's page): an
// answer of the right JSON kind but not its query's shape (a list that is a
// text, a page without its items) would reach the page's code as if the
// server had sent it. So a carried answer is taken up only when it fits the
// shape its query reads, checked here with the contract's schemas; anything
// else is read afresh. A query not named here is not carried at all: its
// shape is not known to this module, so nothing carried could be checked.
//
// Each rule names the key's family (the parts after ["org", orgId]) and, where
// one family holds answers of different shapes, which of its keys it covers.
// The schemas are built on their first use (lazySchema), so a page builds the
// few it takes answers up for.
import { z } from "zod";

import {
  booksStatusAnswerSchema,
  customersPageSchema,
  inventoryAnalyticsSchema,
  invoiceListPageSchema,
  shopDashboardAnswerSchema,
  shopProductsPageSchema,
} from "../contract/local-routes-contract";
import { lazySchema } from "../contract/lazy-schema";
import { notificationListAnswerSchema } from "../contract/notification-contract";

interface Checkable {
  safeParse(value: unknown, params?: { jitless?: boolean }): { success: boolean };
}

// Checked without compiling a parser: a page checks each carried answer once,
// and compiling one (a generated function per object shape) costs more than
// the few walks it would save.
const ONCE = { jitless: true } as const;

interface CarriedShapeRule {
  /** The key's parts after ["org", orgId] that the rule covers, in order. */
  family: readonly string[];
  /** Which keys of the family (the parts after it); all when absent. */
  covers?: (rest: readonly unknown[]) => boolean;
  /** The shape of the answer, or of each page of a list read page by page. */
  shape: Checkable;
  /** A list read page by page: the answer is {pages, pageParams}. */
  paged?: boolean;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The key part is a filter object holding `field`. */
function filterHas(part: unknown, field: string): boolean {
  return isRecord(part) && Object.hasOwn(part, field);
}

const unreadCountSchema = lazySchema(() => z.number().int().nonnegative());
const counterPreviewSchema = lazySchema(() => z.looseObject({ previewNumber: z.string().min(1) }));
const chatIntegrationSchema = lazySchema(() =>
  z.looseObject({ configured: z.boolean().optional(), enabled: z.boolean().optional(), autoSendInvoices: z.boolean().optional() }),
);
const partyOrdersSchema = lazySchema(() => z.looseObject({ orders: z.array(z.looseObject({ id: z.string().min(1) })) }));
const receivingSummarySchema = lazySchema(() =>
  z.looseObject({
    today: z.looseObject({ printed: z.number().optional(), received: z.number().optional(), pending: z.number().optional() }).optional(),
  }),
);
const nullableDashboardSchema = lazySchema(() => shopDashboardAnswerSchema.nullable());
/** The team as the staff pages read it (each member read into the page's own record). */
const staffMembersSchema = lazySchema(() => z.array(z.looseObject({ id: z.string().min(1), name: z.string(), roleTitle: z.string() })));

const RULES: readonly CarriedShapeRule[] = [
  { family: ["notifications", "unread"], shape: unreadCountSchema },
  { family: ["notifications"], covers: (rest) => rest.length === 0, shape: notificationListAnswerSchema },
  { family: ["books", "status"], covers: (rest) => rest.length === 0, shape: booksStatusAnswerSchema },
  // The bill history: the filter names the kind; the key ends with the search.
  { family: ["shop", "invoices"], covers: (rest) => filterHas(rest[0], "kind") && rest.length === 2, shape: invoiceListPageSchema, paged: true },
  { family: ["shop", "customers"], covers: (rest) => rest[1] === "list" && rest.length === 3, shape: customersPageSchema, paged: true },
  { family: ["shop", "inventory"], covers: (rest) => isRecord(rest[0]) && rest[0].view === "products" && rest.length === 1, shape: shopProductsPageSchema, paged: true },
  { family: ["shop", "inventory-analytics"], covers: (rest) => rest.length === 1, shape: inventoryAnalyticsSchema },
  // The period's figures (the reports' period may have none); the cashier's
  // summary is another answer under the same family.
  { family: ["shop", "dashboard"], covers: (rest) => rest.length === 1 && filterHas(rest[0], "preset"), shape: nullableDashboardSchema },
  { family: ["shop", "dashboard"], covers: (rest) => rest.length === 1 && !filterHas(rest[0], "cashierSummary"), shape: shopDashboardAnswerSchema },
  { family: ["shop", "invoice-counter"], covers: (rest) => rest.length === 1, shape: counterPreviewSchema },
  { family: ["shop", "chat-integration"], covers: (rest) => rest.length === 0, shape: chatIntegrationSchema },
  { family: ["staff", "list"], covers: (rest) => rest.length === 1, shape: staffMembersSchema },
  { family: ["dashboard", "party-orders"], covers: (rest) => rest.length === 0, shape: partyOrdersSchema },
  { family: ["dashboard", "receiving"], covers: (rest) => rest.length === 0, shape: receivingSummarySchema },
];

function ruleFor(queryKey: readonly unknown[]): CarriedShapeRule | null {
  const tail = queryKey.slice(2);
  for (const rule of RULES) {
    if (!rule.family.every((part, index) => tail[index] === part)) continue;
    const rest = tail.slice(rule.family.length);
    if (rule.covers && !rule.covers(rest)) continue;
    return rule;
  }
  return null;
}

/** Whether the query's answers may be carried at all: its shape is known here. */
export function hasCarriedShape(queryKey: readonly unknown[]): boolean {
  return ruleFor(queryKey) !== null;
}

/**
 * Whether a carried answer fits its query's shape; `paged` tells a list read
 * page by page ({pages, pageParams}), each of whose pages must fit.
 */
export function carriedAnswerFits(queryKey: readonly unknown[], data: unknown, paged: boolean): boolean {
  const rule = ruleFor(queryKey);
  if (rule === null || (rule.paged ?? false) !== paged) return false;
  if (!rule.paged) return rule.shape.safeParse(data, ONCE).success;
  if (!isRecord(data) || !Array.isArray(data.pages) || !Array.isArray(data.pageParams)) return false;
  return data.pages.every((page) => rule.shape.safeParse(page, ONCE).success);
}
