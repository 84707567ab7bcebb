import { describe, expect, it } from "vitest";

import { maxOrganizationsPerUser } from "@/lib/session/auth-session";
import { firstOrgFacts, orgListFacts, orgRowDetail, sameOrgListFacts, orgSwitcherIsLabelOnly, orgSwitcherLabel, sessionOrgFacts, switchOutcome, type OrgSwitcherRow } from "./org-switcher";

const ROW: OrgSwitcherRow = {
  id: "org-1",
  name: "Test Traders",
  role: "OWNER",
  businessType: "WHOLESALE",
  shopSector: null,
  enableStaff: true,
  enabledModules: { staff: true },
  orgSettings: null,
  timezone: "",
  linkedStaff: null,
  canDelete: false,
  canCancelScheduledDeletion: false,
  scheduledDeletionAt: null,
};

describe("the organisation switcher", () => {
  it("draws first the list an earlier page kept, else the session's rows; an equal answer changes nothing, any difference does", () => {
    const kept = { organizations: [ROW], maxOrganizations: 3, canCreateMore: true };
    const first = (unchecked: unknown) => firstOrgFacts(null, { checked: null, unchecked: () => unchecked });
    const facts = first(kept);
    expect(facts).toMatchObject({ rows: [ROW], max: 3, canCreateMore: true });
    expect(first(undefined)).toEqual(sessionOrgFacts(null));
    expect(first({ organizations: "nope" })).toEqual(sessionOrgFacts(null));
    // A list kept checked is taken as it is, and the unchecked copy is not read.
    const checked = { ...kept, activeOrganizationId: "org-1" };
    expect(firstOrgFacts(null, { checked, unchecked: () => expect.unreachable() })).toEqual(facts);
    expect(sameOrgListFacts(facts, orgListFacts(structuredClone(kept))!)).toBe(true);
    for (const changed of [
      { ...kept, organizations: [{ ...ROW, name: "Renamed Traders" }] },
      { ...kept, organizations: [ROW, { ...ROW, id: "org-2" }] },
      { ...kept, canCreateMore: false },
      { ...kept, maxOrganizations: 4 },
    ]) {
      expect(sameOrgListFacts(facts, orgListFacts(changed)!)).toBe(false);
    }
  });

  it("reads the limits from the list, else one organisation per account", () => {
    expect(orgListFacts({ organizations: [ROW], maxOrganizations: 3, canCreateMore: true })).toMatchObject({ max: 3, canCreateMore: true });
    expect(orgListFacts({ organizations: [ROW] })).toMatchObject({ max: maxOrganizationsPerUser, canCreateMore: false });
    expect(maxOrganizationsPerUser).toBe(1);
    expect(orgListFacts({ organizations: "nope" })).toBeNull();
    expect(orgSwitcherIsLabelOnly({ rows: [ROW], canCreateMore: false })).toBe(true);
    expect(orgSwitcherIsLabelOnly({ rows: [ROW], canCreateMore: true })).toBe(false);
  });

  it("offers no switcher on the session's word alone, as when the server is away", () => {
    // A session known only from its offline ticket lists no organisation.
    expect(orgSwitcherIsLabelOnly(sessionOrgFacts(null))).toBe(true);
    expect(sessionOrgFacts(null)).toMatchObject({ rows: [], canCreateMore: false });
  });

  it("labels the button by the active row, the session, then a generic word", () => {
    expect(orgSwitcherLabel([ROW], "org-1", "Other")).toBe("Test Traders");
    expect(orgSwitcherLabel([ROW], "org-2", "Session Org")).toBe("Session Org");
    expect(orgSwitcherLabel([], null, null)).toBe("Organization");
    expect(orgRowDetail(ROW)).toBe("Wholesale / Manufacturing · Owner");
  });

  it.each([
    { case: "an in-app redirect", redirectTo: "/wholesale/orders?x=1", target: "/wholesale/orders?x=1" },
    { case: "no redirect", redirectTo: undefined, target: "/dashboard" },
    { case: "a redirect to another site", redirectTo: "//evil.example/login", target: "/dashboard" },
    { case: "a full URL", redirectTo: "https://evil.example/", target: "/dashboard" },
    { case: "a backslash trick", redirectTo: "/\\evil.example", target: "/dashboard" },
  ])("goes through $case to $target", ({ redirectTo, target }) => {
    expect(switchOutcome({ redirectTo, organization: ROW }, ROW).redirectTo).toBe(target);
  });

  it("takes the answer's organisation, else the picked row, with the default time zone", () => {
    const answered = switchOutcome({ organization: { ...ROW, name: "Renamed", linkedStaff: { id: "s1", name: "Ravi", access: { canBill: true } } } }, ROW);
    expect(answered.activeOrg).toMatchObject({
      id: "org-1",
      name: "Renamed",
      timezone: "Asia/Kolkata",
      linkedStaffId: "s1",
      linkedStaffName: "Ravi",
      linkedStaffAccess: { canBill: true },
    });
    expect(switchOutcome({ organization: { id: 5 } }, ROW).activeOrg.name).toBe("Test Traders");
  });
});
