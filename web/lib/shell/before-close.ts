// Work the desktop shell lets finish before its window closes. Closing the
// window ends the program, and with it whatever the page was still handing
// to the shell (a bill on its way to the protected copy). The shell asks the
// page through its bridge before it closes and waits a bounded time for the
// tasks registered here; in a plain browser there is no such bridge and
// nothing is registered.
import { SHELL_BRIDGE_GLOBALS } from "./shell-constants";

/** What the shell's page script offers for this (see the page API's internals). */
interface BeforeCloseBridge {
  onBeforeClose?: (task: () => unknown) => () => void;
}

/**
 * Registers `task`, which the shell awaits before its window closes. Answers
 * the function that takes it back (a no-op outside the shell).
 */
export function beforeShellCloses(task: () => Promise<unknown>): () => void {
  if (typeof window === "undefined") return () => undefined;
  const internals = (window as unknown as Record<string, unknown>)[SHELL_BRIDGE_GLOBALS[1] ?? ""] as BeforeCloseBridge | undefined;
  if (typeof internals?.onBeforeClose !== "function") return () => undefined;
  return internals.onBeforeClose(task);
}
