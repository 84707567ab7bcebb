// The warehouse app mode flag as the address turns it on and the warehouse
// frame turns it off ("Back to Vantrel"). The flag lives in localStorage
// under the key `isWarehouseAppMode` reads (native-bridge); a copy in session
// storage is promoted by that reader.
import { isWarehouseAppMode, WAREHOUSE_APP_MODE_KEY } from "@/lib/shell/native-bridge";

const APP_MODE_ON = "1";

/** On: the lasting copy in localStorage. Off: both copies, so a session copy cannot bring it back. */
export function setWarehouseAppMode(on: boolean): void {
  try {
    if (on) localStorage.setItem(WAREHOUSE_APP_MODE_KEY, APP_MODE_ON);
    else localStorage.removeItem(WAREHOUSE_APP_MODE_KEY);
  } catch {
    // Storage refused: the mode stays as it was on this device.
  }
  if (on) return;
  try {
    sessionStorage.removeItem(WAREHOUSE_APP_MODE_KEY);
  } catch {
    // As above.
  }
}

function paramsOf(query: URLSearchParams | string | null | undefined): URLSearchParams {
  if (query instanceof URLSearchParams) return query;
  const text = query ?? "";
  return new URLSearchParams(text.startsWith("?") ? text.slice(1) : text);
}

/** Whether a query asks for the warehouse app: warehouse=1 or app=warehouse. */
export function queryAsksForWarehouseApp(query: URLSearchParams | string | null | undefined): boolean {
  const params = paramsOf(query);
  return params.get("warehouse") === "1" || params.get("app") === "warehouse";
}

/** Turns the mode on when the query asks for it (never off); answers whether the mode is on now. */
export function applyWarehouseAppModeFromQuery(query: URLSearchParams | string | null | undefined): boolean {
  if (queryAsksForWarehouseApp(query)) setWarehouseAppMode(true);
  return isWarehouseAppMode();
}
