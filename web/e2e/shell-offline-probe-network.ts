// Stands in for lib/shell/browser-online in the offline probe's bundle only:
// that copy of the offline modules must never start a sync of its own beside
// the application's.
export function browserIsOnline(): boolean {
  return false;
}

export function browserIsOffline(): boolean {
  return true;
}
