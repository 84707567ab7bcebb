// The sync status store: storage labels and what an error does to the connection.
import { beforeEach, describe, expect, it } from "vitest";

import { INITIAL_SYNC_STATUS, formatStorageBytes, storageStatusOf, useSyncStore } from "./sync-store";

beforeEach(() => {
  useSyncStore.setState(INITIAL_SYNC_STATUS);
});

describe("storage labels", () => {
  it.each<[number | null | undefined, string]>([
    [0, "0 B"],
    [null, "0 B"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
    [5, "5.0 B"],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [10 * 1024, "10 KB"],
    [10 * 1024 - 1, "10.0 KB"],
    [300 * 1024 * 1024, "300 MB"],
    [2.5 * 1024 ** 3, "2.5 GB"],
    [2048 * 1024 ** 3, "2048 GB"],
  ])("%j bytes read %s", (bytes, label) => {
    expect(formatStorageBytes(bytes)).toBe(label);
  });

  it.each([
    {
      usage: { usedBytes: 512 * 1024 ** 2, quotaBytes: 1024 ** 3, cloudEnabled: true },
      status: { storageUsedLabel: "512 MB", storageQuotaLabel: "1.0 GB", storagePercent: 50, cloudEnabled: true, quotaFull: false },
    },
    {
      usage: { usedBytes: 1024 ** 3, quotaBytes: 1024 ** 3, cloudEnabled: false },
      status: { storageUsedLabel: "1.0 GB", storageQuotaLabel: "1.0 GB", storagePercent: 100, cloudEnabled: false, quotaFull: true },
    },
    {
      usage: { usedBytes: 2048, quotaBytes: 0, cloudEnabled: true },
      status: { storageUsedLabel: "2.0 KB", storageQuotaLabel: "0 B", storagePercent: 0, cloudEnabled: true, quotaFull: false },
    },
    {
      usage: null,
      status: { storageUsedLabel: "0 B", storageQuotaLabel: "0 B", storagePercent: 0, cloudEnabled: true, quotaFull: false },
    },
  ])("usage $usage shows $status", ({ usage, status }) => {
    expect(storageStatusOf(usage)).toEqual(status);
  });
});

describe("setError", () => {
  it.each([
    { dead: 0, stuck: 0, message: "Push failed", connection: "error" },
    { dead: 0, stuck: 0, message: null, connection: "online" },
    { dead: 0, stuck: 0, message: "", connection: "online" },
    { dead: 1, stuck: 0, message: null, connection: "error" },
    { dead: 0, stuck: 2, message: null, connection: "error" },
  ])("with $dead dead and $stuck stuck, $message leaves the connection $connection", ({ dead, stuck, message, connection }) => {
    const store = useSyncStore.getState();
    store.setOutboxSummary({ pending: 0, error: 0, dead, stuck });
    store.setError(message);
    expect(useSyncStore.getState()).toMatchObject({ lastError: message, connection });
  });

  it("setStorage replaces only the fields given", () => {
    const store = useSyncStore.getState();
    store.setStorage(storageStatusOf({ usedBytes: 1024, quotaBytes: 4096, cloudEnabled: true }));
    store.setStorage({ quotaFull: true });
    expect(useSyncStore.getState()).toMatchObject({ storageUsedLabel: "1.0 KB", storagePercent: 25, quotaFull: true });
  });
});
