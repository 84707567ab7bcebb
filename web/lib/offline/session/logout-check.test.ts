import { describe, expect, it } from "vitest";

import { LOGOUT_CHECK_TEXTS, unsyncedBillCount } from "./logout-check";
import type { OutboxItem } from "../store/local-db-types";

type Row = Pick<OutboxItem, "kind" | "status">;

describe("the bills a logout asks about", () => {
  it("counts bills the server has not taken, whatever their trip's state, and nothing else", () => {
    const rows: Row[] = [
      { kind: "sale.create", status: "PENDING" },
      { kind: "sale.create", status: "SYNCING" },
      { kind: "sale.create", status: "ERROR" },
      { kind: "sale.create", status: "DEAD" },
      { kind: "sale.create", status: "DONE" },
      { kind: "sale.create", status: "DISMISSED" },
      { kind: "return.create", status: "PENDING" },
      { kind: "customer.upsert", status: "PENDING" },
    ];
    expect(unsyncedBillCount(rows)).toBe(4);
    expect(unsyncedBillCount([])).toBe(0);
  });

  it("says how many wait, in one bill's words and in several's", () => {
    expect(LOGOUT_CHECK_TEXTS.question(1)).toBe("1 bill has not synced yet. It stays on this device and uploads after you sign in again. Log out now?");
    expect(LOGOUT_CHECK_TEXTS.question(3)).toBe("3 bills have not synced yet. They stay on this device and upload after you sign in again. Log out now?");
  });
});
