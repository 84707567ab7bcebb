// Mounting screens in jsdom tests: a React root in a container of the
// document, rendered inside a query client, with the typing and clicking a
// cashier does, the scripted API the screens call, and the shop they open in.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { Mock } from "vitest";

import { ApiClientError } from "@/lib/api/api-errors";
import { useAuthStore } from "@/lib/session/auth-store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** A React root in a fresh container appended to the document. */
export class TestRoot {
  readonly container = document.createElement("div");
  private root: Root;

  constructor() {
    document.body.appendChild(this.container);
    this.root = createRoot(this.container);
  }

  /** Renders `element` inside `client` (a new query client unless given). */
  async render(element: ReactNode, client: QueryClient = new QueryClient()): Promise<void> {
    await act(async () => {
      this.root.render(<QueryClientProvider client={client}>{element}</QueryClientProvider>);
    });
  }

  /** Renders `element` with no query client around it. */
  async renderBare(element: ReactNode): Promise<void> {
    await act(async () => this.root.render(element));
  }

  /** Unmounts the tree and starts an empty root in the same container, as a reload of the page would. */
  async reload(): Promise<void> {
    await act(async () => this.root.unmount());
    this.root = createRoot(this.container);
  }

  /** Unmounts the tree and takes the container out of the document. */
  async unmount(): Promise<void> {
    await act(async () => this.root.unmount());
    this.container.remove();
  }
}

/** Sets an input's value the way typing does, so React sees the change. */
export async function typeInto(input: HTMLInputElement, value: string): Promise<void> {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export async function click(element: Element | null | undefined): Promise<void> {
  await act(async () => (element as HTMLElement).click());
}

/** The bill editor's cart lines by name, top to bottom. */
export function cartNames(container: ParentNode): Array<string | null> {
  return [...container.querySelectorAll('[data-testid="cart-line-name"]')].map((name) => name.textContent);
}

export type ApiFetchMock = Mock<(path: string, init?: RequestInit) => Promise<unknown>>;

/**
 * Resets the mocked `apiFetch` to answer each call with `answer`, and a path
 * it has nothing for (undefined) with the server's 404.
 */
export function scriptApi(apiFetch: ApiFetchMock, answer: (path: string, init?: RequestInit) => Promise<unknown> | undefined): void {
  apiFetch.mockReset();
  apiFetch.mockImplementation((path, init) => answer(path, init) ?? Promise.reject(new ApiClientError(404, "NOT_FOUND", `no route ${path}`)));
}

/** Signed in to branch-1 of "Test Traders" (org-1) with the inventory module and `modules` on. */
export function openTestShop(modules: Record<string, boolean> = {}): void {
  window.localStorage.setItem("activeBranchId", "branch-1");
  useAuthStore.setState({
    activeOrganizationId: "org-1",
    activeOrganizationName: "Test Traders",
    enabledModules: { shop_inventory: true, ...modules },
  });
}

/** Empties both of the page's storages. */
export function clearPageStorage(): void {
  window.localStorage.clear();
  window.sessionStorage.clear();
}
