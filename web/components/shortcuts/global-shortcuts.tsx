"use client";
// The window's key handler for the shortcuts that work on every page: "?"
// opens the help, Ctrl+Shift+/ the reference page, and "G then a letter"
// jumps to a page. While a first key waits for its second, a panel near the
// bottom of the screen shows where each second key leads.
import { useEffect, useMemo, useRef, useState } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { ShortcutKeyCaps } from "@/components/shortcuts/shortcut-key-caps";
import { useHydratedShortcutPreferences, useShortcutsInShop } from "@/components/shortcuts/use-shortcuts";
import { decideGlobalKey, LEADER_TIMEOUT_MS, leaderChips, type PendingLeader } from "@/lib/frame/shortcut-leader";
import { useShortcutPreferences, useShortcutsDialogStore } from "@/lib/frame/shortcut-stores";
import { isEditableTarget, shortcutsForContext } from "@/lib/frame/shortcuts";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";

const LEADER_TEXTS = {
  goTo: "Go to…",
  thenPick: "then pick:",
} as const;

export function GlobalShortcuts() {
  useHydratedShortcutPreferences();
  const enabled = useShortcutPreferences((state) => state.enabled);
  const recordingId = useShortcutPreferences((state) => state.recordingId);
  const customKeys = useShortcutPreferences((state) => state.customKeys);
  const inShop = useShortcutsInShop();
  const { branchKey } = useShopBranchKey();
  const navigate = useGuardedNavigate();
  const openHelp = useShortcutsDialogStore((state) => state.setOpen);

  const entries = useMemo(() => shortcutsForContext(inShop), [inShop]);
  const [pending, setPending] = useState<PendingLeader | null>(null);
  const pendingRef = useRef<PendingLeader | null>(null);
  const latest = useRef({ enabled, recordingId, customKeys, entries, branchKey, navigate, openHelp });
  latest.current = { enabled, recordingId, customKeys, entries, branchKey, navigate, openHelp };

  useEffect(() => {
    let expiry: ReturnType<typeof setTimeout> | null = null;
    const setLeader = (leader: PendingLeader | null) => {
      if (expiry !== null) clearTimeout(expiry);
      expiry = leader === null ? null : setTimeout(() => setLeader(null), LEADER_TIMEOUT_MS);
      pendingRef.current = leader;
      setPending(leader);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      const now = Date.now();
      const decision = decideGlobalKey({
        event,
        enabled: current.enabled,
        recording: current.recordingId !== null,
        editableTarget: isEditableTarget(event.target),
        pending: pendingRef.current,
        now,
        entries: current.entries,
        customKeys: current.customKeys,
        branchKey: current.branchKey,
      });
      if (decision.kind === "ignore") return;
      event.preventDefault();
      switch (decision.kind) {
        case "open-help":
          current.openHelp(true);
          return;
        case "go":
          setLeader(null);
          current.navigate(decision.href);
          return;
        case "set-leader":
          setLeader({ key: decision.key, setAt: now });
          return;
        case "clear-leader":
          setLeader(null);
          return;
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      if (expiry !== null) clearTimeout(expiry);
    };
  }, []);

  if (pending === null) return null;
  const chips = leaderChips(pending.key, entries, customKeys, branchKey);
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="shortcut-leader-panel"
      className="fixed bottom-20 left-1/2 z-50 flex max-w-[calc(100%-2rem)] -translate-x-1/2 flex-wrap items-center gap-2 rounded-lg border border-neutral-200 bg-white px-3 py-2 text-sm shadow-lg md:bottom-6 dark:border-neutral-800 dark:bg-neutral-950"
    >
      <span className="font-medium">{LEADER_TEXTS.goTo}</span>
      <ShortcutKeyCaps keys={[pending.key]} />
      <span className="text-neutral-500 dark:text-neutral-400">{LEADER_TEXTS.thenPick}</span>
      {chips.map((chip) => (
        <a
          key={chip.id}
          href={chip.href}
          onClick={(event) => {
            event.preventDefault();
            pendingRef.current = null;
            setPending(null);
            navigate(chip.href);
          }}
          className="inline-flex items-center gap-1 rounded-md border border-neutral-200 px-2 py-0.5 hover:bg-neutral-100 dark:border-neutral-800 dark:hover:bg-neutral-800"
        >
          <ShortcutKeyCaps keys={[chip.key]} />
          <span>{chip.label}</span>
        </a>
      ))}
    </div>
  );
}
