// When the native shells ask their user to update: the version comparison, the
// reading of the published version document, and the choice between the
// blocking screen, the dialog, holding the dialog back and nothing at all.
// Kept free of React so every rule is tested on its own.
import { NATIVE_BRIDGE_TEXTS } from "./native-bridge";
import { shopSubPath } from "./shop-branch";
import { appVersionAnswerSchema } from "../contract/server-contract";

export const APP_VERSION_PATH = "/api/v1/app/version";
export const ANDROID_UPDATE_PATH = "/api/v1/app/android-update";

/** localStorage: the latest version the user answered "Later" to. */
export const UPDATE_DISMISSED_KEY = "tv-update-dismissed";

/** While the path stays the same the check repeats every 6 hours. */
export const UPDATE_RECHECK_INTERVAL_MS = 21_600_000;

/** What a shell that cannot tell its own version reports; it is never prompted. */
export const UNKNOWN_VERSION = "0.0.0";

export type UpdatePlatform = "desktop" | "android";

export interface VersionInfo {
  latest: string;
  minRequired: string;
  notes?: string;
}

export type AppVersionDocument = Record<UpdatePlatform, VersionInfo>;

export const UPDATE_TEXTS = {
  requiredTitle: "Update required",
  requiredBody: (minRequired: string, current: string) =>
    `Version ${minRequired} or later is required to continue. You are on ${current}.`,
  desktopSteps: (latest: string) => [
    "Quit Vantrel fully (including system tray).",
    "Run the downloaded installer and finish setup.",
    `Open Settings — version should show v${latest}.`,
  ],
  androidSteps: (latest: string) => [
    "Tap Download update and wait for Vantrel.apk to finish.",
    "Open the file and install (replace the existing app).",
    `Reopen the app — Settings should show v${latest}.`,
  ],
  downloadUpdate: "Download update",
  availableTitle: "Update available",
  availableBody: (latest: string, current: string) => `Vantrel ${latest} is available. You are on ${current}.`,
  later: "Later",
  updateNow: "Update now",
  updating: "Updating…",
  desktopDownloadOpened:
    "Download opened in your browser. Quit Vantrel completely, run the installer, then reopen and check Settings for the new version.",
  androidDownloadOpened:
    'Download opened. Install the APK (allow "Install unknown apps" if asked), open Vantrel, then check Settings for the new version.',
  noDownloadLink: "Could not load download link",
  updateFailed: "Update failed",
} as const;

// ---------------------------------------------------------------------------
// Versions

const VERSION_PATTERN = /^(\d+)\.(\d+)\.(\d+)/;

function versionNumbers(text: string): [number, number, number] | null {
  const match = VERSION_PATTERN.exec(text.trim().replace(/^v/i, ""));
  if (!match) return null;
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

function sign(difference: number): -1 | 0 | 1 {
  return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

/**
 * -1, 0 or 1. A leading "v" is ignored and major.minor.patch compare as
 * numbers ("1.2.10" after "1.2.9"); when either side is not such a version,
 * equal texts are equal and others compare as text.
 */
export function compareVersions(left: string, right: string): -1 | 0 | 1 {
  const leftNumbers = versionNumbers(left);
  const rightNumbers = versionNumbers(right);
  if (!leftNumbers || !rightNumbers) {
    if (left === right) return 0;
    return left < right ? -1 : 1;
  }
  for (let index = 0; index < 3; index += 1) {
    const difference = sign(leftNumbers[index]! - rightNumbers[index]!);
    if (difference !== 0) return difference;
  }
  return 0;
}

/** The version document, bare or under data; null for anything else. */
export function parseVersionDocument(body: unknown): AppVersionDocument | null {
  const bare = appVersionAnswerSchema.safeParse(body);
  if (bare.success) return bare.data;
  if (typeof body === "object" && body !== null && "data" in body) {
    const wrapped = appVersionAnswerSchema.safeParse((body as { data: unknown }).data);
    if (wrapped.success) return wrapped.data;
  }
  return null;
}

function readsAsVersionInfo(value: unknown): value is VersionInfo {
  if (typeof value !== "object" || value === null) return false;
  const { latest, minRequired, notes } = value as Record<string, unknown>;
  return typeof latest === "string" && typeof minRequired === "string" && (notes === undefined || typeof notes === "string");
}

/**
 * Whether a version document carried from an earlier page still reads as one.
 * Only a document `parseVersionDocument` read is carried, so a look at its
 * fields does: checking it with the route's schema again would build that
 * schema in every page, often the page's only use of one.
 */
export function carriedVersionDocumentReads(value: unknown): value is AppVersionDocument {
  if (typeof value !== "object" || value === null) return false;
  const { desktop, android } = value as Record<string, unknown>;
  return readsAsVersionInfo(desktop) && readsAsVersionInfo(android);
}

export interface UpdateDue {
  mandatory: boolean;
  optional: boolean;
}

/** Mandatory below minRequired, else optional below latest; an unknown current version is neither. */
export function updateDue(current: string, info: VersionInfo): UpdateDue {
  if (versionNumbers(current) !== null && compareVersions(current, UNKNOWN_VERSION) === 0) {
    return { mandatory: false, optional: false };
  }
  const mandatory = compareVersions(current, info.minRequired) < 0;
  return { mandatory, optional: !mandatory && compareVersions(current, info.latest) < 0 };
}

// ---------------------------------------------------------------------------
// Where the prompt may show

const SIGN_IN_PREFIXES = ["/login", "/register", "/forgot-password", "/reset-password", "/verify-email", "/auth/"];

function pathOnly(path: string): string {
  const end = path.search(/[?#]/);
  return end === -1 ? path : path.slice(0, end);
}

/** The sign-in pages: never checked, never prompted. */
export function isSignInPath(path: string): boolean {
  const pathname = pathOnly(path);
  return SIGN_IN_PREFIXES.some((prefix) => pathname.startsWith(prefix));
}

function isUnder(path: string, root: string): boolean {
  return path === root || path.startsWith(`${root}/`);
}

/** A page where a bill is being made: under /cashier, or a shop page under /invoices or with /retail in it. */
export function isBillingPath(path: string): boolean {
  const pathname = pathOnly(path);
  if (isUnder(pathname, "/cashier")) return true;
  if (!isUnder(pathname, "/shop")) return false;
  const subPath = shopSubPath(pathname);
  return subPath.startsWith("/invoices") || subPath.includes("/retail");
}

// ---------------------------------------------------------------------------
// The prompt

export type UpdatePromptState =
  | { kind: "none" }
  /** Blocks the page until the update is installed. */
  | { kind: "blocking"; current: string; info: VersionInfo }
  /** Offers the update; "Later" stores info.latest. */
  | { kind: "dialog"; current: string; info: VersionInfo }
  /** An offer kept back while a bill is being made. */
  | { kind: "held"; current: string; info: VersionInfo };

export const NO_UPDATE_PROMPT: UpdatePromptState = { kind: "none" };

export interface UpdateCheckFacts {
  current: string;
  info: VersionInfo;
  path: string;
  /** The version the user last answered "Later" to, if any. */
  dismissedVersion: string | null;
}

/** What a finished check shows on the given page. */
export function decideUpdatePrompt({ current, info, path, dismissedVersion }: UpdateCheckFacts): UpdatePromptState {
  const due = updateDue(current, info);
  if (due.mandatory) return { kind: "blocking", current, info };
  if (!due.optional || dismissedVersion === info.latest) return NO_UPDATE_PROMPT;
  return { kind: isBillingPath(path) ? "held" : "dialog", current, info };
}

/** A held offer is shown on the first page that is not a billing page. */
export function promptAfterNavigation(prompt: UpdatePromptState, path: string): UpdatePromptState {
  if (prompt.kind === "held" && !isBillingPath(path)) return { ...prompt, kind: "dialog" };
  if (prompt.kind === "dialog" && isBillingPath(path)) return { ...prompt, kind: "held" };
  return prompt;
}

/** What is drawn: nothing on the sign-in pages, whatever the prompt. */
export function visiblePrompt(prompt: UpdatePromptState, path: string): UpdatePromptState {
  if (isSignInPath(path) || prompt.kind === "held") return NO_UPDATE_PROMPT;
  return prompt;
}

function httpsUrl(text: unknown): URL | null {
  if (typeof text !== "string" || text.trim() === "") return null;
  try {
    const url = new URL(text.trim());
    return url.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

/**
 * The Android download address: the store's, else the APK's with v=<latest>.
 * Only https addresses are opened; the document comes over the network.
 */
export function androidDownloadUrl(document: unknown, latest: string): string | null {
  if (typeof document !== "object" || document === null) return null;
  const record = "data" in document && typeof document.data === "object" && document.data !== null ? document.data : document;
  const { playStoreUrl, apkUrl } = record as { playStoreUrl?: unknown; apkUrl?: unknown };
  const store = httpsUrl(playStoreUrl);
  if (store) return store.href;
  const apk = httpsUrl(apkUrl);
  if (!apk) return null;
  apk.searchParams.set("v", latest);
  return apk.href;
}

// ---------------------------------------------------------------------------
// The desktop update action

export interface DesktopUpdateOutcome {
  /** The installer download still has to be opened. */
  openInstaller: boolean;
  /** The line shown under the buttons; null while the shell restarts. */
  message: string | null;
}

/**
 * What follows the shell updater's answer. A failed in-place update falls
 * back to the installer download; when the updater already opened it (its
 * "auto-update unavailable" answer), it is not opened a second time.
 */
export function desktopUpdateOutcome(result: { ok: boolean; message?: string }): DesktopUpdateOutcome {
  if (result.ok) return { openInstaller: false, message: result.message ?? null };
  const message = result.message?.trim() ? result.message : UPDATE_TEXTS.desktopDownloadOpened;
  return { openInstaller: result.message !== NATIVE_BRIDGE_TEXTS.autoUpdateUnavailable, message };
}
