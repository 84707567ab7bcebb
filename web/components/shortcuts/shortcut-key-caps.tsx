"use client";
// Key caps of a shortcut, in the names of the keyboard in front of the user:
// Apple keyboards read "⌘" where others read "Ctrl".
import { useSyncExternalStore } from "react";

import { KeyCaps } from "@/components/ui/key-caps";
import { isApplePlatform, keyCapsFor } from "@/lib/frame/shortcuts";

function subscribeNothing(): () => void {
  return () => undefined;
}

function browserIsApple(): boolean {
  return typeof navigator !== "undefined" && isApplePlatform(navigator.userAgent);
}

export function ShortcutKeyCaps({
  keys,
  macKeys,
  className,
}: {
  keys: readonly string[];
  macKeys?: readonly string[];
  className?: string;
}) {
  // The server-rendered export cannot know the keyboard: it draws the common names.
  const apple = useSyncExternalStore(subscribeNothing, browserIsApple, () => false);
  return <KeyCaps keys={keyCapsFor(keys, macKeys, apple)} className={className} />;
}
