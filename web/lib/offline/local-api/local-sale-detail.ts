// A bill made on this device that may not have reached the server yet, as the
// detail route answers it. Kept apart from the local API's answers (most of
// the offline layer's code): every bill's page on the sync hub asks this
// before it asks the server, and a bill just pushed, as the saved bill's page
// after a Save & print finds it, needs nothing more of the device.
import { getActiveOrganizationId } from "../../api/api-client";
import { withItemsAlias } from "../../invoices/invoice-doc";
import { invoiceDetailId, invoiceKindOfPath } from "./local-api-routes";
import { getLocalDb } from "../store/local-db";
import { isJsonObject, type JsonObject } from "../store/local-db-types";
import { textField } from "../store/record-fields";

/** A pending local sale for an invoice detail path (of the path's kind), as the detail route answers it, or null. */
export async function tryLoadLocalSaleDetail(path: string): Promise<{ sale: JsonObject } | null> {
  const id = invoiceDetailId(path);
  if (id === null) return null;
  const sale = await getLocalDb().getById<JsonObject>("sales", id);
  if (!isJsonObject(sale) || sale._pendingSync !== true) return null;
  const orgId = getActiveOrganizationId();
  if (orgId && textField(sale.organizationId) && sale.organizationId !== orgId) return null;
  const kind = invoiceKindOfPath(path);
  if (kind && (sale.invoiceKind === "RETAIL" ? "RETAIL" : "TAX") !== kind) return null;
  return { sale: withItemsAlias(sale) };
}
