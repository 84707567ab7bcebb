// A keyboard-wedge scanner as the real program meets it: the code's keys a
// millisecond apart and Enter, each a key press and release of its own, sent
// through WebDriver's input actions to whatever has the focus. WebDriver's
// element typing (`ShellSession.type`) is no stand-in for it: it focuses the
// field and waits on every character, so a scan timed through it times the
// typing, not what a scanner's burst costs the counter.
const ENTER = "\uE007";
export const SCANNER_GAP_MS = 1;

/** The key actions of `code` and Enter as a scanner sends them. */
export function scannerActions(code) {
  const actions = [];
  for (const key of [...code, ENTER]) {
    actions.push({ type: "keyDown", value: key }, { type: "keyUp", value: key }, { type: "pause", duration: SCANNER_GAP_MS });
  }
  return actions;
}

/** Sends `code` and Enter to the program's focused element, as a scanner does; returns once the program has taken the keys. */
export async function sendAsScanner(shell, code) {
  await shell.request("POST", `/session/${shell.id}/actions`, { actions: [{ type: "key", id: "wedge-scanner", actions: scannerActions(code) }] });
}
