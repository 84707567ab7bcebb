// The staff scan dialog's texts and the way a refused scan is explained.
// The server and the offline route answer with codes inside the message
// text, so the mapping reads the text.

export const STAFF_SCAN_TEXTS = {
  defaultLabel: "Scan Staff",
  selfTitle: "My attendance",
  selfDescription: "Scan your own attendance barcode to check in or check out.",
  title: "Staff attendance",
  description: "Scan a staff attendance barcode to check in or check out.",
  placeholder: "Scan or type barcode…",
  checkedIn: (name: string) => `✓ ${name} checked in`,
  checkedOut: (name: string) => `✓ ${name} checked out`,
  checkedOutDetail: (checkIn: string, checkOut: string, duration: string) => `Check-in: ${checkIn} · Check-out: ${checkOut} · ${duration}`,
  currentlyIn: (name: string) => `${name} is currently checked in.`,
  checkInLine: (label: string) => `Check-in: ${label}`,
  askCheckOut: "Do you want to check out?",
  cancel: "Cancel",
  checkOut: "Check Out",
  camera: "Camera",
} as const;

export interface ScanErrorText {
  title: string;
  description: string;
}

const ERRORS = {
  notRecognized: {
    title: "Staff not recognized",
    description: "Generate attendance barcodes in Staff → People (profile → Attendance barcode), then scan the SA-… code — not a product barcode.",
  },
  inactive: { title: "Staff account inactive", description: "Attendance cannot be recorded." },
  unauthorized: { title: "Unauthorized staff barcode", description: "This barcode belongs to another organization." },
  notAllowedTitle: "Scan not allowed",
  ownOnly: "You can only scan your own barcode. Ask the owner to enable “Mark others’ attendance” on your staff profile.",
  enableMarking: "Ask the owner to enable attendance marking on your staff profile (Staff → People → permissions).",
  notLinked: { title: "Staff profile not linked", description: "Ask the owner to link your login under Staff → People." },
  failedTitle: "Scan failed",
} as const;

/** The toast for a refused scan, from the text of the error. */
export function scanErrorText(message: string): ScanErrorText {
  if (message.includes("STAFF_NOT_RECOGNIZED") || message.includes("INVALID_BARCODE")) return { ...ERRORS.notRecognized };
  if (message.includes("STAFF_INACTIVE")) return { ...ERRORS.inactive };
  if (message.includes("UNAUTHORIZED_BARCODE")) return { ...ERRORS.unauthorized };
  if (message.includes("Not allowed to scan") || message.includes("FORBIDDEN")) {
    return { title: ERRORS.notAllowedTitle, description: message.includes("own attendance") ? ERRORS.ownOnly : ERRORS.enableMarking };
  }
  if (message.includes("not linked to a staff profile")) return { ...ERRORS.notLinked };
  return { title: ERRORS.failedTitle, description: message };
}

/** The error texts the server and the offline scan route send for a scanner who may not record this scan. */
export const SCAN_REFUSALS = {
  ownOnly: "Not allowed to scan: you may only record your own attendance.",
  noMarking: "Not allowed to scan: attendance marking is not enabled for you.",
} as const;

/** The prefix of every attendance badge code, telling it from a product barcode. */
export const STAFF_BARCODE_PREFIX = "SA-";

/** A badge code as compared: no white space, upper case. */
export function normalizeBadgeCode(code: unknown): string {
  return typeof code === "string" ? code.replace(/\s+/g, "").toUpperCase() : "";
}
