// The server's refusals of floor actions, said in the floor's language. The
// server answers in a mix of Hinglish and English, and still speaks of
// "cartons" where the floor now says "packaging"; each known text maps to one
// sentence per language.
import type { WarehouseLanguage } from "@/lib/vocabulary/warehouse-language";

export interface WarehouseServerMessage {
  en: string;
  hinglish: string;
}

const SLIP_LINE_FULL: WarehouseServerMessage = {
  en: "This item is already complete on the slip. Scan the same barcode again or tap Add extra.",
  hinglish: "Ye item slip par poora ho chuka hai. Extra ke liye wahi barcode dubara scan karo ya Add extra dabao.",
};

/**
 * The server's refusal of a bundle whose packaging already holds another
 * product: with two scanners on one slip, another user's bundle can reach a
 * packaging first, and the board then sends the scan once more into the pack
 * of its own product.
 */
export const OTHER_PRODUCT_REFUSAL = "Is PKG mein doosra product nahi — naya PKG kholo ya us product ka PKG chuno";

/** Whether a refusal is the one above. */
export function isOtherProductRefusal(message: string): boolean {
  return message.trim() === OTHER_PRODUCT_REFUSAL;
}

/** Keyed by the server's text, trimmed. */
export const WAREHOUSE_SERVER_MESSAGES: Readonly<Record<string, WarehouseServerMessage>> = {
  "Galat saman — ye item is slip par nahi hai": {
    en: "Wrong item — it is not on this slip",
    hinglish: "Galat saman — ye item is slip par nahi hai",
  },
  "Extra saman — slip se zyada ho jayega": SLIP_LINE_FULL,
  SLIP_LINE_FULL,
  [OTHER_PRODUCT_REFUSAL]: {
    en: "This packaging holds another product — open a new packaging or choose that product's packaging",
    hinglish: "Is PKG mein doosra product nahi — naya PKG kholo ya us product ka PKG chuno",
  },
  "Ye carton doosri slip par hai": {
    en: "This packaging belongs to another slip",
    hinglish: "Ye packaging doosri slip par hai",
  },
  "Draft slip — office se finalize karwao, phir load karo": {
    en: "Draft slip — the office must finalize it before loading",
    hinglish: "Draft slip — load se pehle office finalize kare",
  },
  "This slip cannot be packed or loaded now": {
    en: "This slip cannot be packed or loaded now",
    hinglish: "Is slip par abhi packing ya loading nahi ho sakti",
  },
  "Ye carton load ho chuka hai": { en: "This packaging is already loaded", hinglish: "Ye packaging load ho chuka hai" },
  "Ye carton pehle se load hai": { en: "This packaging is already loaded", hinglish: "Ye packaging pehle se load hai" },
  "Ye carton hold par hai — pehle Resume dabao": {
    en: "This packaging is on hold — press Resume first",
    hinglish: "Ye packaging hold par hai — pehle Resume dabao",
  },
  "Ye carton full hai — Resume karo ya naya carton kholo": {
    en: "This packaging is full — resume it or open a new packaging",
    hinglish: "Ye packaging full hai — Resume karo ya naya packaging kholo",
  },
  "Ye bundle pehle se carton mein hai": {
    en: "This bundle is already in a packaging",
    hinglish: "Ye bundle pehle se packaging mein hai",
  },
  "This bundle is already in a packaging": {
    en: "This bundle is already in a packaging",
    hinglish: "Ye bundle pehle se packaging mein hai",
  },
  "Ye bundle ab pack nahi ho sakta": {
    en: "This bundle cannot be packed now",
    hinglish: "Ye bundle ab pack nahi ho sakta",
  },
  "Carton khali hai — pehle saman scan karo": {
    en: "Packaging is empty — scan a bundle barcode first",
    hinglish: "Packaging khali hai — pehle bundle scan karo",
  },
  "Poora slip load nahi hua — pehle saare carton load karo": {
    en: "The slip is not fully loaded yet",
    hinglish: "Poora slip load nahi hua — pehle saari packaging load karo",
  },
  "Carton kisi slip par nahi hai": { en: "This packaging is not on a slip", hinglish: "Packaging kisi slip par nahi hai" },
  "Bundle is not in this packaging": {
    en: "This bundle is not in the selected packaging",
    hinglish: "Ye bundle is packaging mein nahi hai",
  },
  "Bundle is not in a packaging": {
    en: "This bundle is not in any open packaging",
    hinglish: "Ye bundle kisi open packaging mein nahi hai",
  },
  "Bundle not found": { en: "Bundle not found", hinglish: "Bundle nahi mila" },
  "Packaging already loaded — use return flow": {
    en: "Packaging already loaded — cannot remove here",
    hinglish: "Packaging load ho chuki — yahan se nahi nikal sakte",
  },
};

// The server names the packaging a bundle already sits in.
const ALREADY_IN_PACKAGING = /^Ye bundle pehle se packaging (.+) mein hai$/;

/**
 * The server's message in the floor's language: a known text by its trimmed
 * form; the "already in packaging <code>" refusal with its code; anything else
 * exactly as the server sent it.
 */
export function translateWarehouseServerMessage(language: WarehouseLanguage, message: string): string {
  const trimmed = message.trim();
  const known = Object.prototype.hasOwnProperty.call(WAREHOUSE_SERVER_MESSAGES, trimmed)
    ? WAREHOUSE_SERVER_MESSAGES[trimmed]
    : undefined;
  if (known) return known[language];
  const inPackaging = ALREADY_IN_PACKAGING.exec(trimmed);
  if (inPackaging) return language === "en" ? `This bundle is already in packaging ${inPackaging[1]}` : trimmed;
  return message;
}
