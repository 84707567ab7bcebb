// Indian GST state codes and the GSTIN check character.
import { GSTIN_PATTERN } from "./input-limits.ts";

/** Two-digit GST state code -> state or territory (25 and 28 are no longer issued). */
export const GST_STATE_NAMES: Readonly<Record<string, string>> = {
  "01": "Jammu and Kashmir",
  "02": "Himachal Pradesh",
  "03": "Punjab",
  "04": "Chandigarh",
  "05": "Uttarakhand",
  "06": "Haryana",
  "07": "Delhi",
  "08": "Rajasthan",
  "09": "Uttar Pradesh",
  "10": "Bihar",
  "11": "Sikkim",
  "12": "Arunachal Pradesh",
  "13": "Nagaland",
  "14": "Manipur",
  "15": "Mizoram",
  "16": "Tripura",
  "17": "Meghalaya",
  "18": "Assam",
  "19": "West Bengal",
  "20": "Jharkhand",
  "21": "Odisha",
  "22": "Chhattisgarh",
  "23": "Madhya Pradesh",
  "24": "Gujarat",
  "26": "Dadra and Nagar Haveli and Daman and Diu",
  "27": "Maharashtra",
  "29": "Karnataka",
  "30": "Goa",
  "31": "Lakshadweep",
  "32": "Kerala",
  "33": "Tamil Nadu",
  "34": "Puducherry",
  "35": "Andaman and Nicobar Islands",
  "36": "Telangana",
  "37": "Andhra Pradesh",
  "38": "Ladakh",
  "97": "Other Territory",
};

const codeByLowerCaseName = new Map(
  Object.entries(GST_STATE_NAMES).map(([code, name]) => [name.toLowerCase(), code] as const),
);

/** The state code a GSTIN starts with, when its first two characters are digits. */
export function gstinStateCode(gstin: string | null | undefined): string | null {
  const prefix = (gstin ?? "").trim().slice(0, 2);
  return /^\d{2}$/.test(prefix) ? prefix : null;
}

/**
 * One or two digits become a two-digit code (padded, not checked against the
 * table); otherwise a state name in any case gives its code.
 */
export function normalizeStateCode(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  if (/^\d{1,2}$/.test(trimmed)) return trimmed.padStart(2, "0");
  return codeByLowerCaseName.get(trimmed.toLowerCase()) ?? null;
}

export function stateNameForCode(text: string | null | undefined): string | null {
  const code = normalizeStateCode(text);
  return code === null ? null : (GST_STATE_NAMES[code] ?? null);
}

const GSTIN_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

/**
 * The published GSTIN check: over 0-9A-Z, the first 14 characters weighted
 * 1, 2, 1, 2, ...; each product adds its quotient and remainder by 36; the
 * check character is (36 - sum mod 36) mod 36.
 */
export function isValidGstinChecksum(text: string | null | undefined): boolean {
  const gstin = (text ?? "").trim().toUpperCase();
  if (!GSTIN_PATTERN.test(gstin)) return false;
  let sum = 0;
  for (let position = 0; position < 14; position += 1) {
    const product = GSTIN_ALPHABET.indexOf(gstin.charAt(position)) * (position % 2 === 0 ? 1 : 2);
    sum += Math.floor(product / 36) + (product % 36);
  }
  return GSTIN_ALPHABET.charAt((36 - (sum % 36)) % 36) === gstin.charAt(14);
}
