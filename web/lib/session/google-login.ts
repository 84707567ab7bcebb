/**
 * Whether a sign-in page offers Google sign-in: exactly what the page asked
 * for. Google sign-in shows only where a page enables it.
 */
export function googleLoginEnabled(flag: boolean): boolean {
  return flag;
}
