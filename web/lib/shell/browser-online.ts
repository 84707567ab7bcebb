// What the browser says about its connection. Without a navigator (server
// render, tests in node) the page counts as online; only an explicit
// `navigator.onLine === false` counts as offline.

export function browserIsOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

export function browserIsOffline(): boolean {
  return !browserIsOnline();
}
