// The organisation's branch configuration and its books status: the two small
// pieces of server state a device caches for offline use.
import type { z } from "zod";

import {
  booksStatusSchema,
  branchSharingSettingsSchema,
  shopBranchConfigAnswerSchema,
  shopBranchListAnswerSchema,
} from "../../../web/lib/contract/server-contract.js";
import { BRANCH_SHARING_SETTINGS_KEY } from "../branch-sharing.js";
import type { StubBranch, StubMembership, StubOrganization } from "../fixture.js";
import { ok } from "../http.js";
import { scopeOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { booksStatusFigures } from "./books.js";
import { returnStatusesOf } from "./books-gst.js";
import { ledgerOf } from "./books-ledger.js";
import { gstAutopilotRunOf } from "./books-tax.js";
import { branchUpiOf } from "./shop-settings.js";

type BranchSharingSettings = z.infer<typeof branchSharingSettingsSchema>;
type BooksStatus = z.infer<typeof booksStatusSchema>;


const DEFAULT_BRANCH_SHARING: BranchSharingSettings = {
  enabled: false,
  preset: "independent",
  customers: "ISOLATED",
  inventory: "ISOLATED",
  udhaar: "ISOLATED",
};

/** India Standard Time, the fixture organisations' zone, for the current return month. */
const IST_OFFSET_MS = 330 * 60_000;

function branchesOf(state: StubState, organization: StubOrganization, branches: readonly StubBranch[]) {
  return branches
    .filter((branch) => branch.organizationId === organization.id)
    .map((branch) => ({
      id: branch.id,
      code: branch.code,
      name: branch.name,
      isDefault: branch.isDefault,
      headStaffId: branch.headStaffId ?? null,
      headStaffName: state.data.staff.find((staff) => staff.id === branch.headStaffId)?.name ?? null,
      ...branchUpiOf(state, branch.id),
    }));
}

function sharingSettingsOf(organization: StubOrganization): BranchSharingSettings {
  const parsed = branchSharingSettingsSchema.safeParse(organization.settings[BRANCH_SHARING_SETTINGS_KEY]);
  return parsed.success ? parsed.data : { ...DEFAULT_BRANCH_SHARING };
}

/** A member limited to exactly one branch is locked to it. */
function lockedBranchOf(membership: StubMembership): string | null {
  return membership.branchIds !== null && membership.branchIds.length === 1 ? (membership.branchIds[0] ?? null) : null;
}

/** MMYYYY of the month the clock is in, in India Standard Time. */
function currentGstPeriod(now: number): string {
  const local = new Date(now + IST_OFFSET_MS);
  return `${String(local.getUTCMonth() + 1).padStart(2, "0")}${local.getUTCFullYear()}`;
}

/** The GST autopilot as the books overview reads it: its last run and this month's returns. */
function gstAutopilotOf(state: StubState, organizationId: string) {
  const run = gstAutopilotRunOf(ledgerOf(state.data, organizationId));
  const period = currentGstPeriod(state.now());
  const periodKey = `${period.slice(2)}-${period.slice(0, 2)}`;
  return {
    lastRunAt: run?.ranAt ?? null,
    lastOutcome: run?.outcome ?? null,
    lastPeriodKey: run?.periodKey ?? null,
    lastActions: run?.actions ?? [],
    returns: returnStatusesOf(state.data, organizationId, periodKey),
  };
}

function gstinOf(organization: StubOrganization): string | null {
  const shop = organization.settings.shop;
  if (typeof shop !== "object" || shop === null) return null;
  const taxInvoice = (shop as Record<string, unknown>).taxInvoice;
  if (typeof taxInvoice !== "object" || taxInvoice === null) return null;
  const gstin = (taxInvoice as Record<string, unknown>).gstin;
  return typeof gstin === "string" && gstin.trim() !== "" ? gstin.trim() : null;
}

export const branchesBooksRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/shop/branches",
    access: "organization",
    handle: (context) => {
      const { state, request } = context;
      const { organization, membership } = scopeOf(context);
      const branches = branchesOf(state, organization, state.data.branches);
      if (request.query.get("config") !== "1") return ok(shopBranchListAnswerSchema.parse({ branches }));
      return ok(
        shopBranchConfigAnswerSchema.parse({
          branches,
          lockedBranchId: lockedBranchOf(membership),
          canViewAllBranches: membership.branchIds === null,
          settings: sharingSettingsOf(organization),
        }),
      );
    },
  },
  {
    method: "GET",
    path: "/api/v1/books/status",
    access: "organization",
    handle: (context) => {
      const { state } = context;
      const { organization } = scopeOf(context);
      const gstin = gstinOf(organization);
      const figures = booksStatusFigures(state, organization);
      const status: BooksStatus = {
        plan: "standard",
        gstReturnJson: true,
        books: true,
        bankReconciliation: true,
        einvoice: false,
        ewayBill: false,
        currentPeriod: currentGstPeriod(state.now()),
        gstinConfigured: gstin !== null,
        gstin,
        fixQueueCount: figures.fixQueueCount,
        unpostedBooks: figures.unpostedBooks,
        postingQueue: { pendingServerOutbox: 0, failedServerOutbox: 0, pendingApprovals: 0, unpostedTotal: figures.unpostedTotal },
        booksHealth: { unpostedTotal: figures.unpostedTotal },
        booksBackfill: figures.booksBackfill,
        accountingFlags: { complianceGuardEnabled: false },
        gstAutopilot: gstAutopilotOf(state, organization.id),
      };
      return ok(booksStatusSchema.parse(status));
    },
  },
];
