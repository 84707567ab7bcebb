// A larger shop for the pull tests: copies of the fixture's first item,
// customer and bill added to a running stub's state, with ids that sort after
// the fixture's own. Enough to span several pages of a pull, not a seeded shop.
import type { StubState } from "../../../stub-server/src/state";

export interface BulkShop {
  itemIds: string[];
  customerIds: string[];
  billIds: string[];
}

const pad = (index: number) => String(index).padStart(6, "0");

export function addBulkShop(
  state: StubState,
  organizationId: string,
  counts: { items?: number; customers?: number; bills?: number },
): BulkShop {
  const { items, customers, sales } = state.data;
  const item = items.find((candidate) => candidate.organizationId === organizationId);
  const customer = customers.find((candidate) => candidate.organizationId === organizationId);
  const bill = sales.find((candidate) => candidate.organizationId === organizationId);
  if (!item || !customer || !bill) throw new Error("the fixture has no item, customer or bill to copy");
  const shop: BulkShop = { itemIds: [], customerIds: [], billIds: [] };
  const now = state.now();
  for (let index = 0; index < (counts.items ?? 0); index += 1) {
    const id = `x-item-${pad(index)}`;
    items.push({ ...item, id, name: `Bulk item ${index}`, sku: `BULK-${index}`, barcode: String(2_000_000_000_000 + index) });
    shop.itemIds.push(id);
  }
  for (let index = 0; index < (counts.customers ?? 0); index += 1) {
    const id = `x-customer-${pad(index)}`;
    customers.push({ ...customer, id, name: `Bulk customer ${index}`, phone: String(9_000_000_000 + index) });
    shop.customerIds.push(id);
  }
  for (let index = 0; index < (counts.bills ?? 0); index += 1) {
    const id = `x-bill-${pad(index)}`;
    const createdAt = new Date(now - (index % 300) * 86_400_000).toISOString();
    sales.push({ ...bill, id, billNumber: `BULK-${pad(index)}`, createdAt, items: bill.items.map((line) => ({ ...line })) });
    shop.billIds.push(id);
  }
  return shop;
}
