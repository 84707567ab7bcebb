// Loaded into a page under test (bundled by e2e/browser.ts): lets the test ask
// the page's own host detection and shell bridge what they see there.
import {
  getShellInvoke,
  isCapacitorNative,
  isNativeShell,
  isShellRuntime,
  isStaticExportHost,
  navigateBundledPath,
  resolveAppFetchUrl,
  shellErrorText,
  shellInvoke,
} from "@/lib/shell/native-bridge";

export interface HostReport {
  isShellRuntime: boolean;
  isCapacitorNative: boolean;
  isNativeShell: boolean;
  isStaticExportHost: boolean;
  hasShellInvoke: boolean;
  healthUrl: string;
}

const probe = {
  report(): HostReport {
    return {
      isShellRuntime: isShellRuntime(),
      isCapacitorNative: isCapacitorNative(),
      isNativeShell: isNativeShell(),
      isStaticExportHost: isStaticExportHost(),
      hasShellInvoke: getShellInvoke() !== null,
      healthUrl: resolveAppFetchUrl("/api/v1/health"),
    };
  },
  /** The command's reply, or its rejection's text prefixed with "rejected: ". */
  async invoke(command: string, args: Record<string, unknown> = {}, timeoutMs?: number): Promise<unknown> {
    try {
      return await shellInvoke(command, args, timeoutMs);
    } catch (error) {
      return `rejected: ${shellErrorText(error)}`;
    }
  },
  navigate(path: string, query?: string): Promise<void> {
    return navigateBundledPath(path, query);
  },
};

export type HostProbe = typeof probe;

(window as unknown as { __hostProbe: HostProbe }).__hostProbe = probe;
