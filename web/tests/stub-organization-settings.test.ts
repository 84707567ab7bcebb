// The stub's organisation record and the owner's changes to it: only the
// owner may change anything, a refused change leaves the record as it was,
// and a partial settings save keeps the rest of the settings.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();

interface Reply {
  status: number;
  body: { data?: Record<string, unknown>; error?: { code: string; message: string } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

describe("the organisation record", () => {
  it("is changed by the owner, with modules reaching the session's module map", async () => {
    const saved = await call("PATCH", "/api/v1/organizations", {
      name: "Test Traders Two",
      businessType: "WHOLESALE",
      defaultCompletionDays: 45,
      shopBusinessTypes: ["AUTOMOTIVE"],
      shopCustomBusinessType: null,
      settings: { modules: { staff: false, accounts: true }, unmarkedDayPolicy: "PRESENT" },
    });
    expect(saved.status).toBe(200);
    expect(saved.body.data).toMatchObject({ name: "Test Traders Two", shopSector: "AUTOMOTIVE", defaultCompletionDays: 45, enableStaff: false });
    const list = await call("GET", "/api/v1/organizations/list");
    const entry = (list.body.data?.organizations as Array<Record<string, unknown>>)[0];
    expect(entry?.enabledModules).toMatchObject({ staff: false, accounts: true });
  });

  it("keeps the other shop settings when only the label brand is saved", async () => {
    await call("PATCH", "/api/v1/organizations", { settings: { shop: { sidebarDisplayName: "TT" } } });
    const saved = await call("PATCH", "/api/v1/organizations", { settings: { shop: { brandName: "Tiny" } } });
    expect((saved.body.data?.settings as Record<string, unknown>).shop).toMatchObject({ brandName: "Tiny", sidebarDisplayName: "TT" });
  });

  it.each([
    ["the business profile", "PATCH", "/api/v1/organizations", { name: "Taken" }],
    ["branch sharing", "PATCH", "/api/v1/shop/branches/settings", { preset: "independent", customers: "ISOLATED", inventory: "ISOLATED", udhaar: "ISOLATED" }],
    ["a branch head", "PATCH", `/api/v1/shop/branches/${FIXTURE_IDS.mainBranch}`, { headStaffId: null }],
    ["deletion", "DELETE", `/api/v1/organizations/${FIXTURE_IDS.testTraders}`, undefined],
  ])("refuses %s to a cashier and a partner and changes nothing", async (_name, method, path, body) => {
    const before = (await call("GET", "/api/v1/organizations")).body.data;
    for (const email of [FIXTURE_EMAILS.cashier, FIXTURE_EMAILS.partner]) {
      const refused = await call(method, path, body, email);
      expect([refused.status, refused.body.error?.code]).toEqual([403, "FORBIDDEN"]);
    }
    expect((await call("GET", "/api/v1/organizations")).body.data).toEqual(before);
  });

  it("takes only PNG, JPEG, WebP or SVG logos", async () => {
    const logo = (logoUrl: string) => call("PATCH", "/api/v1/organizations", { settings: { shop: { logoUrl } } });
    expect((await logo("data:text/html;base64,PHNjcmlwdD4=")).status).toBe(400);
    expect((await logo("javascript:alert(1)")).status).toBe(400);
    expect((await logo("data:image/svg+xml;base64,PHN2Zy8+")).status).toBe(200);
  });

  it("refuses completion days of 0 and never deletes the primary organisation", async () => {
    expect((await call("PATCH", "/api/v1/organizations", { defaultCompletionDays: 0 })).status).toBe(400);
    const refused = await call("DELETE", `/api/v1/organizations/${FIXTURE_IDS.testTraders}`);
    expect([refused.status, refused.body.error?.code]).toEqual([400, "PRIMARY_ORGANIZATION"]);
  });

  it("sets branch sharing and heads for the branch list", async () => {
    const scopes = { preset: "custom", customers: "SHARED", inventory: "SHARED", udhaar: "ISOLATED" };
    expect((await call("PATCH", "/api/v1/shop/branches/settings", scopes)).status).toBe(200);
    expect((await call("PATCH", `/api/v1/shop/branches/${FIXTURE_IDS.godownBranch}`, { headStaffId: FIXTURE_IDS.packerStaff })).status).toBe(200);
    const config = (await call("GET", "/api/v1/shop/branches?config=1")).body.data as { settings: unknown; branches: Array<Record<string, unknown>> };
    expect(config.settings).toMatchObject(scopes);
    expect(config.branches.find((branch) => branch.id === FIXTURE_IDS.godownBranch)).toMatchObject({ headStaffId: FIXTURE_IDS.packerStaff });
    const unknownStaff = await call("PATCH", `/api/v1/shop/branches/${FIXTURE_IDS.godownBranch}`, { headStaffId: FIXTURE_IDS.owner });
    expect(unknownStaff.status).toBe(400);
  });
});
