import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { checkBinding, SECOND_KEY_WAIT_MS, ShortcutRecorder } from "./shortcut-recorder";

const key = (name: string, modifiers: Partial<{ ctrlKey: boolean; shiftKey: boolean }> = {}) => ({
  key: name,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...modifiers,
});

describe("the shortcut recorder", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function record() {
    const done = vi.fn();
    const cancel = vi.fn();
    return { recorder: new ShortcutRecorder({ done, cancel }), done, cancel };
  }

  it("takes two letters pressed within the wait as a sequence", () => {
    const { recorder, done } = record();
    recorder.handle(key("g"));
    vi.advanceTimersByTime(SECOND_KEY_WAIT_MS - 1);
    recorder.handle(key("x"));
    expect(done).toHaveBeenCalledExactlyOnceWith(["G", "X"]);
    vi.advanceTimersByTime(SECOND_KEY_WAIT_MS);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it("takes a letter alone after the wait, which conflicts with every G sequence", () => {
    const { recorder, done } = record();
    recorder.handle(key("g"));
    expect(done).not.toHaveBeenCalled();
    vi.advanceTimersByTime(SECOND_KEY_WAIT_MS);
    expect(done).toHaveBeenCalledExactlyOnceWith(["G"]);
    const check = checkBinding("command_palette", ["G"], {}, false);
    expect(check.ok).toBe(false);
    expect(!check.ok && check.message).toMatch(/^Already used by “.+”\. Choose another key\.$/);
  });

  it("takes F2 and chords alone, also after a pending letter", () => {
    const { recorder, done } = record();
    recorder.handle(key("F2"));
    recorder.handle(key("g"));
    recorder.handle(key("k", { ctrlKey: true }));
    vi.advanceTimersByTime(SECOND_KEY_WAIT_MS * 2);
    expect(done.mock.calls).toEqual([[["F2"]], [["Ctrl", "K"]]]);
  });

  it("ends on Escape with nothing pending, and ignores a modifier alone", () => {
    const { recorder, done, cancel } = record();
    recorder.handle(key("Shift", { shiftKey: true }));
    recorder.handle(key("Escape"));
    expect(cancel).toHaveBeenCalledOnce();
    expect(done).not.toHaveBeenCalled();
  });

  it("lets D alone bind outside the shop but not in it", () => {
    expect(checkBinding("command_palette", ["D"], {}, false)).toEqual({ ok: true });
    expect(checkBinding("command_palette", ["D"], {}, true).ok).toBe(false);
  });
});
