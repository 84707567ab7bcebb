"use client";

import { useEffect, useRef, useState } from "react";

import { SettingsPageTitle } from "@/components/settings/settings-parts";
import { ShortcutKeyCaps } from "@/components/shortcuts/shortcut-key-caps";
import { useShortcuts, useShortcutsInShop } from "@/components/shortcuts/use-shortcuts";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { InlineAlert } from "@/components/ui/inline-alert";
import { Switch } from "@/components/ui/switch";
import { groupShortcuts, isKeySequence, resolvedShortcutKeys, SHORTCUT_GROUPS, shortcutsForContext } from "@/lib/frame/shortcuts";
import { checkBinding, ShortcutRecorder, SHORTCUTS_PAGE_TEXTS as T } from "@/lib/settings/shortcut-recorder";

export function ShortcutsPage() {
  const shortcuts = useShortcuts();
  const inShop = useShortcutsInShop();
  const [error, setError] = useState<string | null>(null);
  const [pendingFirst, setPendingFirst] = useState<string | null>(null);
  const latest = useRef({ shortcuts, inShop });
  latest.current = { shortcuts, inShop };
  const recordingId = shortcuts.recordingId;

  useEffect(() => {
    if (!recordingId) return;
    const stop = () => {
      setPendingFirst(null);
      latest.current.shortcuts.setRecordingId(null);
    };
    const recorder = new ShortcutRecorder({
      cancel: stop,
      pending: setPendingFirst,
      done: (keys) => {
        const { shortcuts: api, inShop: shop } = latest.current;
        const check = checkBinding(recordingId, keys, api.customKeys, shop);
        if (check.ok) {
          api.setCustomKeys(recordingId, keys);
          setError(null);
        } else {
          setError(check.message);
        }
        stop();
      },
    });
    // Capturing, and every key swallowed, so nothing else acts on the keys being recorded.
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      recorder.handle(event);
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      recorder.dispose();
    };
  }, [recordingId]);

  const groups = groupShortcuts(shortcutsForContext(inShop));
  const hasCustom = Object.keys(shortcuts.customKeys).length > 0;

  return (
    <div className="flex flex-col gap-4" data-testid="shortcuts-page">
      <SettingsPageTitle title={T.title} intro={T.intro} />
      <Card>
        <CardHeader>
          <CardTitle>{T.cardTitle}</CardTitle>
          <CardDescription>{T.cardIntro}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <label className="flex items-center gap-2 text-sm">
            <Switch
              checked={shortcuts.enabled}
              onCheckedChange={(on) => {
                shortcuts.setEnabled(on);
                shortcuts.setRecordingId(null);
                setError(null);
              }}
            />
            {shortcuts.enabled ? T.on : T.off}
          </label>
          <p className="text-xs text-neutral-500">{T.howTo}</p>
          <Button type="button" variant="outline" size="sm" className="self-start" disabled={!hasCustom} onClick={() => shortcuts.resetAll()}>
            {T.resetAll}
          </Button>
          <InlineAlert warning={error} />
        </CardContent>
      </Card>
      {SHORTCUT_GROUPS.map((group) => {
        const entries = groups.get(group.id) ?? [];
        if (entries.length === 0) return null;
        return (
          <Card key={group.id}>
            <CardHeader>
              <CardTitle>{group.label}</CardTitle>
            </CardHeader>
            <CardContent className="flex flex-col gap-2">
              {entries.map((entry) => {
                const resolved = resolvedShortcutKeys(entry, shortcuts.customKeys);
                const recording = recordingId === entry.id;
                return (
                  <div key={entry.id} className="flex flex-wrap items-center justify-between gap-2 text-sm" data-shortcut={entry.id}>
                    <div>
                      <p className="font-medium">
                        {entry.label} {resolved.isCustom ? <Badge variant="secondary">{T.custom}</Badge> : null}
                      </p>
                      <p className="text-xs text-neutral-500">{entry.description}</p>
                    </div>
                    <div className="flex items-center gap-2">
                      {recording ? (
                        <span className="text-xs text-amber-700">{pendingFirst ? T.pressSecond : T.pressKey}</span>
                      ) : (
                        <ShortcutKeyCaps keys={resolved.keys} macKeys={resolved.macKeys} />
                      )}
                      {isKeySequence(resolved.keys) ? <span className="sr-only">{T.twoStep}</span> : null}
                      <Button
                        type="button"
                        size="sm"
                        variant="outline"
                        onClick={() => {
                          setError(null);
                          shortcuts.setRecordingId(entry.id);
                        }}
                      >
                        {T.change}
                      </Button>
                      {resolved.isCustom ? (
                        <Button type="button" size="sm" variant="ghost" onClick={() => shortcuts.resetShortcut(entry.id)}>
                          {T.reset}
                        </Button>
                      ) : null}
                    </div>
                  </div>
                );
              })}
            </CardContent>
          </Card>
        );
      })}
    </div>
  );
}
