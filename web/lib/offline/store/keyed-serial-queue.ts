// Runs tasks one after another per key. The local store has no transaction
// that spans a read and the write that depends on it, so two offline writes of
// one organisation that overlap (a double-clicked checkout, the API client's
// one local retry) could both read bill counter 41 and both write 42, or both
// miss a sale that the other is about to store. Queuing them per organisation
// makes every read-then-write step see the previous one's result.

export interface KeyedSerialQueue {
  /** Runs the task after every task queued earlier under the same key has settled. */
  run<Result>(key: string, task: () => Promise<Result>): Promise<Result>;
}

export function createKeyedSerialQueue(): KeyedSerialQueue {
  const tails = new Map<string, Promise<unknown>>();
  return {
    run<Result>(key: string, task: () => Promise<Result>): Promise<Result> {
      const previous = tails.get(key) ?? Promise.resolve();
      const result = previous.then(task);
      // A failed task must not block the ones queued after it.
      const tail = result.then(
        () => undefined,
        () => undefined,
      );
      tails.set(key, tail);
      void tail.then(() => {
        if (tails.get(key) === tail) tails.delete(key);
      });
      return result;
    },
  };
}
