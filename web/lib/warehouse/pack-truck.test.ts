import { afterEach, describe, expect, it, vi } from "vitest";

import { forgetOrganizationSessionSecrets, readSessionSecret, writeSessionSecret } from "@/lib/shell/organization-session-secrets";

import { packPrefsKey, parseRememberedTruck, rememberedTruckText, truckShownFor, truckToSendOnOpen, type RememberedTruck } from "./pack-truck";

const OWNER = "user-owner";
const SUPERVISOR = "user-supervisor";
const typedOnOrd1: RememberedTruck = { orderId: "ord-1", userId: OWNER, truckNumber: "MH12AB1234" };

describe("the remembered truck number", () => {
  it.each([
    ["the slip it was typed on, by its typist, not yet on the server", { id: "ord-1", truckNumber: null }, OWNER, "MH12AB1234", "MH12AB1234"],
    ["the same slip once the server holds it", { id: "ord-1", truckNumber: "mh12ab1234" }, OWNER, "MH12AB1234", null],
    ["another slip of the same user", { id: "po-101", truckNumber: null }, OWNER, "", null],
    ["another slip that has its own number", { id: "po-101", truckNumber: "KA01Z9" }, OWNER, "KA01Z9", null],
    ["the same slip opened by the next user of the device", { id: "ord-1", truckNumber: null }, SUPERVISOR, "", null],
  ] as const)("on %s", (_name, slip, userId, shown, sent) => {
    expect(truckShownFor(slip, typedOnOrd1, userId)).toBe(shown);
    expect(truckToSendOnOpen(slip, typedOnOrd1, userId)).toBe(sent);
  });

  it.each([
    ["a record of this board", rememberedTruckText(typedOnOrd1), typedOnOrd1],
    ["an older record that names no slip", JSON.stringify({ staffId: null, truckNumber: "10020" }), null],
    ["unreadable text", "{", null],
    ["nothing", null, null],
  ])("reads %s", (_name, text, expected) => {
    expect(parseRememberedTruck(text)).toEqual(expected);
  });
});

describe("signing out", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("forgets every organisation's truck number with the return PIN, and keeps the rest of the session", () => {
    const items = new Map<string, string>();
    vi.stubGlobal("sessionStorage", {
      get length() {
        return items.size;
      },
      key: (index: number) => [...items.keys()][index] ?? null,
      getItem: (key: string) => items.get(key) ?? null,
      setItem: (key: string, value: string) => void items.set(key, value),
      removeItem: (key: string) => void items.delete(key),
    });
    writeSessionSecret(packPrefsKey("org-a"), rememberedTruckText(typedOnOrd1));
    writeSessionSecret(packPrefsKey("org-b"), rememberedTruckText({ ...typedOnOrd1, orderId: "ord-9" }));
    writeSessionSecret("warehouse-supplier-return-pin", "1234");
    writeSessionSecret("something-else", "kept");
    forgetOrganizationSessionSecrets();
    expect(readSessionSecret(packPrefsKey("org-a"))).toBeNull();
    expect(readSessionSecret(packPrefsKey("org-b"))).toBeNull();
    expect(readSessionSecret("warehouse-supplier-return-pin")).toBeNull();
    expect(readSessionSecret("something-else")).toBe("kept");
  });
});
