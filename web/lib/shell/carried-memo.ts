// Answers of a pure text function that one page life hands the next. In the
// desktop program every page change is a new document, so whatever a module
// works out on first use (the class merger's tables, for one) is worked out
// again by each page; kept in the window's session storage, the answers the
// last pages needed come back without that work.
import { windowSessionStorage } from "./local-storage";

/** How long after its first new answer a page writes the memo back: past its start, not at its end. */
export const CARRIED_MEMO_SAVE_DELAY_MS = 2000;

export interface CarriedMemoOptions {
  /** The session-storage key. */
  key: string;
  /** At most this many answers are kept; past it, new answers are worked out each time and not kept. */
  limit: number;
  storage?: () => Storage | null;
  /** Runs the write-back later; a timer by default. */
  later?: (write: () => void) => void;
}

/** `compute` with the answers kept across page lives; `compute` must depend on its input alone. */
export function carriedMemo(compute: (input: string) => string, options: CarriedMemoOptions): (input: string) => string {
  const storage = options.storage ?? windowSessionStorage;
  const later = options.later ?? ((write) => void setTimeout(write, CARRIED_MEMO_SAVE_DELAY_MS));
  let answers: Map<string, string> | null = null;
  let writing = false;

  const read = (): Map<string, string> => {
    const kept = new Map<string, string>();
    try {
      const parsed: unknown = JSON.parse(storage()?.getItem(options.key) ?? "null");
      if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
        for (const [input, output] of Object.entries(parsed)) {
          if (typeof output === "string" && kept.size < options.limit) kept.set(input, output);
        }
      }
    } catch {
      // An unreadable memo is a memo of nothing.
    }
    return kept;
  };

  const write = () => {
    writing = false;
    try {
      storage()?.setItem(options.key, JSON.stringify(Object.fromEntries(answers ?? [])));
    } catch {
      // Not kept: the next page works its answers out again.
    }
  };

  return (input) => {
    answers ??= read();
    const known = answers.get(input);
    if (known !== undefined) return known;
    const output = compute(input);
    if (answers.size < options.limit) {
      answers.set(input, output);
      if (!writing && storage()) {
        writing = true;
        later(write);
      }
    }
    return output;
  };
}
