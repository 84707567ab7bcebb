// Maker-checker: the journals waiting for a second person, the decisions on
// them (an approval posts the journal as it was submitted), and the policy
// with the caller's books capabilities.
import { z } from "zod";

import { BOOKS_PERMISSION_KEYS, roleHasPermission } from "../../../web/lib/access/org-permissions.js";
import { FIXTURE_IDS, FIXTURE_PASSWORD } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route } from "../router.js";
import { booksControls, type ApprovalRequest } from "./books-controls.js";
import { addJournal } from "./books-ledger.js";
import { guarded } from "./books.js";

export const BOOKS_APPROVAL_TEXTS = {
  notFound: "Approval request not found",
  decided: "This request was already decided",
  noteNeeded: "A rejection needs a note of at least 3 characters",
  anotherApprover: "Another approver must decide this journal",
} as const;

function requestView(request: ApprovalRequest) {
  return {
    id: request.id,
    requestType: request.requestType,
    status: request.status,
    amountPaise: request.amountPaise.toString(),
    createdAt: request.createdAt,
    payloadJson: {
      narration: request.narration,
      lines: request.lines.map((line) => ({ code: line.code, debitPaise: line.debitPaise.toString(), creditPaise: line.creditPaise.toString() })),
    },
    note: request.note,
    journalId: request.journalId,
  };
}

const decisionSchema = z.object({
  action: z.enum(["approve", "reject"]),
  requestId: z.string().min(1).max(80),
  note: z.string().trim().max(500).optional(),
});

const policySchema = z.object({
  enabled: z.boolean(),
  allowSelfApprove: z.boolean(),
  journalThresholdPaise: z.string().regex(/^\d{1,15}$/),
});

export const booksApprovalRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/accounting/approvals",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.view");
      const status = context.request.query.get("status");
      const requests = booksControls(ledger).approvals.filter((request) => !status || request.status === status);
      return ok(requests.map(requestView));
    },
  },
  {
    method: "POST",
    path: "/api/v1/accounting/approvals",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.approve");
      const body = parseBody(decisionSchema, context.request.body);
      const controls = booksControls(ledger);
      const request = controls.approvals.find((candidate) => candidate.id === body.requestId);
      if (!request) throw new ApiFailure(404, "NOT_FOUND", BOOKS_APPROVAL_TEXTS.notFound);
      if (request.status !== "PENDING") throw new ApiFailure(409, "CONFLICT", BOOKS_APPROVAL_TEXTS.decided);
      const { membership } = scopeOf(context);
      if (request.makerUserId === membership.userId && !(controls.makerChecker.allowSelfApprove || !controls.makerChecker.enabled)) {
        throw new ApiFailure(403, "FORBIDDEN", BOOKS_APPROVAL_TEXTS.anotherApprover);
      }
      const note = body.note && body.note !== "" ? body.note : null;
      if (body.action === "reject") {
        if (note === null || note.length < 3) throw new ApiFailure(400, "VALIDATION_ERROR", BOOKS_APPROVAL_TEXTS.noteNeeded);
        request.status = "REJECTED";
        request.note = note;
        return ok(requestView(request));
      }
      const journal = addJournal(ledger, { entryDate: request.entryDate, narration: request.narration, sourceType: "MANUAL", sourceId: request.id, lines: request.lines });
      request.status = "APPROVED";
      request.note = note;
      request.journalId = journal.id;
      return ok(requestView(request));
    },
  },
  {
    method: "GET",
    path: "/api/v1/accounting/permissions",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "accounts.view");
      const { membership } = scopeOf(context);
      const policy = booksControls(ledger).makerChecker;
      return ok({
        capabilities: BOOKS_PERMISSION_KEYS.filter((key) => roleHasPermission(membership.role, key)),
        makerChecker: { enabled: policy.enabled, journalThresholdPaise: policy.journalThresholdPaise.toString(), allowSelfApprove: policy.allowSelfApprove },
      });
    },
  },
  {
    method: "PUT",
    path: "/api/v1/accounting/permissions",
    access: "organization",
    handle: (context) => {
      const { ledger } = guarded(context, "settings.manage");
      const body = parseBody(policySchema, context.request.body);
      const controls = booksControls(ledger);
      controls.makerChecker = { enabled: body.enabled, allowSelfApprove: body.allowSelfApprove, journalThresholdPaise: BigInt(body.journalThresholdPaise) };
      return ok({ makerChecker: { ...body } });
    },
  },
];

/** The accountant the maker-checker browser test signs in as (added on demand, so no other test sees him). */
export const BOOKS_TEST_ACCOUNTANT = {
  id: "a0000000-0000-4000-8000-0000000000b1",
  email: "accountant@testtraders.test",
  name: "Meera Pillai",
} as const;

export const booksTestRoutes: Route[] = [
  {
    method: "POST",
    path: "/__test/books-accountant",
    access: "public",
    handle: ({ state }) => {
      const data = state.data;
      if (!data.users.some((user) => user.id === BOOKS_TEST_ACCOUNTANT.id)) {
        data.users.push({ id: BOOKS_TEST_ACCOUNTANT.id, email: BOOKS_TEST_ACCOUNTANT.email, name: BOOKS_TEST_ACCOUNTANT.name, phone: null, password: FIXTURE_PASSWORD, totpSecret: null, isPlatformAdmin: false });
        data.memberships.push({ userId: BOOKS_TEST_ACCOUNTANT.id, organizationId: FIXTURE_IDS.testTraders, role: "ACCOUNTANT", linkedStaffId: null, branchIds: null });
      }
      return ok({ email: BOOKS_TEST_ACCOUNTANT.email });
    },
  },
];
