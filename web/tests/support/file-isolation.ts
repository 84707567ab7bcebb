// The unit-test workers run file after file, each in a fresh realm, but the
// realms share the worker's `process` and its timers. So what a file leaves
// behind would act during the files after it: a variable it stubbed (the
// origin its stub server answered on) would be read by the next file's
// modules, and a timer its modules set (a first catalogue pull 8 s after
// sign-in, a debounced save of the shop's snapshot) would fire in the middle
// of another file's tests and reach out to servers and stores that belong to
// no running test. Each file therefore ends with its stubs given back and its
// own timers cleared, once its own hooks have run.
import { afterAll, vi } from "vitest";

type TimerHandle = ReturnType<typeof setTimeout>;

const pendingTimers = new Set<TimerHandle>();
const hostSetTimeout = globalThis.setTimeout;
const hostSetInterval = globalThis.setInterval;
const hostClearTimeout = globalThis.clearTimeout;

// Only this file's realm sees these: its own global is patched, not the worker's.
globalThis.setTimeout = Object.assign(
  (callback: (...args: unknown[]) => void, delay?: number, ...args: unknown[]): TimerHandle => {
    const handle: TimerHandle = hostSetTimeout(
      (...callbackArgs: unknown[]) => {
        pendingTimers.delete(handle);
        callback(...callbackArgs);
      },
      delay,
      ...args,
    );
    pendingTimers.add(handle);
    return handle;
  },
  hostSetTimeout,
) as typeof setTimeout;
globalThis.setInterval = Object.assign(
  (callback: (...args: unknown[]) => void, delay?: number, ...args: unknown[]): TimerHandle => {
    const handle: TimerHandle = hostSetInterval(callback, delay, ...args);
    pendingTimers.add(handle);
    return handle;
  },
  hostSetInterval,
) as typeof setInterval;
// Node clears either kind of timer with either function.
const clearTracked = (handle?: TimerHandle | string | number) => {
  if (handle !== undefined) pendingTimers.delete(handle as TimerHandle);
  hostClearTimeout(handle);
};
globalThis.clearTimeout = clearTracked as typeof clearTimeout;
globalThis.clearInterval = clearTracked as typeof clearInterval;

afterAll(() => {
  vi.unstubAllEnvs();
  for (const handle of pendingTimers) hostClearTimeout(handle);
  pendingTimers.clear();
});
