// The installed app's version as the badge shows it.
import { getDesktopCurrentVersion, isShellRuntime } from "./native-bridge";
import { UNKNOWN_VERSION } from "./update-check";

/** Shown when the platform cannot tell its version. */
export const FALLBACK_APP_VERSION = "1.0.2";

export const APP_VERSION_TEXTS = {
  badgeTitle: "Installed app version",
  empty: "v—",
} as const;

/** "v<version>" with any leading v stripped first; "v—" for nothing. */
export function formatAppVersion(version: string | null | undefined): string {
  const bare = (version ?? "").trim().replace(/^v/i, "").trim();
  return bare === "" ? APP_VERSION_TEXTS.empty : `v${bare}`;
}

/** The installed version of the native shell, or the fallback when it gives none. */
export async function installedAppVersion(): Promise<string> {
  if (!isShellRuntime()) return FALLBACK_APP_VERSION;
  try {
    const version = await getDesktopCurrentVersion();
    return version.trim() === "" || version === UNKNOWN_VERSION ? FALLBACK_APP_VERSION : version;
  } catch {
    return FALLBACK_APP_VERSION;
  }
}
