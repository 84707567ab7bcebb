// The amount in words printed on the A4 tax invoice, in the Indian system
// (thousand, lakh, crore), without "and" inside the rupee words or hyphens.

const WORDS = {
  ones: [
    "",
    "One",
    "Two",
    "Three",
    "Four",
    "Five",
    "Six",
    "Seven",
    "Eight",
    "Nine",
    "Ten",
    "Eleven",
    "Twelve",
    "Thirteen",
    "Fourteen",
    "Fifteen",
    "Sixteen",
    "Seventeen",
    "Eighteen",
    "Nineteen",
  ],
  tens: ["", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"],
  zero: "Zero",
  hundred: "Hundred",
  thousand: "Thousand",
  lakh: "Lakh",
  crore: "Crore",
  rupees: "Rupees",
  paise: "Paise",
  and: "and",
  only: "Only",
  minus: "Minus",
} as const;

function belowHundred(n: number): string {
  if (n < 20) return WORDS.ones[n] ?? "";
  const units = n % 10;
  const tens = WORDS.tens[Math.floor(n / 10)] ?? "";
  return units === 0 ? tens : `${tens} ${WORDS.ones[units]}`;
}

function belowThousand(n: number): string {
  if (n < 100) return belowHundred(n);
  const rest = n % 100;
  const hundreds = `${WORDS.ones[Math.floor(n / 100)]} ${WORDS.hundred}`;
  return rest === 0 ? hundreds : `${hundreds} ${belowHundred(rest)}`;
}

/**
 * Words of a positive whole number. A crore count of 100 or more is itself
 * written in the Indian system ("One Hundred Crore", "One Lakh Crore"), so no
 * amount runs off the end of the word tables.
 */
function wholeWords(n: bigint): string {
  const parts: string[] = [];
  const crores = n / 10_000_000n;
  if (crores > 0n) parts.push(`${wholeWords(crores)} ${WORDS.crore}`);
  const lakhs = Number((n % 10_000_000n) / 100_000n);
  if (lakhs > 0) parts.push(`${belowHundred(lakhs)} ${WORDS.lakh}`);
  const thousands = Number((n % 100_000n) / 1_000n);
  if (thousands > 0) parts.push(`${belowHundred(thousands)} ${WORDS.thousand}`);
  const rest = Number(n % 1_000n);
  if (rest > 0) parts.push(belowThousand(rest));
  return parts.join(" ");
}

/**
 * "Rupees One Lakh Only", "Rupees Zero and Fifty Paise Only"; a negative
 * amount (a credit note) reads "Minus Rupees ... Only". A value that is not a
 * finite number reads as zero.
 */
export function amountInWordsIndian(rupees: number): string {
  const amount = Number.isFinite(rupees) ? rupees : 0;
  const magnitude = Math.abs(amount);
  let whole = Math.floor(magnitude);
  let paise = Math.round((magnitude - whole) * 100);
  if (paise === 100) {
    whole += 1;
    paise = 0;
  }
  const rupeeWords = whole === 0 ? WORDS.zero : wholeWords(BigInt(whole));
  const paiseWords = paise > 0 ? ` ${WORDS.and} ${belowHundred(paise)} ${WORDS.paise}` : "";
  const sign = amount < 0 && (whole > 0 || paise > 0) ? `${WORDS.minus} ` : "";
  return `${sign}${WORDS.rupees} ${rupeeWords}${paiseWords} ${WORDS.only}`;
}
