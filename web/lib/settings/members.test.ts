import { describe, expect, it } from "vitest";

import { DEFAULT_INVITE_ROLE, INVITABLE_ROLES, inviteRoleLabel, memberProjectLine, memberScopeValue, pendingInvitationsOf, pendingUntilLine, scopePatch, whatsAppShareUrl } from "./members";

describe("team members", () => {
  it("offers the invitable roles in order, never OWNER", () => {
    expect(INVITABLE_ROLES).toEqual(["PARTNER", "ACCOUNTANT", "VIEWER", "CASHIER", "LABEL_PRINTER"]);
    expect(inviteRoleLabel("CASHIER")).toBe("Cashier — counter sales only");
    expect(inviteRoleLabel("LABEL_PRINTER")).toBe("Label printer — print labels + suppliers only");
  });

  it("starts an invitation at Partner, the first role offered", () => {
    expect(DEFAULT_INVITE_ROLE).toBe("PARTNER");
    expect(INVITABLE_ROLES[0]).toBe(DEFAULT_INVITE_ROLE);
  });

  it.each([
    [0, [], "Not a partner on any party order"],
    [1, [{ name: "Sharma" }], "Partner on 1 party order: Sharma"],
    [2, [{ name: "A" }, { name: null }], "Partner on 2 party orders: A, —"],
  ])("describes %i projects", (count, projects, line) => {
    expect(memberProjectLine({ partnerProjectCount: count, partnerProjects: projects }, "WHOLESALE")).toBe(line);
  });

  it("reads and writes the inventory scope", () => {
    expect(memberScopeValue({ inventoryBranchScope: "SINGLE", inventoryBranchId: "b1" })).toBe("b1");
    expect(memberScopeValue({ inventoryBranchScope: "SINGLE", inventoryBranchId: null })).toBe("ALL");
    expect(scopePatch("u", "ALL")).toEqual({ userId: "u", inventoryBranchScope: "ALL" });
    expect(scopePatch("u", "b1")).toEqual({ userId: "u", inventoryBranchScope: "SINGLE", inventoryBranchId: "b1" });
  });

  it("shares the link text URI-encoded", () => {
    expect(whatsAppShareUrl("http://x/invite/a?b")).toBe(`https://wa.me/?text=${encodeURIComponent("Join my organization on Vantrel: http://x/invite/a?b")}`);
  });

  it("shows the pending invitations a server lists and leaves out what is not one", () => {
    const valid = { id: "a1", email: "new@b.test", role: "VIEWER", expiresAt: "2026-12-29T10:00:00.000Z" };
    expect(pendingInvitationsOf([valid, { id: "b2", email: "x@b.test", role: "OWNERISH", expiresAt: null }, { email: "no-id@b.test" }, null])).toEqual([valid]);
    expect(pendingInvitationsOf(undefined)).toEqual([]);
    expect(pendingUntilLine(valid.expiresAt)).toBe("Invitation valid until 29 Dec 2026");
    expect(pendingUntilLine(null)).toBeNull();
  });
});
