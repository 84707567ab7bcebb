// Loaded by the WebDriver into a page of the real program (bundled by
// tests/e2e/crash-safe.test.mjs): makes bills through the offline writes the
// counter uses, in the page's own local store and the shell's protected copy.
// The bundle's network check always answers offline (see
// shell-offline-probe-network.ts), so this copy of the modules never syncs:
// the application's own sync scheduler sends the bills, as it would after a
// bill made at the counter.
import { getActiveBranchId, setActiveBranchId, setActiveOrganizationId } from "@/lib/api/api-client";
import { ALL_BRANCHES_ID } from "@/lib/contract/server-contract";
import { createOfflineSale, upsertCustomerOffline } from "@/lib/offline/writes/offline-writes";
import { getLocalDb } from "@/lib/offline/store/local-db";
import { registerOfflineSessionHandoffs } from "@/lib/offline/session/session-handoffs";

export interface ProbeBill {
  orgId: string;
  branchId: string;
  clientId: string;
  inventoryItemId: string;
  qty: number;
}

/** Makes one bill; answers its id and local number once it is saved (the cashier is told so then). */
async function bill(input: ProbeBill): Promise<{ id: string; billNumber: string }> {
  registerOfflineSessionHandoffs({
    activeOrganization: () => ({ id: input.orgId, name: null, timeZone: null }),
    isOrganizationOfSignedInUser: (orgId) => orgId === input.orgId,
  });
  setActiveOrganizationId(input.orgId);
  const branch = getActiveBranchId();
  if (!branch || branch === ALL_BRANCHES_ID) setActiveBranchId(input.branchId);
  const sale = await createOfflineSale(input.orgId, {
    clientId: input.clientId,
    invoiceKind: "TAX",
    paymentMethod: "CASH",
    totalRupees: input.qty * 450,
    items: [{ inventoryItemId: input.inventoryItemId, name: "Engine Oil 1L", qty: input.qty, priceRupees: 450 }],
  });
  return { id: sale.id, billNumber: sale.billNumber };
}

/** Adds a customer (a write that waits for the store's quiet time before it goes to the shell); answers its id. */
async function customer(input: { orgId: string; clientId: string; name: string; phone: string }): Promise<{ id: string }> {
  registerOfflineSessionHandoffs({
    activeOrganization: () => ({ id: input.orgId, name: null, timeZone: null }),
    isOrganizationOfSignedInUser: (orgId) => orgId === input.orgId,
  });
  setActiveOrganizationId(input.orgId);
  const record = await upsertCustomerOffline(input.orgId, { clientId: input.clientId, name: input.name, phone: input.phone });
  return { id: String(record.id) };
}

/**
 * Stores `count` customers as a page of a pull does (no outbox items): what
 * the store then saves to the shell is a large change set, under way when a
 * bill comes right after.
 */
async function pulledCustomers(input: { orgId: string; prefix: string; count: number }): Promise<number> {
  const note = "Regular customer since the shop opened; credit limit agreed with the owner. ".repeat(4);
  const rows = Array.from({ length: input.count }, (_, index) => {
    const id = `${input.prefix}-${index + 1}`;
    return { id, orgId: input.orgId, data: { id, name: `Pulled customer ${index + 1}`, phone: null, notes: note } };
  });
  await getLocalDb().putAll("customers", rows);
  return rows.length;
}

(window as unknown as { __shellOfflineProbe: unknown }).__shellOfflineProbe = { bill, customer, pulledCustomers };
