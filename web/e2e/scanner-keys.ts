// A keyboard-wedge scanner as the page meets it: its key presses carry the
// times the scanner sent them (a few milliseconds apart), however late a
// loaded machine delivers them. Playwright's own typing stamps each key when
// it arrives, so beside other test files a 5 ms burst could reach the page as
// keys 100 ms apart and stop looking like a scanner at all.
import type { Page } from "playwright-core";

const SCANNER_GAP_MS = 5;

interface KeyInput {
  key: string;
  code: string;
  keyCode: number;
  text: string;
}

function keyInput(char: string): KeyInput {
  if (char === "\n") return { key: "Enter", code: "Enter", keyCode: 13, text: "\r" };
  const upper = char.toUpperCase();
  if (/^[A-Z]$/.test(upper)) return { key: char, code: `Key${upper}`, keyCode: upper.charCodeAt(0), text: char };
  if (/^[0-9]$/.test(char)) return { key: char, code: `Digit${char}`, keyCode: char.charCodeAt(0), text: char };
  if (char === "-") return { key: "-", code: "Minus", keyCode: 189, text: "-" };
  if (char === "/") return { key: "/", code: "Slash", keyCode: 191, text: "/" };
  if (char === " ") return { key: " ", code: "Space", keyCode: 32, text: " " };
  throw new Error(`The scanner stand-in has no key for "${char}"`);
}

/** Types `text` ("\n" is Enter) into the focused element as a scanner would. */
export async function typeAsScanner(page: Page, text: string): Promise<void> {
  const session = await page.context().newCDPSession(page);
  try {
    // Seconds since the epoch, as the protocol takes event times.
    let time = Date.now() / 1000;
    for (const char of text) {
      const input = keyInput(char);
      const common = { key: input.key, code: input.code, windowsVirtualKeyCode: input.keyCode, nativeVirtualKeyCode: input.keyCode };
      await session.send("Input.dispatchKeyEvent", { type: "keyDown", text: input.text, unmodifiedText: input.text, timestamp: time, ...common });
      await session.send("Input.dispatchKeyEvent", { type: "keyUp", timestamp: time + 0.001, ...common });
      time += SCANNER_GAP_MS / 1000;
    }
  } finally {
    await session.detach();
  }
}
