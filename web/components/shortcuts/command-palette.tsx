"use client";
// The command palette (opened by CommandPaletteShortcut's Ctrl+K): jump to any
// page of the navigation, a few actions and settings, and the server's
// matching projects and vendors.
import { Loader2, Search } from "lucide-react";
import { Dialog as DialogPrimitive } from "radix-ui";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";

import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { DialogOverlay, DialogPortal } from "@/components/ui/dialog";
import { apiFetch } from "@/lib/api/api-client";
import { useAuthStore } from "@/lib/session/auth-store";
import { searchAnswerSchema } from "@/lib/contract/cashier-search-contract";
import {
  clampHighlight,
  isRetailDevModeOffered,
  moveHighlight,
  PALETTE_SEARCH_DELAY_MS,
  PALETTE_TEXTS,
  paletteBaseEntries,
  paletteResults,
  searchAnswerEntries,
  searchPath,
  startsGroup,
  type PaletteEntry,
} from "@/lib/frame/command-palette";
import { useDevModeDialogStore } from "@/lib/session/dev-mode";
import { useCommandPaletteStore } from "@/lib/frame/shortcut-stores";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { cn } from "@/lib/utils";

import { usePaletteNavigation } from "./palette-navigation";

interface ServerMatches {
  query: string;
  entries: PaletteEntry[];
}

/** The server's matches for the query, asked 250 ms after it last changed; a failed search matches nothing. */
function useServerSearch(query: string, businessType: string | null): { entries: PaletteEntry[]; searching: boolean } {
  const trimmed = query.trim();
  const [matches, setMatches] = useState<ServerMatches>({ query: "", entries: [] });
  useEffect(() => {
    if (trimmed === "") return;
    let current = true;
    const timer = setTimeout(() => {
      apiFetch<unknown>(searchPath(trimmed))
        .then((answer) => {
          const parsed = searchAnswerSchema.safeParse(answer);
          return parsed.success ? searchAnswerEntries(parsed.data, businessType) : [];
        })
        .catch(() => [])
        .then((entries) => {
          if (current) setMatches({ query: trimmed, entries });
        });
    }, PALETTE_SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [trimmed, businessType]);
  if (trimmed === "") return { entries: [], searching: false };
  return { entries: matches.query === trimmed ? matches.entries : [], searching: matches.query !== trimmed };
}

function PaletteBody({ onClose }: { onClose: () => void }) {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const navigation = usePaletteNavigation();
  const { branchKey } = useShopBranchKey();
  const navigate = useGuardedNavigate();
  const openDevMode = useDevModeDialogStore((state) => state.setOpen);

  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const listRef = useRef<HTMLUListElement>(null);

  const base = useMemo(() => paletteBaseEntries({ navigation, businessType, branchKey }), [navigation, businessType, branchKey]);
  const server = useServerSearch(query, businessType);
  const results = useMemo(
    () => paletteResults({ query, base, devModeOffered: isRetailDevModeOffered(orgSettings), serverEntries: server.entries }),
    [query, base, orgSettings, server.entries],
  );
  const active = clampHighlight(highlight, results.length);

  useEffect(() => {
    listRef.current?.querySelector(`[data-index="${active}"]`)?.scrollIntoView({ block: "nearest" });
  }, [active]);

  const open = (entry: PaletteEntry | undefined) => {
    if (!entry) return;
    onClose();
    if (entry.kind === "dev-mode") openDevMode(true);
    else navigate(entry.href);
  };

  const onKeyDown = (event: ReactKeyboardEvent) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setHighlight(moveHighlight(active, event.key === "ArrowDown" ? 1 : -1, results.length));
    } else if (event.key === "Enter") {
      event.preventDefault();
      open(results[active]);
    }
  };

  const trimmed = query.trim();
  return (
    <div className="flex max-h-[inherit] flex-col" onKeyDown={onKeyDown}>
      <div className="flex items-center gap-2 border-b border-neutral-200 px-3 dark:border-neutral-800">
        <Search className="size-4 shrink-0 text-neutral-500" aria-hidden />
        <input
          autoFocus
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setHighlight(0);
          }}
          placeholder={PALETTE_TEXTS.placeholder}
          aria-label={PALETTE_TEXTS.placeholder}
          role="combobox"
          aria-expanded="true"
          aria-controls="command-palette-results"
          aria-activedescendant={results[active] ? `command-palette-${active}` : undefined}
          className="h-11 w-full bg-transparent text-sm outline-none placeholder:text-neutral-400"
        />
        {server.searching ? <Loader2 className="size-4 shrink-0 animate-spin text-neutral-500" aria-label={PALETTE_TEXTS.searching} /> : null}
      </div>
      <ul id="command-palette-results" ref={listRef} role="listbox" className="min-h-0 flex-1 overflow-y-auto p-1">
        {results.length === 0 ? (
          <li className="px-3 py-6 text-center text-sm text-neutral-500">
            {trimmed === "" ? PALETTE_TEXTS.nothingToShow : PALETTE_TEXTS.noResults(trimmed)}
          </li>
        ) : (
          results.map((entry, index) => (
            <li key={`${entry.id}-${index}`} role="presentation">
              {startsGroup(results, index) ? (
                <p className="px-3 pt-2 pb-1 text-xs font-semibold text-neutral-500 dark:text-neutral-400">{entry.group}</p>
              ) : null}
              <div
                id={`command-palette-${index}`}
                role="option"
                aria-selected={index === active}
                data-index={index}
                onMouseMove={() => {
                  if (index !== active) setHighlight(index);
                }}
                onClick={() => open(entry)}
                className={cn(
                  "cursor-pointer rounded-md px-3 py-2 text-sm",
                  index === active ? "bg-neutral-100 dark:bg-neutral-800" : "",
                )}
              >
                {entry.label}
              </div>
            </li>
          ))
        )}
      </ul>
      <div className="flex gap-4 border-t border-neutral-200 px-3 py-2 text-xs text-neutral-500 dark:border-neutral-800">
        <span>{PALETTE_TEXTS.footerNavigate}</span>
        <span>{PALETTE_TEXTS.footerOpen}</span>
        <span>{PALETTE_TEXTS.footerClose}</span>
      </div>
    </div>
  );
}

/** The palette's dialog; its key is `CommandPaletteShortcut`'s. */
export function CommandPalette() {
  const open = useCommandPaletteStore((state) => state.open);
  const setOpen = useCommandPaletteStore((state) => state.setOpen);
  return (
    <DialogPrimitive.Root open={open} onOpenChange={setOpen}>
      <DialogPortal>
        <DialogOverlay />
        <DialogPrimitive.Content
          aria-describedby={undefined}
          data-testid="command-palette"
          className="fixed top-[12vh] left-1/2 z-50 flex max-h-[70vh] w-[calc(100%-2rem)] max-w-xl -translate-x-1/2 flex-col overflow-hidden rounded-lg border border-neutral-200 bg-white text-neutral-900 shadow-xl dark:border-neutral-800 dark:bg-neutral-950 dark:text-neutral-100"
        >
          <DialogPrimitive.Title className="sr-only">{PALETTE_TEXTS.title}</DialogPrimitive.Title>
          {/* The body mounts with each opening, so query, results and highlight live only while open. */}
          {open ? <PaletteBody onClose={() => setOpen(false)} /> : null}
        </DialogPrimitive.Content>
      </DialogPortal>
    </DialogPrimitive.Root>
  );
}
