// The profile page: its texts, the checks before a password change and the
// export's file name.
import { dateKeyInTimeZone } from "@/lib/vocabulary/zoned-dates";
import { apiFetch } from "@/lib/api/api-client";
import { saveNativeTokens } from "@/lib/session/native-tokens";
import { isNativeShell } from "@/lib/shell/native-bridge";

export const PROFILE_TEXTS = {
  loading: "Loading profile...",
  title: "Profile",
  intro: "Your login, password, and account actions on this device.",
  detailsTitle: "Personal details",
  detailsIntro: "Name and phone are shared with your organization; email is fixed to your login.",
  detailsCard: "Your details",
  name: "Name",
  email: "Email",
  emailFixed: "Email cannot be changed here.",
  phone: "Phone",
  phonePlaceholder: "Optional",
  saveProfile: "Save profile",
  savingProfile: "Saving...",
  nameRequired: "Please fill in name",
  profileSaved: "Profile updated",
  profileFailed: "Could not update profile",
  passwordTitle: "Password",
  currentPassword: "Current password",
  newPassword: "New password",
  confirmPassword: "Confirm new password",
  currentRequired: "Enter your current password",
  tooShort: "New password must be at least 8 characters",
  mismatch: "New passwords do not match",
  passwordChanged: "Password updated. Other devices have been signed out.",
  sessionRefreshFailed: "Password changed but this device could not refresh its session. Sign in again.",
  passwordFailed: "Could not change password",
  updatePassword: "Update password",
  updating: "Updating...",
  workspaceTitle: "Active workspace",
  workspaceIntro: "The business you are working in now. Change business settings from the left menu under Organization.",
  businessSettings: "Business settings",
  opsDashboard: "Ops dashboard",
  staff: "Staff",
  dataTitle: "Data & privacy",
  dataIntro: "Export a copy of your business data or permanently remove your login.",
  exportNote: "The export ZIP includes inventory, sales, purchases, customers, and books (when enabled) for your active organization.",
  download: "Download my data",
  preparing: "Preparing ZIP…",
  exported: "Data export downloaded",
  exportFailed: "Could not export data",
  exportOwnerOnly: "Only the organization owner can download the full business export. Ask your owner or switch to an org you own.",
  deleteReveal: "Delete…",
  deleteWarning:
    "Permanently removes your login and memberships. You must type your full account name to confirm. If you are the sole owner of a business with other staff, transfer ownership first.",
  goBack: "Go back",
  deleteAccount: "Delete my account",
  deleteTitle: "Permanently delete your account",
  deleteBody:
    "This removes your login, memberships, and any organization where you are the only member. If you are the sole owner of a business with other staff, transfer ownership first. Type your account name to confirm.",
  deleteNamePlaceholder: "Your full name",
  cancel: "Cancel",
  deleteForever: "Delete forever",
  deleting: "Deleting…",
  nameMismatch: "Type your full account name exactly to confirm.",
  deleteFailed: "Could not delete account",
  sessionTitle: "Session",
  signOut: "Sign out",
  signOutHint: "Log out of Vantrel on this device.",
  logout: "Logout",
} as const;

export const MIN_PASSWORD_LENGTH = 8;

/** The first problem with the three password fields, or null. */
export function passwordChangeWarning(current: string, next: string, confirm: string): string | null {
  if (current === "") return PROFILE_TEXTS.currentRequired;
  if (next.length < MIN_PASSWORD_LENGTH) return PROFILE_TEXTS.tooShort;
  if (next !== confirm) return PROFILE_TEXTS.mismatch;
  return null;
}

/** The export's name carries the organisation's own calendar date, not the device's UTC date. */
export function dataExportFileName(timeZone: string, now: number = Date.now()): string {
  let date: string;
  try {
    date = dateKeyInTimeZone(now, timeZone) ?? "";
  } catch {
    date = dateKeyInTimeZone(now, "Asia/Kolkata") ?? "";
  }
  return `orvane-data-export-${date}.zip`;
}

export function deleteConfirmed(typed: string, accountName: string | null | undefined): boolean {
  const name = (accountName ?? "").trim();
  return name !== "" && typed.trim() === name;
}

/** "PLATFORM_ADMIN" reads "PLATFORM ADMIN": only the first underscore becomes a space. */
export function roleText(role: string | null): string {
  return (role ?? "—").replace("_", " ");
}

interface ChangePasswordAnswer {
  tokens?: { accessToken: string; refreshToken: string; accessExpiresIn: number } | null;
  message?: string | null;
}

/**
 * Changes the password and keeps this device signed in: a native host stores
 * the new tokens, a browser renews its cookie session with the new password.
 */
export async function changePassword(
  input: { currentPassword: string; newPassword: string; email: string },
  renewBrowserSession: (email: string, password: string) => Promise<boolean>,
): Promise<string> {
  const answer = await apiFetch<ChangePasswordAnswer>("/api/v1/auth/change-password", {
    method: "POST",
    body: JSON.stringify({ currentPassword: input.currentPassword, newPassword: input.newPassword }),
  });
  if (isNativeShell()) {
    if (answer.tokens) await saveNativeTokens(answer.tokens);
  } else if (!(await renewBrowserSession(input.email, input.newPassword))) {
    throw new Error(PROFILE_TEXTS.sessionRefreshFailed);
  }
  return answer.message?.trim() || PROFILE_TEXTS.passwordChanged;
}
