// @vitest-environment jsdom
// "Redeem gift card": a short code is refused without asking the server, an
// unknown code says so, and a found card's code (upper case, as typed, "/"
// and all) is what the bill keeps.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";
import { click, TestRoot, typeInto } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
}));

const { GiftCardDialog } = await import("./gift-card-dialog");

let root: TestRoot;
const applied: string[] = [];

beforeEach(async () => {
  applied.length = 0;
  apiFetch.mockReset();
  apiFetch.mockImplementation(async (path) => {
    if (new URL(path, "http://x").searchParams.get("code") === "GIFT-25/A1") return { code: "GIFT-25/A1", balanceRupees: 750 };
    throw new ApiClientError(404, "NOT_FOUND", "Gift card not found");
  });
  root = new TestRoot();
  await root.render(
    <GiftCardDialog orgId="org-1" open onOpenChange={() => undefined} appliedCode="" onApply={(code) => applied.push(code)} money={(rupees) => `₹${rupees}`} />,
  );
});
afterEach(async () => {
  await root.unmount();
});

const field = () => document.querySelector('[aria-label="Gift card code"]') as HTMLInputElement;
const button = (text: string) => [...document.querySelectorAll("button")].find((candidate) => candidate.textContent === text) as HTMLButtonElement;
const error = () => document.querySelector('[data-testid="gift-card-error"]')?.textContent ?? null;

describe("gift card dialog", () => {
  it("refuses a short code, reports an unknown one and keeps a found card's code", async () => {
    await typeInto(field(), "gc1");
    await click(button("Lookup"));
    expect(error()).toBe("Enter at least 4 characters");
    expect(apiFetch).not.toHaveBeenCalled();

    await typeInto(field(), "gift-25/a2");
    await click(button("Lookup"));
    await vi.waitFor(() => expect(error()).toBe("Gift card not found"), { timeout: 5_000 });
    expect(button("Apply gift card").disabled).toBe(true);

    await typeInto(field(), "gift-25/a1");
    expect(field().value).toBe("GIFT-25/A1");
    await click(button("Lookup"));
    await vi.waitFor(() => expect(document.querySelector('[data-testid="gift-card-found"]')?.textContent).toBe("GIFT-25/A1 · Balance ₹750"), { timeout: 5_000 });
    expect(apiFetch).toHaveBeenLastCalledWith("/api/v1/shop/engagement/gift-cards/lookup?code=GIFT-25%2FA1");
    await click(button("Apply gift card"));
    expect(applied).toEqual(["GIFT-25/A1"]);
  });
});
