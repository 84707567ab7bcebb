// The two error types of printing. A `DirectPrintError` comes from a
// transport (no shell, no printer chosen, Bluetooth missing); a `PrintError`
// is what every caller of the print runtime receives, whatever failed below
// it, carrying a code the screens can branch on and the text they show.

export const PRINT_ERROR_CODES = ["render_failed", "no_transport", "preview_not_found", "no_printer", "send_failed"] as const;
export type PrintErrorCode = (typeof PRINT_ERROR_CODES)[number];

export const DIRECT_PRINT_ERROR_CODES = [
  "no_shell",
  "no_bridge",
  "no_printer",
  "no_android_print",
  "no_bluetooth",
  "bluetooth_failed",
] as const;
export type DirectPrintErrorCode = (typeof DIRECT_PRINT_ERROR_CODES)[number];

export const PRINT_ERROR_TEXTS = {
  printFailed: "Printing failed. Try again or check printer setup.",
  directPrintFailed: "Direct print failed.",
} as const;

export class PrintError extends Error {
  override readonly name = "PrintError";
  readonly code: PrintErrorCode;
  readonly userMessage: string;
  override readonly cause: unknown;

  constructor(code: PrintErrorCode, userMessage: string, cause?: unknown) {
    super(userMessage);
    this.code = code;
    this.userMessage = userMessage;
    this.cause = cause;
  }
}

export class DirectPrintError extends Error {
  override readonly name = "DirectPrintError";
  readonly code: DirectPrintErrorCode;

  constructor(code: DirectPrintErrorCode, message: string) {
    super(message);
    this.code = code;
  }
}

// The shell rejects with a plain string; everything else is an Error.
function messageOf(error: unknown): string | null {
  if (error instanceof Error) return error.message;
  if (typeof error === "string" && error.trim() !== "") return error;
  return null;
}

/** First match wins: the order matters for texts such as "Print Bridge ... printer". */
const CLASSES: ReadonlyArray<readonly [RegExp, PrintErrorCode]> = [
  [/preview not found/i, "preview_not_found"],
  [/bridge|transport|not available/i, "no_transport"],
  [/printer|spooler/i, "no_printer"],
];

export function toPrintError(error: unknown): PrintError {
  if (error instanceof PrintError) return error;
  const message = messageOf(error) ?? PRINT_ERROR_TEXTS.printFailed;
  const code = CLASSES.find(([pattern]) => pattern.test(message))?.[1] ?? "send_failed";
  return new PrintError(code, message, error);
}

export function directPrintErrorMessage(error: unknown): string {
  return messageOf(error) ?? PRINT_ERROR_TEXTS.directPrintFailed;
}
