// @vitest-environment jsdom
// The engagement cards with their modules on: a blank membership fee sells
// at the programme's fee, a double press makes one sale with one key, a
// lifetime membership offers no renewal, and a top-up is refused while blank.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { click, TestRoot, typeInto } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
}));

const { MembershipCardBody, WalletCardBody } = await import("./engagement-cards");

const PROGRAM = { enabled: true, enrollFeeRupees: 499, lifetimeFeeRupees: 1999, renewFeeRupees: 299 };
let root: TestRoot;
let releaseSale: () => void = () => undefined;
const sold: string[] = [];

beforeEach(() => {
  sold.length = 0;
  apiFetch.mockReset();
  apiFetch.mockImplementation(async (path) => {
    if (path === "/api/v1/shop/engagement/membership/program") return PROGRAM;
    if (path === "/api/v1/shop/engagement/membership/sell") {
      await new Promise<void>((resolve) => {
        releaseSale = resolve;
      });
      return { sale: { id: "sale-1", billNumber: "RB-0001", invoiceKind: "RETAIL" }, membershipNumber: "P-1", billNumber: "RB-0001" };
    }
    return {};
  });
  root = new TestRoot();
});
afterEach(async () => {
  await root.unmount();
});

const button = (text: string) => [...document.querySelectorAll("button")].find((candidate) => candidate.textContent === text) as HTMLButtonElement | undefined;
const sellCalls = () => apiFetch.mock.calls.filter(([path]) => path === "/api/v1/shop/engagement/membership/sell");

function renderMembership(membership: Record<string, unknown> | null) {
  return root.render(
    <MembershipCardBody
      customerId="c-1"
      engagement={{ membership }}
      loading={false}
      canCreate
      canRenew
      onError={() => undefined}
      onSold={(saleId, kind) => sold.push(`${kind}:${saleId}`)}
    />,
  );
}

describe("membership card", () => {
  it("enrols at the programme's fee with a blank field, once for a double press", async () => {
    await renderMembership({ status: "NONE" });
    await click(button("Enroll") as HTMLButtonElement);
    await vi.waitFor(() => expect(apiFetch).toHaveBeenCalledWith("/api/v1/shop/engagement/membership/program"));
    await click(button("Create bill & enroll") as HTMLButtonElement);
    await vi.waitFor(() => expect(button("Creating bill...")?.disabled).toBe(true));
    await click(button("Creating bill...") as HTMLButtonElement);
    releaseSale();
    await vi.waitFor(() => expect(sold).toEqual(["RETAIL:sale-1"]));
    expect(sellCalls()).toHaveLength(1);
    const init = sellCalls()[0]?.[1] as RequestInit;
    const body = JSON.parse(String(init.body)) as Record<string, unknown>;
    expect(body).toMatchObject({ customerId: "c-1", type: "YEARLY", action: "enroll", feeRupees: 499, paymentMethod: "CASH" });
    expect((init.headers as Record<string, string>)["Idempotency-Key"]).toBe(body.clientId);
    expect((init.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
  });

  it("renews at the renewal fee, and sells free only for a typed 0", async () => {
    await renderMembership({ status: "ACTIVE", membershipId: "m-1", membershipNumber: "1001", isLifetime: false, expiresAt: "2099-01-01T00:00:00Z" });
    await click(button("Renew") as HTMLButtonElement);
    await vi.waitFor(() => expect(apiFetch).toHaveBeenCalledWith("/api/v1/shop/engagement/membership/program"));
    await click(button("Create bill & renew") as HTMLButtonElement);
    releaseSale();
    await vi.waitFor(() => expect(sold).toEqual(["RETAIL:sale-1"]));
    expect(JSON.parse(String((sellCalls()[0]?.[1] as RequestInit).body))).toMatchObject({ action: "renew", membershipId: "m-1", feeRupees: 299, extendDays: 365 });

    await click(button("Renew") as HTMLButtonElement);
    await typeInto(document.querySelector("#membership-fee") as HTMLInputElement, "0");
    await click(button("Create bill & renew") as HTMLButtonElement);
    releaseSale();
    await vi.waitFor(() => expect(sold).toEqual(["RETAIL:sale-1", "RETAIL:sale-1"]));
    const second = sellCalls()[1]?.[1] as RequestInit;
    expect(JSON.parse(String(second.body))).toMatchObject({ feeRupees: 0 });
    // A new attempt is a new sale: its key differs from the first one's.
    expect((second.headers as Record<string, string>)["Idempotency-Key"]).not.toBe(
      ((sellCalls()[0]?.[1] as RequestInit).headers as Record<string, string>)["Idempotency-Key"],
    );
  });

  it("offers no renewal of a lifetime membership", async () => {
    await renderMembership({ status: "ACTIVE", membershipId: "m-1", isLifetime: true });
    expect(button("Renew")).toBeUndefined();
    expect(root.container.textContent).toContain("Lifetime membership");
  });
});

describe("wallet card", () => {
  it("hides top-up for an inactive wallet and keeps it disabled until an amount above 0", async () => {
    await root.render(
      <WalletCardBody customerId="c-1" engagement={{ wallet: { enabled: true, isActive: false } }} loading={false} canTopUp onError={() => undefined} onToppedUp={() => undefined} />,
    );
    expect(root.container.textContent).toBe("Store wallet is not active for this organization.");
    await root.render(
      <WalletCardBody customerId="c-1" engagement={{ wallet: { enabled: true, isActive: true, balancePaise: "50000" } }} loading={false} canTopUp onError={() => undefined} onToppedUp={() => undefined} />,
    );
    await click(button("Top up") as HTMLButtonElement);
    expect(button("Add to wallet")?.disabled).toBe(true);
    await typeInto(document.querySelector("#wallet-amount") as HTMLInputElement, "0");
    expect(button("Add to wallet")?.disabled).toBe(true);
    await typeInto(document.querySelector("#wallet-amount") as HTMLInputElement, "250");
    expect(button("Add to wallet")?.disabled).toBe(false);
  });
});
