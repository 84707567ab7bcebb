// Puts a test inside a page: the window with its location, storage, the
// navigator and, for the desktop shell, the bridge object. The modules under
// test read these globals on every call, as they do in a browser.
import { vi } from "vitest";

/** localStorage / sessionStorage in memory. */
export class MemoryStorage implements Storage {
  private readonly entries = new Map<string, string>();

  get length(): number {
    return this.entries.size;
  }

  clear(): void {
    this.entries.clear();
  }

  getItem(key: string): string | null {
    return this.entries.get(key) ?? null;
  }

  key(index: number): string | null {
    return [...this.entries.keys()][index] ?? null;
  }

  removeItem(key: string): void {
    this.entries.delete(key);
  }

  setItem(key: string, value: string): void {
    this.entries.set(key, String(value));
  }
}

export type ShellCommandHandler = (command: string, args: Record<string, unknown>) => Promise<unknown>;

export interface PageHostOptions {
  url: string;
  userAgent?: string;
  /** Installs the shell's bridge object with this invoke. */
  shellInvoke?: ShellCommandHandler;
  /** Extra members of the shell's page object (app, updater, process). */
  shellPageApi?: Record<string, unknown>;
  /** The Android wrapper's object. */
  capacitor?: { isNativePlatform?: () => boolean; getPlatform?: () => string };
  online?: boolean;
}

export interface PageHost {
  localStorage: MemoryStorage;
  sessionStorage: MemoryStorage;
  /** Where the page was sent by location.assign/replace/href. */
  navigations: string[];
  /** Windows opened with window.open: url, target, features. */
  openedWindows: Array<[string, string, string]>;
  setOnline(online: boolean): void;
}

export const BROWSER_USER_AGENT =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36";
export const SHELL_USER_AGENT =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 WholesaleVantrelNative/Windows";

function locationOf(url: string, navigations: string[]) {
  const parsed = new URL(url);
  return {
    protocol: parsed.protocol,
    hostname: parsed.hostname,
    host: parsed.host,
    port: parsed.port,
    origin: parsed.origin,
    pathname: parsed.pathname,
    search: parsed.search,
    hash: parsed.hash,
    get href() {
      return parsed.href;
    },
    set href(target: string) {
      navigations.push(target);
    },
    assign: (target: string) => navigations.push(target),
    replace: (target: string) => navigations.push(target),
  };
}

/** Stubs the page globals; undo with vi.unstubAllGlobals(). */
export function installPageHost(options: PageHostOptions): PageHost {
  const localStorage = new MemoryStorage();
  const sessionStorage = new MemoryStorage();
  const navigations: string[] = [];
  const openedWindows: Array<[string, string, string]> = [];
  const navigatorState = { userAgent: options.userAgent ?? BROWSER_USER_AGENT, onLine: options.online ?? true };
  const pageWindow: Record<string, unknown> = {
    location: locationOf(options.url, navigations),
    localStorage,
    sessionStorage,
    navigator: navigatorState,
    open: (url: string, target: string, features: string) => {
      openedWindows.push([url, target, features]);
      return null;
    },
  };
  if (options.shellInvoke) {
    const invoke = options.shellInvoke;
    pageWindow.__VANTREL__ = { core: { invoke }, ...options.shellPageApi };
    pageWindow.__VANTREL_INTERNALS__ = { invoke };
  }
  if (options.capacitor) pageWindow.Capacitor = options.capacitor;
  vi.stubGlobal("window", pageWindow);
  vi.stubGlobal("localStorage", localStorage);
  vi.stubGlobal("sessionStorage", sessionStorage);
  vi.stubGlobal("navigator", navigatorState);
  return {
    localStorage,
    sessionStorage,
    navigations,
    openedWindows,
    setOnline(online) {
      navigatorState.onLine = online;
    },
  };
}

/**
 * fetch as a browser reports failures: Node's "fetch failed" becomes
 * "Failed to fetch", the text the client recognises as a network failure.
 */
export function installBrowserLikeFetch(): void {
  const nodeFetch = globalThis.fetch;
  vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
    try {
      return await nodeFetch(input, init);
    } catch (error) {
      if (error instanceof TypeError && error.message === "fetch failed") throw new TypeError("Failed to fetch");
      throw error;
    }
  });
}
