// Limits and patterns shared by every form and by the checks on stored data.

export const INPUT_LIMITS = {
  PASSWORD_MIN: 8,
  PASSWORD_MAX: 128,
  EMAIL_MAX: 160,
  /** Characters, separators included. */
  PHONE_MAX: 20,
  PHONE_MIN_DIGITS: 10,
  PHONE_MAX_DIGITS: 15,
  PERSON_NAME_MIN: 2,
  PERSON_NAME_MAX: 100,
  ORG_NAME_MIN: 2,
  ORG_NAME_MAX: 100,
  ROLE_TITLE_MAX: 80,
  CUSTOM_BUSINESS_TYPE_MAX: 120,
  CUSTOMER_NAME_MAX: 100,
  SHIP_ADDRESS_MAX: 500,
  INDIAN_PIN_DIGITS: 6,
  GSTIN_LENGTH: 15,
  SHOP_BARCODE_MAX: 64,
} as const;

/**
 * State code, PAN (5 letters, 4 digits, 1 letter), entity number (1-9 or A-Z),
 * the fixed Z, and the check character.
 */
export const GSTIN_PATTERN = /^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$/;

/**
 * One at sign with no space or second at sign on either side, a dot after it,
 * and at least two characters after the last dot.
 */
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@.]{2,}$/;

const INPUT_HINT_TEXTS = {
  gstinFormat: "15 characters, e.g. 27AABCU9603R1ZM (2-digit state + PAN + entity code)",
  passwordRule: "8–128 characters with at least one uppercase letter, one lowercase letter, and one number",
} as const;

export const GSTIN_FORMAT_HINT = INPUT_HINT_TEXTS.gstinFormat;
export const PASSWORD_RULE_HINT = INPUT_HINT_TEXTS.passwordRule;
