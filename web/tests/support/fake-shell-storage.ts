// The desktop shell's storage commands over memory, for tests of the session
// and the local store: the token file and the per-organisation snapshots,
// with every call recorded and any command made to refuse with a text.
import { layChangesOver } from "@/lib/offline/store/local-db-fixtures";
import { parseShopSnapshot, snapshotTextFromShellAnswer, snapshotToBase64 } from "@/lib/offline/store/local-db-snapshot";

import type { ShellCommandHandler } from "./page-host";

export interface ShellCall {
  command: string;
  args: Record<string, unknown>;
}

export class FakeShellStorage {
  /** The token file's text; null when there is none. */
  tokenFile: string | null = null;
  readonly shopDbs = new Map<string, string>();
  readonly calls: ShellCall[] = [];
  /** command -> the text the shell rejects it with. */
  readonly refusals = new Map<string, string>();

  readonly handle: ShellCommandHandler = async (command, args) => {
    this.calls.push({ command, args });
    const refusal = this.refusals.get(command);
    if (refusal !== undefined) throw refusal;
    switch (command) {
      case "save_native_tokens":
        this.tokenFile = String(args.payload);
        return null;
      case "load_native_tokens":
        return this.tokenFile;
      case "clear_native_tokens":
        this.tokenFile = null;
        return null;
      case "load_shop_db":
        return this.shopDbs.get(String(args.orgId)) ?? null;
      case "save_shop_db":
        this.shopDbs.set(String(args.orgId), String(args.dataBase64));
        return { path: `/home/tester/.local/share/vantrel/${String(args.orgId)}/shop.db` };
      case "append_shop_changes": {
        const orgId = String(args.orgId);
        const changes = parseShopSnapshot(snapshotTextFromShellAnswer(String(args.dataBase64)));
        if (changes === null) throw "Shop changes must be a JSON object with a text orgId";
        const held = this.shopDbs.get(orgId);
        const copy = held === undefined ? null : parseShopSnapshot(snapshotTextFromShellAnswer(held));
        this.shopDbs.set(orgId, snapshotToBase64(layChangesOver(copy, changes)));
        return { path: `/home/tester/.local/share/vantrel/${orgId}/shop.db` };
      }
      case "list_shop_orgs":
        return [...this.shopDbs.keys()];
      default:
        throw `command ${command} not found`;
    }
  };

  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }
}
