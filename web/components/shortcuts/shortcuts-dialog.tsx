"use client";
// The shortcuts cheat sheet: the help dialog that "?" opens, and the same
// body as a full-page reference.
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { ShortcutKeyCaps } from "@/components/shortcuts/shortcut-key-caps";
import { useHydratedShortcutPreferences, useShortcutsInShop } from "@/components/shortcuts/use-shortcuts";
import { useShortcutPreferences, useShortcutsDialogStore } from "@/lib/frame/shortcut-stores";
import {
  groupShortcuts,
  resolvedShortcutKeys,
  SHORTCUT_GROUPS,
  shortcutsForContext,
  type ShortcutEntry,
} from "@/lib/frame/shortcuts";

const SHORTCUTS_DIALOG_TEXTS = {
  title: "Keyboard shortcuts",
  description: "Customize or turn these off in Settings → Shortcuts",
  tipTitle: "Tip for cashiers",
  tipBody: "Press G then a letter to jump anywhere",
  tipScan: "scan",
  tipCash: "cash",
  tipUpi: "UPI",
  turnedOff: "Keyboard shortcuts are turned off.",
  turnOn: "Turn them on in Settings",
  dialogClosing: "Change or turn off these keys in Settings → Shortcuts.",
  pageClosing: "Bookmark /shortcuts for a printable reference. Customize keys in Settings → Shortcuts.",
  customize: "Customize",
  fullReference: "Full reference page",
  close: "Close",
} as const;

const SETTINGS_SHORTCUTS_PATH = "/settings/shortcuts";
const REFERENCE_PATH = "/shortcuts";

function EntryKeyCaps({ entry, customKeys }: { entry: ShortcutEntry; customKeys: Record<string, string[]> }) {
  const resolved = resolvedShortcutKeys(entry, customKeys);
  return <ShortcutKeyCaps keys={resolved.keys} macKeys={resolved.macKeys} />;
}

function ShortcutsBody({ closingLine, onNavigate }: { closingLine: string; onNavigate: (href: string) => void }) {
  useHydratedShortcutPreferences();
  const enabled = useShortcutPreferences((state) => state.enabled);
  const customKeys = useShortcutPreferences((state) => state.customKeys);
  const inShop = useShortcutsInShop();
  const entries = shortcutsForContext(inShop);
  const groups = groupShortcuts(entries);
  const byId = (id: string) => entries.find((entry) => entry.id === id);
  const focusScan = byId("focus_scan");
  const payCash = byId("pay_cash");
  const payUpi = byId("pay_upi");

  return (
    <div className="flex flex-col gap-5 text-sm">
      {enabled ? (
        <div className="rounded-md border border-sky-200 bg-sky-50 px-3 py-2 dark:border-sky-900 dark:bg-sky-950/40">
          <p className="font-medium">{SHORTCUTS_DIALOG_TEXTS.tipTitle}</p>
          <p className="text-neutral-700 dark:text-neutral-300">{SHORTCUTS_DIALOG_TEXTS.tipBody}</p>
          {focusScan && payCash && payUpi ? (
            <p className="mt-1 flex flex-wrap items-center gap-2 text-neutral-700 dark:text-neutral-300">
              <EntryKeyCaps entry={focusScan} customKeys={customKeys} /> {SHORTCUTS_DIALOG_TEXTS.tipScan}
              <EntryKeyCaps entry={payCash} customKeys={customKeys} /> {SHORTCUTS_DIALOG_TEXTS.tipCash}
              <EntryKeyCaps entry={payUpi} customKeys={customKeys} /> {SHORTCUTS_DIALOG_TEXTS.tipUpi}
            </p>
          ) : null}
        </div>
      ) : (
        <div className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 dark:border-amber-900 dark:bg-amber-950/40">
          <p>{SHORTCUTS_DIALOG_TEXTS.turnedOff}</p>
          <a
            href={SETTINGS_SHORTCUTS_PATH}
            onClick={(event) => {
              event.preventDefault();
              onNavigate(SETTINGS_SHORTCUTS_PATH);
            }}
            className="text-sky-700 underline-offset-4 hover:underline dark:text-sky-400"
          >
            {SHORTCUTS_DIALOG_TEXTS.turnOn}
          </a>
        </div>
      )}
      {SHORTCUT_GROUPS.map((group) => {
        const groupEntries = groups.get(group.id) ?? [];
        if (groupEntries.length === 0) return null;
        return (
          <section key={group.id} aria-label={group.label}>
            <h3 className="mb-2 text-xs font-semibold tracking-wide text-neutral-500 uppercase dark:text-neutral-400">{group.label}</h3>
            <ul className="divide-y divide-neutral-100 dark:divide-neutral-900">
              {groupEntries.map((entry) => (
                <li key={entry.id} className="flex items-start justify-between gap-4 py-1.5">
                  <div className="min-w-0">
                    <p className="font-medium">{entry.label}</p>
                    <p className="text-xs text-neutral-500 dark:text-neutral-400">{entry.description}</p>
                  </div>
                  <EntryKeyCaps entry={entry} customKeys={customKeys} />
                </li>
              ))}
            </ul>
          </section>
        );
      })}
      <p className="text-xs text-neutral-500 dark:text-neutral-400">{closingLine}</p>
    </div>
  );
}

/** The help dialog; open it with `useShortcutsDialogStore`. */
export function ShortcutsDialog() {
  const open = useShortcutsDialogStore((state) => state.open);
  const setOpen = useShortcutsDialogStore((state) => state.setOpen);
  const navigate = useGuardedNavigate();
  const go = (href: string) => {
    setOpen(false);
    navigate(href);
  };
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{SHORTCUTS_DIALOG_TEXTS.title}</DialogTitle>
          <DialogDescription>{SHORTCUTS_DIALOG_TEXTS.description}</DialogDescription>
        </DialogHeader>
        {open ? <ShortcutsBody closingLine={SHORTCUTS_DIALOG_TEXTS.dialogClosing} onNavigate={go} /> : null}
        <DialogFooter>
          <Button variant="outline" onClick={() => go(SETTINGS_SHORTCUTS_PATH)}>
            {SHORTCUTS_DIALOG_TEXTS.customize}
          </Button>
          <Button variant="outline" onClick={() => go(REFERENCE_PATH)}>
            {SHORTCUTS_DIALOG_TEXTS.fullReference}
          </Button>
          <Button onClick={() => setOpen(false)}>{SHORTCUTS_DIALOG_TEXTS.close}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** The full-page reference (/shortcuts). */
export function ShortcutsReference() {
  const navigate = useGuardedNavigate();
  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-4 px-4 py-6">
      <h1 className="text-2xl font-semibold tracking-tight">{SHORTCUTS_DIALOG_TEXTS.title}</h1>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{SHORTCUTS_DIALOG_TEXTS.description}</p>
      <ShortcutsBody closingLine={SHORTCUTS_DIALOG_TEXTS.pageClosing} onNavigate={navigate} />
    </div>
  );
}
