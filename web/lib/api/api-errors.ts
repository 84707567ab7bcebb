// The error model of the API client: the error classes, and the chain that
// turns whatever the server said into one sentence a shop user can act on.
// Every fixed text is data in the tables below; the chain only decides which
// table answers.
import { API_ERROR_CODES, type ApiErrorCode } from "../contract/server-contract";
import { browserIsOnline } from "../shell/browser-online";

export { API_ERROR_CODES, type ApiErrorCode };

/** Codes the client gives errors that did not come from the server. */
export const CLIENT_ERROR_CODES = {
  REQUEST_TIMEOUT: "REQUEST_TIMEOUT",
  DOWNLOAD_FAILED: "DOWNLOAD_FAILED",
} as const;

export const GENERIC_ERROR_TEXT = "Something went wrong. Please try again.";

export const FETCH_TIMEOUT_MESSAGE = "Request timed out — check your connection and try again.";

/** A server answer (or a time-out) turned into a user text. */
export class ApiClientError extends Error {
  override readonly name = "ApiClientError";
  /** HTTP status; 408 for a request that timed out. */
  readonly status: number;
  /** The envelope's error code, or "UNKNOWN", "REQUEST_TIMEOUT", "DOWNLOAD_FAILED". */
  readonly code: string;
  /** The envelope's error details as the server sent them. */
  readonly details: unknown;

  constructor(status: number, code: string, message: string, details?: unknown) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

/** Thrown by the fetch wrapper when its time-out fires before an answer. */
export class FetchTimeoutError extends Error {
  override readonly name = "FetchTimeoutError";

  constructor() {
    super(FETCH_TIMEOUT_MESSAGE);
  }
}

// ---------------------------------------------------------------------------
// Tables

/** User text per error code; codes without one fall through to the message. */
export const ERROR_CODE_TEXTS: Readonly<Partial<Record<ApiErrorCode, string>>> = {
  UNAUTHORIZED: "Please sign in to continue.",
  INVALID_CREDENTIALS: "Email or password is incorrect. Please try again.",
  EMAIL_NOT_VERIFIED: "Please verify your email before signing in. Check your inbox for the verification link.",
  EMAIL_EXISTS: "This email is already registered. Try signing in or use Forgot password.",
  EMAIL_SEND_FAILED: "We couldn't send the verification email. Please try again in a few minutes.",
  ALREADY_VERIFIED: "Your email is already verified. You can sign in.",
  INVALID_TOKEN: "This link has expired or is invalid. Request a new one.",
  INVALID_REFRESH: "Your session expired. Please sign in again.",
  SESSION_STALE: "Your session is out of date. Please refresh the page or sign in again.",
  SESSION_NOT_CREATED: "Sign-in succeeded but your session could not start. Please try again.",
  NO_PASSWORD: "This account doesn't use a password yet. Set one in Profile if you want email login.",
  OAUTH_NO_PASSWORD:
    "This account uses Google sign-in. Use Forgot password to set an email password, or continue with Google.",
  INVALID_PASSWORD: "Your current password is incorrect.",
  RATE_LIMITED: "Too many attempts. Please wait a minute and try again.",
  CONFIRM_MISMATCH: "Business name doesn't match. Type it exactly as shown.",
  NO_DATA: "Backup file is empty. Nothing to upload.",
  INVALID_PAIRING: "Pairing code is incorrect.",
  PAIRING_EXPIRED: "Pairing code expired. Generate a new one on desktop.",
  INTERNAL_ERROR: GENERIC_ERROR_TEXT,
  UNKNOWN: GENERIC_ERROR_TEXT,
  NO_FILE: "Please choose a file to upload.",
  INVALID_FILE: "This file type isn't supported.",
  FILE_TOO_LARGE: "File is too large. Maximum size is 20 MB.",
  STORAGE_UNAVAILABLE: "File storage isn't available right now. Try again later.",
  DATABASE_BUSY: "The system is busy saving data. Wait a moment and try again.",
  CORS_FORBIDDEN: "This request isn't allowed from this app.",
  ORG_REQUIRED: "Please select a business first.",
  ORG_LIMIT: "Wholesale Vantrel supports one business per account. You can't add another organization.",
  SHOP_SECTOR_REQUIRED: "Please choose your shop type (for example grocery, pharmacy, or clothing).",
  INVALID_BRANCH: "This branch isn't available. Choose another branch.",
  ORG_WRONG_VERTICAL: "This page isn't available for your organization type.",
  ORG_SETUP_INCOMPLETE: "Finish organization setup on your dashboard before continuing.",
  FORBIDDEN: "You don't have permission to do this. Ask your owner or manager.",
  NOT_FOUND: "The item you're looking for wasn't found.",
  CONFLICT: "This already exists. Check for duplicates and try again.",
  VALIDATION_ERROR: "Please check your input and try again.",
  DUPLICATE_EXPENSE: "A similar expense was already recorded. Check before adding again.",
  UNKNOWN_KIND: "Sync failed because of an unknown action. Refresh and try again.",
};

/** Exact server messages (trimmed) and the user text that replaces each. */
export const SERVER_MESSAGE_TEXTS: Readonly<Record<string, string>> = {
  "Owner access required": "Only the business owner can do this.",
  "Authentication required": "Please sign in to continue.",
  "Not a member of this organization": "You're not a member of this business.",
  "Insufficient permissions": "You don't have permission to do this. Ask your owner or manager.",
  "Viewers cannot change project data": "Viewers can't change work order data. Ask your owner for edit access.",
  "Not allowed to change customer credit": "You don't have permission to change customer credit.",
  "Organization not found": "Business not found.",
  "Invalid or expired invitation": "This invitation is invalid or has expired. Ask for a new one.",
  "Please log in to accept this invitation": "Please sign in to accept this invitation.",
  "Only the work order owner can invite partners": "Only the work order owner can invite partners.",
  "Project not found": "Work order not found.",
  "Vendor not found": "Vendor not found.",
  "Staff member not found": "Staff member not found.",
  "Branch not found": "Branch not found.",
  "Invoice not found": "Invoice not found.",
  "Expense not found": "Expense not found.",
  "Document not found": "Document not found.",
  "Extraction not found": "Scanned document not found.",
  "Not assigned to this project": "You're not assigned to this work order.",
  "Not found": "The item you're looking for wasn't found.",
  "Barcode is required": "Scan or enter a barcode.",
  "Invalid bill barcode": "This isn't a valid bill barcode.",
  "No invoice found for this bill barcode": "No invoice found for this bill barcode.",
  "Bill number is required": "Enter a bill number.",
  "No invoice found for this bill number": "No invoice found for this bill number.",
  "This invoice cannot be returned": "This invoice can't be returned.",
  "Sale not found": "Invoice not found.",
  "Sale total must be greater than zero": "Bill total must be greater than zero. Add items first.",
  "One or more inventory items were not found":
    "Some products on this bill are no longer in inventory. Remove them and try again.",
  "Item name is required": "Item name is required.",
  "This barcode is already used by another product": "This barcode is already used by another product.",
  "Inventory item not found": "Product not found in inventory.",
  "No rows to import": "The file has no rows to import.",
  "Maximum 500 rows per import": "You can import up to 500 rows at a time. Split your file.",
  "Value must be non-negative": "Value can't be negative.",
  "Add at least one item": "Add at least one item.",
  "Item not found": "Item not found.",
  "Select at least one item to merge": "Select at least one item to merge.",
  "Keep item not found": "The item to keep wasn't found.",
  "One or more merge items not found": "Some of the items to merge weren't found. Refresh and try again.",
  "Customer name must be at least 2 characters": "Customer name must be at least 2 characters.",
  "Customer credit not found": "Customer credit not found.",
  "Customer not found": "Customer not found.",
  "Credit limit exceeded for this customer": "This customer's credit limit would be exceeded.",
  "Payment amount must be greater than zero": "Payment amount must be greater than zero.",
  "Customer credit account not found": "Customer credit account not found.",
  "Payment exceeds outstanding balance": "Payment is more than the outstanding balance.",
  "No outstanding balance to remind": "This customer has no outstanding balance to remind about.",
  "Held bill not found": "Held bill not found.",
  "Held bill is no longer active": "This held bill is no longer active.",
  "Held bill has expired": "This held bill has expired. Start a new bill.",
  "Held bill is not active": "This held bill is not active.",
  "Purchase total must be greater than zero": "Purchase total must be greater than zero.",
  "Supplier name is required": "Supplier name is required.",
  "Purchase not found": "Purchase not found.",
  "Add at least one product": "Add at least one product.",
  "Supplier not found": "Supplier not found.",
  "Cannot edit a cancelled purchase": "A cancelled purchase can't be edited.",
  "Purchase already cancelled": "This purchase is already cancelled.",
  "Cannot pay a cancelled purchase": "A cancelled purchase can't be paid.",
  "Payment exceeds purchase total": "Payment is more than the purchase total.",
  "Product name is required": "Product name is required.",
  "Product name is too long": "Product name is too long (max 160 characters).",
  "Add at least one variant": "Add at least one variant.",
  "Add at least one size": "Add at least one size.",
  "Each variant needs a size (or a variant name)": "Each variant needs a size or a variant name.",
  "Product not found": "Product not found.",
  "Offer not found": "Offer not found.",
  "Category name is required": "Category name is required.",
  "Category name must be at least 2 characters": "Category name must be at least 2 characters.",
  "Category name is too long": "Category name is too long (max 60 characters).",
  "Only custom categories can be removed": "Only categories you added can be removed.",
  "Category not found": "Category not found.",
  "Amount must be greater than zero": "Amount must be greater than zero.",
  "Expense name is required": "Expense name is required.",
  "Recurring expense not found": "Recurring expense not found.",
  "Payment not found": "Payment not found.",
  "This month is already paid — reopen it first": "This month is already paid. Reopen it first.",
  "Return receipt not found": "Return receipt not found.",
  "Select at least one item to return": "Select at least one item to return.",
  "The same line was submitted twice": "The same line was added twice. Remove the duplicate and try again.",
  "This item is not on the original invoice": "This item is not on the original invoice.",
  "No valid return quantities": "Enter a return quantity for at least one item.",
  "Pick at least one replacement product for an exchange": "Pick at least one replacement product for the exchange.",
  "Replacement product was not found in stock": "The replacement product isn't in stock.",
  "Could not allocate a return number": "Could not create a return number. Please try again.",
  "Not allowed to manage inventory": "You don't have permission to manage inventory.",
  "Not allowed to view staff attendance": "You don't have permission to view staff attendance.",
  "Not allowed to view all sales": "You don't have permission to view all sales.",
  "Not allowed to view sales": "You don't have permission to view sales.",
  "Not allowed to manage deliveries": "You don't have permission to manage deliveries.",
  "Not allowed to view deliveries": "You don't have permission to view deliveries.",
  "Not allowed to update delivery status": "You don't have permission to update delivery status.",
  "Not allowed to create invoices": "You don't have permission to create invoices.",
  "Not allowed to process returns": "You don't have permission to process returns.",
  "Not allowed to scan": "You don't have permission to scan here.",
  "Not allowed to view this invoice": "You don't have permission to view this invoice.",
  "Not allowed to view attendance": "You don't have permission to view attendance.",
  "Not allowed to sync this action": "You don't have permission to sync this change.",
  "Select a branch to create a table": "Select a branch before creating a table.",
  "Invalid action": "This action isn't allowed.",
  "Enter a valid UPI ID like name@bank": "Enter a valid UPI ID like name@bank.",
  "PIN must be 4–6 digits": "PIN must be 4–6 digits.",
  "Invalid PIN": "Incorrect PIN. Try again.",
  "Invalid QR token": "This QR code isn't valid. Scan the current code.",
  "Cannot check in for a future date": "You can't check in for a future date.",
  "No check-in found for today": "No check-in found for today.",
  "Cannot mark attendance for staff who has left": "You can't mark attendance for staff who have left.",
  "Date is before staff joined": "This date is before the staff member joined.",
  "Date is after staff left": "This date is after the staff member left.",
  "Cannot mark attendance for a future date": "You can't mark attendance for a future date.",
  "Invalid month": "Choose a valid month.",
  "Payroll row not found": "Payroll entry not found.",
  "Payslip not found": "Payslip not found.",
  "Paid payroll is locked. Reopen as draft to edit amounts.": "Paid payroll is locked. Reopen as draft to edit amounts.",
  "Enter a commission percentage above zero": "Enter a commission percentage above zero.",
  "Commission percentage cannot exceed 100": "Commission percentage can't be more than 100.",
  "Enter a commission amount above zero": "Enter a commission amount above zero.",
  "Staff name must be at least 2 characters": "Staff name must be at least 2 characters.",
  "Role is required": "Choose a role.",
  "No cashier codes left — set one manually": "No cashier codes left. Set one manually.",
  "No packer codes left — set one manually": "No packer codes left. Set one manually.",
  "User is not an active member of this organization": "This person is not an active member of this business.",
  "This login is already linked to another staff profile": "This login is already linked to another staff profile.",
  "Staff expense category not found": "Staff expense category not found.",
  "User can belong to at most 3 organizations": "You can join up to 3 businesses. Leave one before joining another.",
  "Only the work order owner can update project details": "Only the work order owner can change its details.",
  "Project name cannot be empty": "Work order name can't be empty.",
  "Nothing to update": "Nothing to update.",
  "This work order is no longer active": "This work order is no longer active.",
  "User not found": "User not found.",
  "This invitation was sent to a different email address":
    "This invitation was sent to a different email address. Sign in with that email.",
  "You are already a partner on this work order": "You're already a partner on this work order.",
  "Partner request not found": "Partner request not found.",
  "Only the work order owner can approve partners": "Only the work order owner can approve partners.",
  "Only the work order owner can reject partner requests": "Only the work order owner can reject partner requests.",
  "Select a different work order to merge": "Select a different work order to merge.",
  "Work order not found": "Work order not found.",
  "Only the work order owner can delete this work order": "Only the work order owner can delete this work order.",
  "Work order name does not match. Type the exact name to confirm deletion.":
    "Work order name doesn't match. Type the exact name to confirm deletion.",
  "Description is required": "Description is required.",
  "Unit is required": "Unit is required.",
  "Quantity must be greater than zero": "Quantity must be greater than zero.",
  "BOQ item not found": "BOQ item not found.",
  "Stage name is required": "Stage name is required.",
  "Design stage not found": "Design stage not found.",
  "Revision title is required": "Revision title is required.",
  "You can only edit your own expenses": "You can only edit your own expenses.",
  "Edit window expired — you can only edit within 24 hours of creating an expense":
    "You can only edit an expense within 24 hours of creating it.",
  "You can only edit your most recent expense on this work order":
    "You can only edit your most recent expense on this work order.",
  "Allocation exceeds expense outstanding": "Allocation is more than the expense's outstanding amount.",
  "Total allocations exceed payment amount": "Total allocations are more than the payment amount.",
  "Allocation exceeds expense amount": "Allocation is more than the expense amount.",
  "Possible duplicate expense detected": "A similar expense was already recorded. Check before adding again.",
  "Payer must be an active org member": "The payer must be an active member of this business.",
  "Service business management is not available yet. Choose Retail Store Management instead.":
    "Service business management is not available yet. Choose Retail Store Management instead.",
  "Service business management is not available yet.": "Service business management is not available yet.",
  "Only the organization owner can update organization settings": "Only the business owner can change these settings.",
  "Organization name must be at least 2 characters": "Business name must be at least 2 characters.",
  "Select at least one business type": "Select at least one business type.",
  "Default completion days must be between 1 and 3650": "Default completion days must be between 1 and 3650.",
  "You cannot delete your only organization": "You can't delete your only business.",
  "You cannot delete your primary organization": "You can't delete your primary business.",
  "Only the organization owner can delete this organization": "Only the business owner can delete this business.",
  "An unexpected error occurred": GENERIC_ERROR_TEXT,
  "Request failed": GENERIC_ERROR_TEXT,
  "Something went wrong. Please try again.": GENERIC_ERROR_TEXT,
  "File storage is not available. Try again later.": "File storage isn't available right now. Try again later.",
  "Please check your input and try again.": "Please check your input and try again.",
  "A record with this value already exists": "This already exists. Check for duplicates and try again.",
  SLIP_LINE_FULL: "This item is already complete on the slip. Add extra quantity anyway?",
  "Galat saman — ye item is slip par nahi hai": "Wrong item — it is not on this slip",
  "Extra saman — slip se zyada ho jayega": "This item is already complete on the slip. Add extra quantity anyway?",
  "Ye bundle pehle se carton mein hai": "This bundle is already in a packaging",
  "Ye bundle ab pack nahi ho sakta": "This bundle cannot be packed now",
  "Ye carton load ho chuka hai": "This packaging is already loaded",
  "Ye carton hold par hai — pehle Resume dabao": "This packaging is on hold — press Resume first",
  "Ye carton full hai — Resume karo ya naya carton kholo": "This packaging is full — resume it or open a new packaging",
  "Ye carton doosri slip par hai": "This packaging belongs to another slip",
  "Carton kisi slip par nahi hai": "This packaging is not on a slip",
  "Ye carton pehle se load hai": "This packaging is already loaded",
  "Carton khali hai — pehle saman scan karo": "Packaging is empty — scan a bundle barcode first",
  "Bundle not found": "Bundle not found",
  "Packaging not found": "Packaging not found",
  "No generic pack stock for this scan code": "No loose pack stock for this scan code.",
  "Wholesale order not found": "Order not found.",
  "Finalize the order slip before billing": "Finalize the order slip before billing.",
  "Nothing loaded yet — load packaging or bill packed qty": "Nothing is loaded yet. Load packaging or bill the packed quantity.",
  "Nothing packed yet — pack stock or bill loaded qty": "Nothing is packed yet. Pack stock or bill the loaded quantity.",
  "Is PKG mein doosra product nahi — naya PKG kholo ya us product ka PKG chuno":
    "This package holds another product — open a new package or choose that product's package",
  // Attendance scans refused for the scanner's rights: the scan dialog tells them apart by these words.
  "Not allowed to scan: you may only record your own attendance.": "Not allowed to scan: you may only record your own attendance.",
  "Not allowed to scan: attendance marking is not enabled for you.": "Not allowed to scan: attendance marking is not enabled for you.",
};

/** Server messages that carry a value, and the user text built around it. */
export const SERVER_MESSAGE_PATTERNS: ReadonlyArray<{ pattern: RegExp; text: (captured: string[]) => string }> = [
  { pattern: /^Inventory item not found for "(.+)"$/, text: ([item]) => `Product not found in inventory: ${item}.` },
  { pattern: /^No product found for barcode (.+)$/, text: ([barcode]) => `No product found for barcode ${barcode}.` },
  {
    pattern: /^Insufficient stock for "(.+)" at source branch$/,
    text: ([item]) => `Not enough stock for ${item} at the source branch.`,
  },
  {
    pattern: /^Insufficient stock for "(.+)"$/,
    text: ([item]) => `Not enough stock for ${item}. Reduce quantity or restock.`,
  },
  {
    pattern: /^Not enough stock to reverse purchase for "(.+)"$/,
    text: ([item]) => `Not enough stock to reverse purchase for ${item}.`,
  },
  { pattern: /^Category "(.+)" already exists$/, text: ([name]) => `Category "${name}" already exists.` },
  {
    pattern: /^You can belong to at most (\d+) organizations$/,
    text: ([count]) => `You can join up to ${count} businesses. Leave one before joining another.`,
  },
  {
    pattern: /^Cashier code "(.+)" is already used by (.+)$/,
    text: ([code, holder]) => `Cashier code "${code}" is already used by ${holder}.`,
  },
  {
    pattern: /^Packer code "(.+)" is already used by (.+)$/,
    text: ([code, holder]) => `Packer code "${code}" is already used by ${holder}.`,
  },
  {
    pattern: /^(.+): required qty cannot be below already packed\/loaded \((\d+) pcs\)$/,
    text: ([item, pieces]) => `${item}: required quantity cannot be less than already packed or loaded (${pieces} pcs).`,
  },
];

/** Texts of the validation rule; the field name is put where shown. */
const VALIDATION_TEXTS = {
  fallbackField: "this field",
  fillIn: (field: string) => `Please fill in ${field}`,
  enterValid: (field: string) => `Please enter a valid ${field}`,
  tooShort: (field: string) => `${field} is too short`,
  aboveZero: (field: string) => `${field} must be greater than zero`,
  validEmail: "Please enter a valid email address",
  check: (field: string) => `Please check ${field}`,
} as const;

/** Texts of the RATE_LIMITED rule. */
const RATE_LIMIT_TEXTS = {
  shownAsIs: ["Daily email limit", "Too many emails sent to this address", "Too many tries — wait"],
  retryMarker: "Try again in",
  seconds: (count: number) => `Too many attempts. Try again in ${count} ${count === 1 ? "second" : "seconds"}.`,
  minutes: (count: number) => `Too many attempts. Try again in ${count} ${count === 1 ? "minute" : "minutes"}.`,
  leadingRequests: /^too many requests/i,
  leadingAttempts: "Too many attempts",
} as const;

/** Server texts that are never shown as they are. */
const TECHNICAL_MESSAGE_MARKS = {
  invalidInputStart: "Invalid input",
  invalidInputMark: "invalid_type",
  internals: ["UNIQUE constraint", "Prisma", "ECONNREFUSED"],
  /** Longer texts are server internals, not sentences for a shop user. */
  maxShownLength: 199,
} as const;

// ---------------------------------------------------------------------------
// The chain

export interface ServerErrorParts {
  code?: string | null;
  message?: string | null;
  details?: unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** "customerName" -> "customer name"; an empty path names no field. */
function fieldWords(path: unknown[]): string {
  const last = path.length > 0 ? path[path.length - 1] : undefined;
  const name = last === undefined || last === null ? "" : String(last);
  if (name === "") return VALIDATION_TEXTS.fallbackField;
  return name.replace(/([A-Z])/g, " $1").toLowerCase();
}

function validationText(details: unknown): string | null {
  if (!Array.isArray(details) || details.length === 0) return null;
  const issue: unknown = details[0];
  if (!isRecord(issue) || !Array.isArray(issue.path)) return null;
  const field = fieldWords(issue.path);
  const issueCode = typeof issue.code === "string" ? issue.code : "";
  if (issueCode === "invalid_type") {
    return issue.received === "null" || issue.received === "undefined"
      ? VALIDATION_TEXTS.fillIn(field)
      : VALIDATION_TEXTS.enterValid(field);
  }
  if (issueCode === "too_small") {
    const kind = issue.type ?? issue.origin;
    return kind === "string" ? VALIDATION_TEXTS.tooShort(field) : VALIDATION_TEXTS.aboveZero(field);
  }
  if (issueCode === "invalid_format" && field === "email") return VALIDATION_TEXTS.validEmail;
  const issueMessage = typeof issue.message === "string" ? issue.message : "";
  if (issueMessage !== "" && !issueMessage.startsWith(TECHNICAL_MESSAGE_MARKS.invalidInputStart)) return issueMessage;
  return VALIDATION_TEXTS.check(field);
}

function rateLimitText(message: string, details: unknown): string | null {
  if (RATE_LIMIT_TEXTS.shownAsIs.some((mark) => message.includes(mark))) return message;
  const retryAfter = isRecord(details) ? details.retryAfterSec : undefined;
  if (typeof retryAfter === "number" && Number.isFinite(retryAfter) && retryAfter > 0) {
    const seconds = Math.ceil(retryAfter);
    return seconds < 60 ? RATE_LIMIT_TEXTS.seconds(seconds) : RATE_LIMIT_TEXTS.minutes(Math.ceil(seconds / 60));
  }
  if (message.includes(RATE_LIMIT_TEXTS.retryMarker)) {
    return message.replace(RATE_LIMIT_TEXTS.leadingRequests, RATE_LIMIT_TEXTS.leadingAttempts);
  }
  return null;
}

function patternText(message: string): string | null {
  for (const { pattern, text } of SERVER_MESSAGE_PATTERNS) {
    const match = pattern.exec(message);
    if (match) return text(match.slice(1));
  }
  return null;
}

function codeText(code: string): string | null {
  return Object.hasOwn(ERROR_CODE_TEXTS, code) ? (ERROR_CODE_TEXTS[code as ApiErrorCode] ?? null) : null;
}

function plainMessageText(message: string): string {
  if (
    message.startsWith(TECHNICAL_MESSAGE_MARKS.invalidInputStart) ||
    message.includes(TECHNICAL_MESSAGE_MARKS.invalidInputMark)
  ) {
    return ERROR_CODE_TEXTS.VALIDATION_ERROR ?? GENERIC_ERROR_TEXT;
  }
  if (
    TECHNICAL_MESSAGE_MARKS.internals.some((mark) => message.includes(mark)) ||
    message.length > TECHNICAL_MESSAGE_MARKS.maxShownLength
  ) {
    return GENERIC_ERROR_TEXT;
  }
  return message;
}

/** The one user text for a server error; the first rule that answers wins. */
export function toFriendlyErrorMessage({ code, message, details }: ServerErrorParts): string {
  const serverCode = typeof code === "string" ? code : "";
  const serverMessage = typeof message === "string" ? message : "";
  const trimmed = serverMessage.trim();
  return (
    validationText(details) ??
    (serverCode === API_ERROR_CODES.RATE_LIMITED ? rateLimitText(serverMessage, details) : null) ??
    (Object.hasOwn(SERVER_MESSAGE_TEXTS, trimmed) ? SERVER_MESSAGE_TEXTS[trimmed] : null) ??
    patternText(trimmed) ??
    codeText(serverCode) ??
    (trimmed !== "" ? plainMessageText(trimmed) : null) ??
    GENERIC_ERROR_TEXT
  );
}

// ---------------------------------------------------------------------------
// Sync error texts

export const SHOP_DB_BUSY_MESSAGE =
  "Shop database was busy. Sync will retry automatically — tap Retry if this stays after a minute.";

export const STOCK_CONFLICT_MESSAGE =
  "Stock changed on another device. Open Settings → Storage → Repair full catalog from cloud, then retry sync.";

const SYNC_TEXTS = {
  notEnoughStockHint: "Not enough stock on the server. Refresh inventory from cloud, adjust quantities, then retry.",
  saveFailed: "Could not save shop data right now. Sync will retry automatically.",
  unreachableOnline:
    "Could not reach Orvane servers (Wi\u2011Fi looks connected). Sync will retry — or use Settings → Storage → Sync.",
  unreachableOffline: "Could not reach the cloud. Check your internet connection and try Retry sync.",
} as const;

/** Lower-cased texts that mean the server's database was busy, not that the change was wrong. */
const DATABASE_BUSY_MARKERS = [
  "database is locked",
  "sqlite_busy",
  "sqlite_busy_snapshot",
  "database locked",
  "sqlite query timed out",
  "socket timeout",
  "p1008",
  "transaction already closed",
  "expired transaction",
  "interactive transaction expired",
  "code: `5`",
  "code: 5",
] as const;

const NETWORK_FAILURE_MARKS = {
  exact: "failed to fetch",
  contained: ["networkerror", "load failed", "network request failed"],
} as const;

const STOCK_CONFLICT_MARKS = ["stock was updated on another device", "stock_conflict", "not enough stock"] as const;
const NOT_ENOUGH_STOCK = "not enough stock";
const RAW_DATABASE_MARKS = ["$executeRawUnsafe", "prisma."] as const;

/** What the sync texts read from an error: its code and message, when present. */
export type SyncErrorLike = { code?: unknown; message?: unknown } | string | null | undefined;

function errorParts(error: SyncErrorLike): { code: string; message: string } {
  if (typeof error === "string") return { code: "", message: error };
  if (!error) return { code: "", message: "" };
  return {
    code: typeof error.code === "string" ? error.code : "",
    message: typeof error.message === "string" ? error.message : "",
  };
}

export function isDatabaseBusyError(error: SyncErrorLike): boolean {
  const { code, message } = errorParts(error);
  const texts = [message.toLowerCase(), code.toLowerCase()];
  return texts.some((text) => text !== "" && DATABASE_BUSY_MARKERS.some((marker) => text.includes(marker)));
}

export function isNetworkFailureMessage(text: string | null | undefined): boolean {
  const normalized = (text ?? "").trim().toLowerCase();
  if (normalized === "") return false;
  return normalized === NETWORK_FAILURE_MARKS.exact || NETWORK_FAILURE_MARKS.contained.some((mark) => normalized.includes(mark));
}

export function isStockConflictError(error: SyncErrorLike): boolean {
  const { code, message } = errorParts(error);
  if (code === API_ERROR_CODES.STOCK_CONFLICT) return true;
  const lower = message.toLowerCase();
  return STOCK_CONFLICT_MARKS.some((mark) => lower.includes(mark));
}

/** What the user should do about a stock conflict; null for other errors. */
export function stockConflictHint(error: SyncErrorLike): string | null {
  if (!isStockConflictError(error)) return null;
  return errorParts(error).message.toLowerCase().includes(NOT_ENOUGH_STOCK)
    ? SYNC_TEXTS.notEnoughStockHint
    : STOCK_CONFLICT_MESSAGE;
}

export function isCloudStorageDisabledError(error: SyncErrorLike): boolean {
  const { code, message } = errorParts(error);
  if (code === "STORAGE_FULL") return true;
  const lower = message.toLowerCase();
  return (
    lower.includes("cloud backup") ||
    lower.includes("cloud storage") ||
    (lower.includes("photo") && lower.includes("backup")) ||
    (lower.includes("quota exceeded") && lower.includes("photo"))
  );
}

/** The sync banner's text for a failed run; null when nothing should be shown. */
export function friendlySyncErrorMessage(error: SyncErrorLike, online: boolean = browserIsOnline()): string | null {
  if (isCloudStorageDisabledError(error)) return null;
  if (isDatabaseBusyError(error)) return SHOP_DB_BUSY_MESSAGE;
  const { message } = errorParts(error);
  if (RAW_DATABASE_MARKS.some((mark) => message.includes(mark))) return SYNC_TEXTS.saveFailed;
  if (isNetworkFailureMessage(message)) return online ? SYNC_TEXTS.unreachableOnline : SYNC_TEXTS.unreachableOffline;
  const trimmed = message.trim();
  return trimmed === "" ? null : trimmed;
}
