// Rupee amounts of the stub's records in whole paise, rounded as the app rounds them.
import { rupeesToPaise } from "../../web/lib/money/money.js";

export function paiseOf(rupees: number): number {
  return Number(rupeesToPaise(rupees));
}

/** An optional amount: null when none is given. */
export function optionalPaiseOf(rupees: number | null | undefined): number | null {
  return rupees === null || rupees === undefined ? null : paiseOf(rupees);
}
