// What users may type: validators that answer the message to show (or null),
// normalisers, and filters applied while a field is being typed in.
import { EMAIL_PATTERN, GSTIN_FORMAT_HINT, GSTIN_PATTERN, INPUT_LIMITS } from "@/lib/vocabulary/input-limits";

const L = INPUT_LIMITS;

export const VALIDATION_MESSAGES = {
  emailRequired: "Please enter your email address",
  emailTooLong: `Email must be at most ${L.EMAIL_MAX} characters`,
  emailInvalid: "Please enter a valid email address",
  passwordRequired: "Please enter your password",
  passwordTooShort: `Password must be at least ${L.PASSWORD_MIN} characters`,
  passwordTooLong: `Password must be at most ${L.PASSWORD_MAX} characters`,
  passwordHasSpaces: "Password cannot contain spaces",
  passwordNeedsLowercase: "Password must include a lowercase letter",
  passwordNeedsUppercase: "Password must include an uppercase letter",
  passwordNeedsNumber: "Password must include a number",
  phoneTooLong: `Phone must be at most ${L.PHONE_MAX} characters`,
  phoneDigits: "Enter a valid 10-digit mobile number",
  phoneIndianStart: "Indian mobile numbers start with 6, 7, 8, or 9",
  fillIn: (label: string) => `Please fill in ${label.toLowerCase()}`,
  tooShort: (label: string, min: number) => `${label} must be at least ${min} characters`,
  tooLong: (label: string, max: number) => `${label} must be at most ${max} characters`,
  orgNameLabel: "Organization name",
  customerNameLabel: "Customer name",
  defaultPersonLabel: "Name",
  pinRequired: "PIN code is required",
  pinDigits: `PIN code must be ${L.INDIAN_PIN_DIGITS} digits`,
  gstinLength: `GSTIN must be exactly ${L.GSTIN_LENGTH} characters`,
  gstinInvalid: `Enter a valid GSTIN (${GSTIN_FORMAT_HINT})`,
  displayNameSeparator: " · ",
} as const;

const M = VALIDATION_MESSAGES;

type Text = string | null | undefined;

export function isValidEmailFormat(text: Text): boolean {
  return EMAIL_PATTERN.test(text ?? "");
}

export function validateEmail(text: Text): string | null {
  const email = (text ?? "").trim();
  if (!email) return M.emailRequired;
  if (email.length > L.EMAIL_MAX) return M.emailTooLong;
  if (!isValidEmailFormat(email)) return M.emailInvalid;
  return null;
}

export function validateOptionalEmail(text: Text): string | null {
  return (text ?? "").trim() ? validateEmail(text) : null;
}

/** Checked as typed (not trimmed), in a fixed order so the first failing rule is shown. */
export function validatePassword(text: Text): string | null {
  const password = text ?? "";
  if (!password) return M.passwordRequired;
  if (password.length < L.PASSWORD_MIN) return M.passwordTooShort;
  if (password.length > L.PASSWORD_MAX) return M.passwordTooLong;
  if (/\s/.test(password)) return M.passwordHasSpaces;
  if (!/[a-z]/.test(password)) return M.passwordNeedsLowercase;
  if (!/[A-Z]/.test(password)) return M.passwordNeedsUppercase;
  if (!/[0-9]/.test(password)) return M.passwordNeedsNumber;
  return null;
}

/** The 10-digit local number: a 91 country code or a trunk 0 is dropped. */
function localMobileDigits(digits: string): string {
  if (digits.length === 12 && digits.startsWith("91")) return digits.slice(2);
  if (digits.length === 11 && digits.startsWith("0")) return digits.slice(1);
  return digits;
}

export function validatePhone(text: Text): string | null {
  const phone = (text ?? "").trim();
  if (!phone) return null;
  if (phone.length > L.PHONE_MAX) return M.phoneTooLong;
  const digits = phone.replace(/\D/g, "");
  if (digits.length < L.PHONE_MIN_DIGITS || digits.length > L.PHONE_MAX_DIGITS) return M.phoneDigits;
  const local = localMobileDigits(digits);
  if (local.length === 10 && !/^[6-9]/.test(local)) return M.phoneIndianStart;
  return null;
}

function validateName(text: Text, label: string, min: number, max: number): string | null {
  const name = (text ?? "").trim();
  if (!name) return M.fillIn(label);
  if (name.length < min) return M.tooShort(label, min);
  if (name.length > max) return M.tooLong(label, max);
  return null;
}

export function validatePersonName(text: Text, label: string = M.defaultPersonLabel): string | null {
  return validateName(text, label, L.PERSON_NAME_MIN, L.PERSON_NAME_MAX);
}

export function validateOrgName(text: Text): string | null {
  return validateName(text, M.orgNameLabel, L.ORG_NAME_MIN, L.ORG_NAME_MAX);
}

export function validateCustomerName(text: Text): string | null {
  const name = (text ?? "").trim();
  return name.length > L.CUSTOMER_NAME_MAX ? M.tooLong(M.customerNameLabel, L.CUSTOMER_NAME_MAX) : null;
}

export function validatePinCode(text: Text): string | null {
  const digits = (text ?? "").replace(/\D/g, "");
  if (!digits) return M.pinRequired;
  if (digits.length !== L.INDIAN_PIN_DIGITS) return M.pinDigits;
  return null;
}

export function validateGstin(text: Text): string | null {
  const gstin = normalizeGstin(text);
  if (!gstin) return null;
  if (gstin.length !== L.GSTIN_LENGTH) return M.gstinLength;
  if (!GSTIN_PATTERN.test(gstin)) return M.gstinInvalid;
  return null;
}

export function normalizeEmail(text: Text): string {
  return (text ?? "").trim().toLowerCase();
}

export function emailInputChars(text: Text): string {
  return (text ?? "").replace(/\s/g, "").slice(0, L.EMAIL_MAX);
}

export function phoneInputChars(text: Text): string {
  return (text ?? "").replace(/[^0-9+\- ()]/g, "").slice(0, L.PHONE_MAX);
}

export function phoneInputDigits(text: Text): string {
  return (text ?? "").replace(/\D/g, "").slice(0, 10);
}

/** The 10-digit local mobile number, or "" when the text does not hold one. */
export function indianLocalMobileDigits(text: Text): string {
  const local = localMobileDigits((text ?? "").replace(/\D/g, ""));
  return local.length === 10 ? local : "";
}

export function pinCodeInput(text: Text): string {
  return (text ?? "").replace(/\D/g, "").slice(0, L.INDIAN_PIN_DIGITS);
}

export function normalizeGstin(text: Text): string {
  return (text ?? "").trim().toUpperCase().replace(/\s/g, "");
}

export function gstinInput(text: Text): string {
  return normalizeGstin((text ?? "").replace(/[^A-Za-z0-9]/g, "")).slice(0, L.GSTIN_LENGTH);
}

/** "Asha · 98765 43210", or the name alone without a phone. */
export function customerDisplayName({ name, phone }: { name?: Text; phone?: Text }): string {
  const shownName = (name ?? "").trim();
  const shownPhone = (phone ?? "").trim();
  return shownPhone ? `${shownName}${M.displayNameSeparator}${shownPhone}` : shownName;
}
