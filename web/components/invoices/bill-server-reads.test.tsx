// @vitest-environment jsdom
// A bill saved on this device and not yet pushed is unknown to the server: the
// saved bill's page (opened at once by Save & print) must not ask the server
// for its staff history or returns, which would answer "not found" and be
// tried again; once the bill is on the server both are asked, once each,
// except the returns of a bill whose push from that page took it there: the
// server has only the device's own, which the local store holds.
import { QueryClient } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ToastProvider } from "@/components/providers/toast-provider";
import { billServerReads, isBillOnServer } from "@/lib/invoices/invoice-history-rules";
import { TestRoot } from "@/tests/support/test-root";

const apiFetch = vi.hoisted(() => vi.fn<(path: string, init?: RequestInit) => Promise<unknown>>());
vi.mock("@/lib/api/api-client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/api/api-client")>()),
  apiFetch,
}));
// The page helpers the staff card shares bring the router along; nothing here navigates.
vi.mock("next/navigation", () => ({ useRouter: () => ({}), usePathname: () => "/", useSearchParams: () => new URLSearchParams() }));

const { SalesStaffCard } = await import("./sales-staff-card");
const { InvoiceReturnsPanel } = await import("./invoice-returns-panel");

const SALE = "local-sale-1";
let root: TestRoot | null = null;

afterEach(async () => {
  await root?.unmount();
  root = null;
  apiFetch.mockReset();
});

async function showBill(client: QueryClient, record: Record<string, unknown>, shownPending = false) {
  const reads = billServerReads(isBillOnServer(record), shownPending);
  await root!.render(
    <ToastProvider>
      <InvoiceReturnsPanel organizationId="org-1" saleId={SALE} askServer={reads.returns} />
      <SalesStaffCard organizationId="org-1" saleId={SALE} salesBoyName="Ravi" correctedAt={null} canReassign={false} onServer={reads.staffHistory} onChanged={() => undefined} />
    </ToastProvider>,
    client,
  );
}

const asked = () => apiFetch.mock.calls.map(([path]) => path);

describe("the saved bill's page before and after its push", () => {
  it("asks the server nothing of a pending bill, and each read once when it is on the server", async () => {
    apiFetch.mockImplementation(async (path) => (path.startsWith("/api/v1/shop/returns") ? { items: [] } : { salesBoyName: "Ravi", staffId: null, history: [] }));
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    root = new TestRoot();
    await showBill(client, { id: SALE, _pendingSync: true });
    expect(asked()).toEqual([]);
    expect(root.container.textContent).toContain("Ravi");

    await showBill(client, { id: SALE });
    await vi.waitFor(() => expect(asked()).toHaveLength(2));
    expect(asked().sort()).toEqual([`/api/v1/shop/returns?shopSaleId=${SALE}`, `/api/v1/shop/sales/${SALE}/staff`]);
  });

  it("asks only the staff history once the page's own push took the bill to the server", async () => {
    apiFetch.mockImplementation(async (path) => (path.startsWith("/api/v1/shop/returns") ? { items: [] } : { salesBoyName: "Ravi", staffId: null, history: [] }));
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    root = new TestRoot();
    await showBill(client, { id: SALE, _pendingSync: true }, true);
    await showBill(client, { id: SALE }, true);
    await vi.waitFor(() => expect(asked()).toHaveLength(1));
    await client.invalidateQueries();
    expect(asked()).toEqual([`/api/v1/shop/sales/${SALE}/staff`, `/api/v1/shop/sales/${SALE}/staff`]);
  });
});
