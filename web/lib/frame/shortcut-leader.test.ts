import { describe, expect, it } from "vitest";

import { activeLeader, decideGlobalKey, LEADER_TIMEOUT_MS, leaderChips, type GlobalKeyDecision, type PendingLeader } from "./shortcut-leader";
import { shortcutsForContext, type CustomShortcutKeys, type KeyEventLike } from "./shortcuts";

interface Press {
  key: string;
  at?: number;
  ctrlKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  editable?: boolean;
}

interface Options {
  inShop?: boolean;
  customKeys?: CustomShortcutKeys;
  enabled?: boolean;
  recording?: boolean;
}

/**
 * Feeds key presses through the decision the way the window handler does,
 * keeping the pending leader between them; answers each decision.
 */
function run(presses: readonly Press[], options: Options = {}): GlobalKeyDecision[] {
  let pending: PendingLeader | null = null;
  let clock = 0;
  return presses.map((press) => {
    clock = press.at ?? clock + 100;
    const event: KeyEventLike = {
      key: press.key,
      ctrlKey: press.ctrlKey ?? false,
      metaKey: false,
      altKey: press.altKey ?? false,
      shiftKey: press.shiftKey ?? false,
    };
    const decision = decideGlobalKey({
      event,
      enabled: options.enabled ?? true,
      recording: options.recording ?? false,
      editableTarget: press.editable ?? false,
      pending,
      now: clock,
      entries: shortcutsForContext(options.inShop ?? false),
      customKeys: options.customKeys ?? {},
      branchKey: "main",
    });
    if (decision.kind === "set-leader") pending = { key: decision.key, setAt: clock };
    if (decision.kind === "go" || decision.kind === "clear-leader") pending = null;
    return decision;
  });
}

const IGNORE = { kind: "ignore" } as const;
const LEAD_G = { kind: "set-leader", key: "G" } as const;

describe("the global key handler", () => {
  it.each<[string, Press[], Options, GlobalKeyDecision[]]>([
    ["G then D goes to the dashboard", [{ key: "g" }, { key: "d" }], {}, [LEAD_G, { kind: "go", href: "/dashboard" }]],
    ["the second key is read case-insensitively", [{ key: "G", shiftKey: true }, { key: "D" }], {}, [LEAD_G, { kind: "go", href: "/dashboard" }]],
    ["G then , opens settings", [{ key: "g" }, { key: "," }], {}, [LEAD_G, { kind: "go", href: "/settings/profile" }]],
    [
      "shop targets go under the branch key",
      [{ key: "g" }, { key: "i" }],
      { inShop: true },
      [LEAD_G, { kind: "go", href: "/shop/b/_/inventory" }],
    ],
    ["shop sequences do nothing outside a shop", [{ key: "g" }, { key: "i" }], {}, [LEAD_G, IGNORE]],
    [
      "an unbound second key leaves the leader waiting",
      [{ key: "g" }, { key: "x" }, { key: "g" }, { key: "d" }],
      {},
      [LEAD_G, IGNORE, IGNORE, { kind: "go", href: "/dashboard" }],
    ],
    ["Escape clears the leader", [{ key: "g" }, { key: "Escape" }, { key: "d" }], {}, [LEAD_G, { kind: "clear-leader" }, IGNORE]],
    [
      "the leader expires after two seconds",
      [{ key: "g", at: 1000 }, { key: "d", at: 1000 + LEADER_TIMEOUT_MS }],
      {},
      [LEAD_G, IGNORE],
    ],
    [
      "just inside two seconds it still counts",
      [{ key: "g", at: 1000 }, { key: "d", at: 999 + LEADER_TIMEOUT_MS }],
      {},
      [LEAD_G, { kind: "go", href: "/dashboard" }],
    ],
    ["G with Ctrl is not a leader", [{ key: "g", ctrlKey: true }], {}, [IGNORE]],
    ["typing G in a text field does nothing", [{ key: "g", editable: true }, { key: "d", editable: true }], {}, [IGNORE, IGNORE]],
    ["? opens the help", [{ key: "?", shiftKey: true }], {}, [{ kind: "open-help" }]],
    ["Ctrl+Shift+/ opens the reference page", [{ key: "?", ctrlKey: true, shiftKey: true }], {}, [{ kind: "go", href: "/shortcuts" }]],
    ["shortcuts turned off: neither sequences nor ? act", [{ key: "g" }, { key: "d" }, { key: "?" }], { enabled: false }, [IGNORE, IGNORE, IGNORE]],
    ["nothing acts while a binding is recorded", [{ key: "g" }, { key: "?" }], { recording: true }, [IGNORE, IGNORE]],
    [
      "a custom single key jumps at once",
      [{ key: "F12" }],
      { inShop: true, customKeys: { go_inventory: ["F12"] } },
      [{ kind: "go", href: "/shop/b/_/inventory" }],
    ],
    [
      "a custom sequence makes its own leader",
      [{ key: "h" }, { key: "r" }, { key: "g" }, { key: "r" }],
      { inShop: true, customKeys: { go_reports: ["H", "R"] } },
      [{ kind: "set-leader", key: "H" }, { kind: "go", href: "/shop/b/_/reports" }, LEAD_G, IGNORE],
    ],
    ["other keys stay with the page", [{ key: "x" }, { key: "F9" }], {}, [IGNORE, IGNORE]],
  ])("%s", (_name, presses, options, decisions) => {
    expect(run(presses, options)).toEqual(decisions);
  });
});

describe("the leader panel", () => {
  it("lists the sequences the leader can finish, with short labels and branch targets", () => {
    expect(leaderChips("G", shortcutsForContext(false), {}, "main")).toEqual([
      { id: "go_dashboard", key: "D", label: "Dashboard", href: "/dashboard" },
      { id: "go_settings", key: ",", label: "Settings", href: "/settings/profile" },
      { id: "go_notifications", key: "N", label: "Notifications", href: "/notifications" },
    ]);
    expect(leaderChips("G", shortcutsForContext(true), { go_scan: ["H", "S"] }, "main").map((chip) => chip.id)).not.toContain("go_scan");
  });

  it("forgets a leader once it has expired", () => {
    const pending = { key: "G", setAt: 5000 };
    expect(activeLeader(pending, 5000 + LEADER_TIMEOUT_MS - 1)).toBe(pending);
    expect(activeLeader(pending, 5000 + LEADER_TIMEOUT_MS)).toBeNull();
  });
});
