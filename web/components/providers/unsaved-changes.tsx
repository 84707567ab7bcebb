"use client";

import { useRouter } from "next/navigation";
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";

import { Button } from "@/components/ui/button";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";
import {
  heldLinkTarget,
  PENDING_LEAVE_LAPSE_MS,
  saveAllowsLeave,
  UNSAVED_CHANGES_TEXTS,
  UNSAVED_IGNORE_ATTRIBUTE,
} from "@/lib/frame/unsaved-changes";

export { stableSnapshot } from "@/lib/frame/unsaved-changes";

export interface UnsavedChangesRegistration {
  isDirty: boolean;
  /** Saves the page; false (or a throw) keeps the user on it. */
  save: () => unknown;
  discard: () => void;
  message?: string;
}

type PendingLeave =
  | { kind: "href"; href: string; beforeLeave?: () => void }
  | { kind: "action"; run: () => void };

interface UnsavedChangesContextValue {
  register: (registration: UnsavedChangesRegistration | null) => void;
  navigate: (href: string, beforeLeave?: () => void) => void;
  run: (action: () => void) => void;
}

const UnsavedChangesContext = createContext<UnsavedChangesContextValue | null>(null);

function linkOf(target: EventTarget | null): HTMLAnchorElement | null {
  return target instanceof Element ? target.closest("a[href]") : null;
}

export function UnsavedChangesProvider({ children }: { children: ReactNode }) {
  const router = useRouter();
  const registration = useRef<UnsavedChangesRegistration | null>(null);
  const [dirty, setDirty] = useState(false);
  const [pending, setPending] = useState<PendingLeave | null>(null);
  const [saving, setSaving] = useState(false);

  const register = useCallback((next: UnsavedChangesRegistration | null) => {
    registration.current = next && next.isDirty ? next : null;
    setDirty(registration.current !== null);
  }, []);

  const leave = useCallback(
    (leaving: PendingLeave) => {
      if (leaving.kind === "action") {
        leaving.run();
        return;
      }
      leaving.beforeLeave?.();
      if (!navigateBundledShellRoute(leaving.href)) router.push(leaving.href);
    },
    [router],
  );

  const navigate = useCallback(
    (href: string, beforeLeave?: () => void) => {
      const leaving: PendingLeave = { kind: "href", href, beforeLeave };
      if (registration.current) setPending(leaving);
      else leave(leaving);
    },
    [leave],
  );

  const run = useCallback(
    (action: () => void) => {
      if (registration.current) setPending({ kind: "action", run: action });
      else action();
    },
    [],
  );

  // A page that became clean by itself no longer needs the answer.
  useEffect(() => {
    if (!dirty) setPending(null);
  }, [dirty]);

  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => setPending(null), PENDING_LEAVE_LAPSE_MS);
    return () => clearTimeout(timer);
  }, [pending]);

  useEffect(() => {
    if (!dirty) return;
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      // Older engines ask only when a return value is set; none shows its text.
      event.returnValue = registration.current?.message ?? "";
    };
    const onClick = (event: MouseEvent) => {
      const link = linkOf(event.target);
      if (!link) return;
      const href = heldLinkTarget(
        event,
        {
          rawHref: link.getAttribute("href"),
          href: link.href,
          target: link.target,
          download: link.hasAttribute("download"),
          ignored: link.hasAttribute(UNSAVED_IGNORE_ATTRIBUTE),
        },
        window.location,
      );
      if (href === null) return;
      // The guard owns this click: neither the link nor the router sees it.
      event.preventDefault();
      event.stopPropagation();
      setPending({ kind: "href", href });
    };
    window.addEventListener("beforeunload", onBeforeUnload);
    document.addEventListener("click", onClick, true);
    return () => {
      window.removeEventListener("beforeunload", onBeforeUnload);
      document.removeEventListener("click", onClick, true);
    };
  }, [dirty]);

  const stay = () => setPending(null);

  const discard = () => {
    const leaving = pending;
    registration.current?.discard();
    setPending(null);
    if (leaving) leave(leaving);
  };

  const saveAndContinue = async () => {
    const leaving = pending;
    const page = registration.current;
    if (!leaving || !page) return;
    setSaving(true);
    let result: unknown;
    try {
      result = await page.save();
    } catch {
      return;
    } finally {
      setSaving(false);
    }
    if (!saveAllowsLeave(result)) return;
    setPending(null);
    leave(leaving);
  };

  const value = useMemo(() => ({ register, navigate, run }), [register, navigate, run]);

  return (
    <UnsavedChangesContext.Provider value={value}>
      {children}
      {pending ? (
        <div
          role="alertdialog"
          aria-labelledby="tv-unsaved-title"
          className="fixed inset-x-0 bottom-0 z-[75] border-t border-amber-300 bg-amber-50 px-4 py-3 shadow-lg dark:border-amber-800 dark:bg-amber-950"
        >
          <div className="mx-auto flex max-w-5xl flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
            <div>
              <p id="tv-unsaved-title" className="text-sm font-semibold text-amber-950 dark:text-amber-50">
                {UNSAVED_CHANGES_TEXTS.title}
              </p>
              <p className="text-sm text-amber-900 dark:text-amber-100">{UNSAVED_CHANGES_TEXTS.body}</p>
            </div>
            <div className="flex flex-wrap gap-2">
              <Button variant="ghost" onClick={stay} disabled={saving}>
                {UNSAVED_CHANGES_TEXTS.stay}
              </Button>
              <Button variant="outline" onClick={discard} disabled={saving}>
                {UNSAVED_CHANGES_TEXTS.discard}
              </Button>
              <Button onClick={() => void saveAndContinue()} disabled={saving}>
                {saving ? UNSAVED_CHANGES_TEXTS.saving : UNSAVED_CHANGES_TEXTS.saveAndContinue}
              </Button>
            </div>
          </div>
        </div>
      ) : null}
    </UnsavedChangesContext.Provider>
  );
}

function useUnsavedChangesContext(): UnsavedChangesContextValue | null {
  return useContext(UnsavedChangesContext);
}

/** Registers the page's unsaved state while it is dirty. Outside the provider nothing is guarded. */
export function useUnsavedChangesGuard({ isDirty, save, discard, message }: UnsavedChangesRegistration): void {
  const context = useUnsavedChangesContext();
  const latest = useRef({ save, discard });
  latest.current = { save, discard };
  useEffect(() => {
    if (!context) return;
    if (!isDirty) {
      context.register(null);
      return;
    }
    context.register({
      isDirty,
      message,
      save: () => latest.current.save(),
      discard: () => latest.current.discard(),
    });
    return () => context.register(null);
  }, [context, isDirty, message]);
}

/** navigate(href, beforeLeave): held while the page is dirty, else at once. */
export function useGuardedNavigate(): (href: string, beforeLeave?: () => void) => void {
  const context = useUnsavedChangesContext();
  const router = useRouter();
  return useCallback(
    (href: string, beforeLeave?: () => void) => {
      if (context) {
        context.navigate(href, beforeLeave);
        return;
      }
      beforeLeave?.();
      if (!navigateBundledShellRoute(href)) router.push(href);
    },
    [context, router],
  );
}

/** run(action): held while the page is dirty, else at once. */
export function useGuardedRun(): (action: () => void) => void {
  const context = useUnsavedChangesContext();
  return useCallback(
    (action: () => void) => {
      if (context) context.run(action);
      else action();
    },
    [context],
  );
}
