// The card machine as the server sees it: a connection test, pushing an
// amount to the machine, and the status of each pushed request.
//
// No machine stands behind the stub. Each request plays a script of statuses
// that a test sets through the test surface, one status per poll; the last
// status repeats, so a script ending in "IN_QUEUE" never finishes. Without a
// script a request completes by card on its first poll.
import { randomUUID } from "node:crypto";
import { z } from "zod";

import { rolesHolding } from "../../../web/lib/access/org-permissions.js";
import { recordOf } from "../../../web/lib/money/loose-numbers.js";
import { paiseDecimalText } from "../../../web/lib/money/money.js";
import {
  isPaymentTerminalReady,
  normalizePaymentTerminalConfig,
  paymentTerminalProvider,
  type PaymentTerminalConfig,
} from "../../../web/lib/settings/payment-terminal-config.js";
import { paymentTerminalRequestSchema, paymentTerminalStatusRequestSchema, SETTINGS_PATHS } from "../../../web/lib/settings/settings-contract.js";
import type { FixtureData, StubOrganization } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { TEST_SURFACE_PREFIX } from "./test-surface.js";

const TEXTS = {
  notConfigured: "Card machine is not configured. Choose a provider and fill in its details in Invoice Settings.",
  requestNotFound: "Payment request not found",
  requestMismatch: "Payment request details do not match",
} as const;

const INVOICE_SETTINGS_KEYS = ["taxInvoice", "retailInvoice", "invoice"] as const;

const MANAGER_ROLES = rolesHolding("org.manage");

const stepSchema = z.object({
  status: z.string().min(1),
  paymentMethod: z.string().nullable().optional(),
  reference: z.string().nullable().optional(),
  message: z.string().nullable().optional(),
});
type ScriptStep = z.infer<typeof stepSchema>;

const scriptRequestSchema = z.object({
  /** One list of statuses per coming request, in order. */
  scripts: z.array(z.array(stepSchema).min(1)),
  /** Drop the scripts not yet used first. */
  replace: z.boolean().optional(),
});

const DEFAULT_SCRIPT: readonly ScriptStep[] = [{ status: "COMPLETED", paymentMethod: "CARD", reference: "STUB-REF" }];

interface TerminalRequest {
  organizationId: string;
  externalId: string;
  merchantTxnId: string;
  txnDate: string;
  provider: string;
  amountPaise: string;
  steps: readonly ScriptStep[];
  polls: number;
}

interface TerminalStore {
  scripts: ScriptStep[][];
  requests: TerminalRequest[];
  nextTxn: number;
}

const stores = new WeakMap<FixtureData, TerminalStore>();

function storeOf(state: StubState): TerminalStore {
  let store = stores.get(state.data);
  if (!store) {
    store = { scripts: [], requests: [], nextTxn: 1 };
    stores.set(state.data, store);
  }
  return store;
}

/** The first ready terminal among the organisation's invoice settings; the server answers for the shop, not the bill kind. */
function readyTerminalOf(organization: StubOrganization): PaymentTerminalConfig {
  const shop = recordOf(organization.settings.shop);
  for (const key of INVOICE_SETTINGS_KEYS) {
    const terminal = normalizePaymentTerminalConfig(recordOf(shop?.[key])?.paymentTerminal);
    if (isPaymentTerminalReady(terminal)) return terminal;
  }
  throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.notConfigured);
}

function providerLabel(config: PaymentTerminalConfig): string {
  return paymentTerminalProvider(config.provider).label;
}

function rupeesText(amountPaise: string): string {
  return `₹${paiseDecimalText(BigInt(amountPaise))}`;
}

export const paymentTerminalRoutes: Route[] = [
  {
    method: "POST",
    path: SETTINGS_PATHS.paymentTerminalTest,
    access: "organization",
    roles: MANAGER_ROLES,
    handle: (context) => {
      const terminal = readyTerminalOf(scopeOf(context).organization);
      const environment = terminal.environment === "staging" ? "staging" : "production";
      return ok({ message: `Connected to ${providerLabel(terminal)} (${environment})` });
    },
  },
  {
    method: "POST",
    path: SETTINGS_PATHS.paymentTerminalRequest,
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const { amountPaise } = parseBody(paymentTerminalRequestSchema, request.body);
      const terminal = readyTerminalOf(organization);
      const store = storeOf(state);
      const record: TerminalRequest = {
        organizationId: organization.id,
        externalId: randomUUID(),
        merchantTxnId: `VT${String(store.nextTxn++).padStart(8, "0")}`,
        txnDate: new Date(state.now()).toISOString(),
        provider: terminal.provider,
        amountPaise,
        steps: store.scripts.shift() ?? DEFAULT_SCRIPT,
        polls: 0,
      };
      store.requests.push(record);
      return ok({
        displayHint: `${rupeesText(amountPaise)} sent to ${providerLabel(terminal)}`,
        externalId: record.externalId,
        txnDate: record.txnDate,
        merchantTxnId: record.merchantTxnId,
        provider: record.provider,
      });
    },
  },
  {
    method: "POST",
    path: SETTINGS_PATHS.paymentTerminalStatus,
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization } = scopeOf(context);
      const body = parseBody(paymentTerminalStatusRequestSchema, request.body);
      const record = storeOf(state).requests.find((candidate) => candidate.externalId === body.externalId && candidate.organizationId === organization.id);
      if (!record) throw new ApiFailure(404, "NOT_FOUND", TEXTS.requestNotFound);
      if (record.merchantTxnId !== body.merchantTxnId || record.txnDate !== body.txnDate) {
        throw new ApiFailure(400, "VALIDATION_ERROR", TEXTS.requestMismatch);
      }
      const step = record.steps[Math.min(record.polls, record.steps.length - 1)] ?? DEFAULT_SCRIPT[0]!;
      record.polls += 1;
      return ok({ status: step.status, paymentMethod: step.paymentMethod ?? null, reference: step.reference ?? null, message: step.message ?? null });
    },
  },
];

export const paymentTerminalTestRoutes: Route[] = [
  {
    // Queues the statuses the next requests play, one list per request.
    method: "POST",
    path: `${TEST_SURFACE_PREFIX}/payment-terminal`,
    access: "public",
    handle: ({ state, request }) => {
      const body = parseBody(scriptRequestSchema, request.body);
      const store = storeOf(state);
      if (body.replace) store.scripts.length = 0;
      store.scripts.push(...body.scripts);
      return ok({ queued: store.scripts.length });
    },
  },
  {
    // The requests pushed so far, with how often each was polled.
    method: "GET",
    path: `${TEST_SURFACE_PREFIX}/payment-terminal`,
    access: "public",
    handle: ({ state }) =>
      ok({
        requests: storeOf(state).requests.map(({ steps: _steps, ...request }) => {
          void _steps;
          return { ...request };
        }),
      }),
  },
];
