// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { ProductCreateRequest } from "@/lib/inventory/product-entry";

const apiFetch = vi.hoisted(() => vi.fn());
vi.mock("@/lib/api/api-client", () => ({ apiFetch }));

import { useProductCreate } from "./use-product-create";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let hook: ReturnType<typeof useProductCreate>;

function Probe() {
  hook = useProductCreate();
  return null;
}

const request = (name: string) => ({ name, variants: [] }) as unknown as ProductCreateRequest;
const keysSent = () => apiFetch.mock.calls.map(([, init]) => (init as { headers: Record<string, string> }).headers["Idempotency-Key"]);

beforeEach(() => {
  apiFetch.mockReset();
  root = createRoot(document.createElement("div"));
  act(() => root.render(<QueryClientProvider client={new QueryClient()}><Probe /></QueryClientProvider>));
});

afterEach(() => {
  act(() => root.unmount());
});

describe("sending a product", () => {
  it("sends a double press once", async () => {
    let answer: (value: unknown) => void = () => undefined;
    apiFetch.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    let first: Promise<unknown> = Promise.resolve();
    let second: Promise<unknown> = Promise.resolve();
    await act(async () => {
      first = hook.create(request("A"));
      second = hook.create(request("A"));
    });
    await act(async () => answer({ name: "A", variants: [] }));
    await expect(second).resolves.toBeNull();
    await expect(first).resolves.toEqual({ name: "A", variants: [] });
    expect(apiFetch).toHaveBeenCalledTimes(1);
  });

  it("repeats the key for the same product after a failure, and not for another one or after a success", async () => {
    apiFetch.mockRejectedValueOnce(new Error("lost")).mockResolvedValue({ name: "A", variants: [] });
    await act(async () => {
      await hook.create(request("A")).catch(() => undefined);
    });
    await act(async () => {
      await hook.create(request("A"));
    });
    await act(async () => {
      await hook.create(request("A"));
    });
    await act(async () => {
      await hook.create(request("B"));
    });
    const [failed, retried, again, other] = keysSent();
    expect(retried).toBe(failed);
    expect(new Set([retried, again, other]).size).toBe(3);
  });
});
