// The shell and the pages must agree on these values (the shell serves and
// admits pages by them, the pages detect the shell by them), so both read the
// one file at the repository root instead of keeping copies.
import shellConfig from "../../../config/shell.json";

/** URL scheme under which the shell serves the built-in pages. */
export const EMBEDDED_PAGE_SCHEME: string = shellConfig.embeddedScheme;

/** Host name of the built-in pages' origin. */
export const EMBEDDED_PAGE_HOST: string = shellConfig.embeddedHost;

/** Window globals under which the shell exposes its page bridge object. */
export const SHELL_BRIDGE_GLOBALS: readonly string[] = shellConfig.bridgeGlobals;

/** Token the shell's window puts into the user agent. */
export const SHELL_USER_AGENT_MARK: string = shellConfig.userAgentMark;
