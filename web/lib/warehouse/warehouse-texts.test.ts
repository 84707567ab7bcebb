import { describe, expect, it } from "vitest";

import { floorText, joinedWords, partialWords, plainWords, serverWords } from "./floor-words";
import { PACK_TEXTS, WHOLESALE_ORDER_TEXTS } from "../../../stub-server/src/routes/wholesale-order-states";
import { isOtherProductRefusal, translateWarehouseServerMessage, WAREHOUSE_SERVER_MESSAGES } from "./warehouse-server-messages";
import { fillWarehouseText, WAREHOUSE_TEXT_KEYS, WAREHOUSE_TEXTS, warehouseText } from "./warehouse-texts";

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

describe("the floor text tables", () => {
  it("hold the same 164 keys in the same order, none empty", () => {
    expect(new Set(WAREHOUSE_TEXT_KEYS).size).toBe(164);
    for (const table of Object.values(WAREHOUSE_TEXTS)) {
      expect(Object.keys(table)).toEqual([...WAREHOUSE_TEXT_KEYS]);
      for (const key of WAREHOUSE_TEXT_KEYS) expect(table[key].trim(), key).not.toBe("");
    }
  });

  it("give every key the same placeholders in both languages", () => {
    for (const key of WAREHOUSE_TEXT_KEYS) {
      expect(placeholders(WAREHOUSE_TEXTS.hinglish[key]), key).toEqual(placeholders(WAREHOUSE_TEXTS.en[key]));
    }
  });

  it("fill every occurrence of a placeholder and leave unknown names as written", () => {
    expect(fillWarehouseText("{count} of {count} ({other})", { count: 3 })).toBe("3 of 3 ({other})");
    expect(warehouseText("en", "partialRejected", { ok: 2, rejected: 1, reason: "Bundle not found" })).toBe(
      "2 added, 1 rejected. Bundle not found",
    );
    expect(warehouseText("hinglish", "cartonPaused", { code: "PKG-7", status: "Hold" })).toBe("PKG-7 Hold hai");
    expect(warehouseText("en", "removeReasonDamagedValue")).toBe("Damaged goods");
  });
});

describe("server refusals in the floor's language", () => {
  it("has the twenty-one known texts", () => {
    expect(Object.keys(WAREHOUSE_SERVER_MESSAGES)).toHaveLength(21);
  });

  it.each([
    ["Galat saman — ye item is slip par nahi hai", "Wrong item — it is not on this slip", "Galat saman — ye item is slip par nahi hai"],
    [
      "SLIP_LINE_FULL",
      "This item is already complete on the slip. Scan the same barcode again or tap Add extra.",
      "Ye item slip par poora ho chuka hai. Extra ke liye wahi barcode dubara scan karo ya Add extra dabao.",
    ],
    [
      "Extra saman — slip se zyada ho jayega",
      "This item is already complete on the slip. Scan the same barcode again or tap Add extra.",
      "Ye item slip par poora ho chuka hai. Extra ke liye wahi barcode dubara scan karo ya Add extra dabao.",
    ],
    ["Ye carton pehle se load hai", "This packaging is already loaded", "Ye packaging pehle se load hai"],
    ["Draft slip — office se finalize karwao, phir load karo", "Draft slip — the office must finalize it before loading", "Draft slip — load se pehle office finalize kare"],
    ["This bundle is already in a packaging", "This bundle is already in a packaging", "Ye bundle pehle se packaging mein hai"],
    ["Ye bundle ab pack nahi ho sakta", "This bundle cannot be packed now", "Ye bundle ab pack nahi ho sakta"],
    ["  Bundle not found \n", "Bundle not found", "Bundle nahi mila"],
    [
      "Packaging already loaded — use return flow",
      "Packaging already loaded — cannot remove here",
      "Packaging load ho chuki — yahan se nahi nikal sakte",
    ],
    [" Ye bundle pehle se packaging PKG-0042 mein hai ", "This bundle is already in packaging PKG-0042", "Ye bundle pehle se packaging PKG-0042 mein hai"],
    ["  Server busy, try later ", "  Server busy, try later ", "  Server busy, try later "],
    ["constructor", "constructor", "constructor"],
  ])("%j", (message, en, hinglish) => {
    expect(translateWarehouseServerMessage("en", message)).toBe(en);
    expect(translateWarehouseServerMessage("hinglish", message)).toBe(hinglish);
  });
});

describe("the server's floor refusals", () => {
  // A text said in Hinglish by the server must never reach the English screen as it is.
  const hinglish = [...Object.values(PACK_TEXTS), WHOLESALE_ORDER_TEXTS.draftNeedsOffice]
    .map((entry) => (typeof entry === "function" ? entry("PKG-00001") : entry))
    .filter((text) => /\b(hai|nahi|karo|mein|kholo)\b/.test(text));
  it.each(hinglish)("%j is said in English on the English screen", (message) => {
    const english = translateWarehouseServerMessage("en", message);
    expect(english).not.toBe(message);
    expect(english).not.toMatch(/\b(hai|nahi|karo|mein|kholo)\b/);
  });

  it("knows the refusal of a pack that holds another product", () => {
    expect(isOtherProductRefusal(` ${PACK_TEXTS.oneProduct} `)).toBe(true);
    expect(isOtherProductRefusal(PACK_TEXTS.wrongItem)).toBe(false);
  });
});

describe("status words follow the floor's language", () => {
  const refusal = partialWords(2, 1, serverWords("Bundle not found"));
  it.each([
    ["en", "2 added, 1 rejected. Bundle not found", "No connection — this scan did not count. Scan it again when you are online."],
    ["hinglish", "2 added, 1 rejected. Bundle nahi mila", "Internet nahi hai — ye scan count nahi hua. Online hone par dobara scan karo."],
  ] as const)("say a line kept before a switch in %s", (language, partial, notCounted) => {
    expect(refusal(language)).toBe(partial);
    expect(floorText("scanNotCounted")(language)).toBe(notCounted);
    expect(joinedWords(floorText("syncResult", { ok: 1, failed: 0 }), plainWords("·"))(language)).toBe("Sync: 1 ok, 0 pending ·");
  });
});
