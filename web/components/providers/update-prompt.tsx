"use client";

import { usePathname } from "next/navigation";
import { useCallback, useEffect, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import {
  getDesktopCurrentVersion,
  isNativeShell,
  isShellRuntime,
  nativeFetchInit,
  openInstallerDownload,
  resolveAppFetchUrl,
  updateDesktop,
} from "@/lib/shell/native-bridge";
import {
  ANDROID_UPDATE_PATH,
  androidDownloadUrl,
  APP_VERSION_PATH,
  decideUpdatePrompt,
  desktopUpdateOutcome,
  isSignInPath,
  NO_UPDATE_PROMPT,
  carriedVersionDocumentReads,
  parseVersionDocument,
  promptAfterNavigation,
  UNKNOWN_VERSION,
  UPDATE_DISMISSED_KEY,
  UPDATE_RECHECK_INTERVAL_MS,
  UPDATE_TEXTS,
  visiblePrompt,
  type AppVersionDocument,
  type UpdatePlatform,
  type UpdatePromptState,
  type VersionInfo,
} from "@/lib/shell/update-check";
import { afterNextPaint } from "@/lib/shell/after-paint";
import { browserIsOffline } from "@/lib/shell/browser-online";
import { carriedRead } from "@/lib/api/page-carry";
import { noteCloudReachable, noteCloudUnreachable } from "@/lib/api/api-client";

/** A document that cannot be fetched or read skips the check; what the fetch found is noted as any request's is. */
async function fetchJson(path: string): Promise<unknown> {
  try {
    const response = await fetch(resolveAppFetchUrl(path), nativeFetchInit({ cache: "no-store" }));
    if (response.status < 500) noteCloudReachable();
    else noteCloudUnreachable();
    if (!response.ok) return null;
    return (await response.json()) as unknown;
  } catch (error) {
    if (!(error instanceof SyntaxError)) noteCloudUnreachable();
    return null;
  }
}

async function fetchVersionDocument(): Promise<AppVersionDocument | null> {
  return parseVersionDocument(await fetchJson(APP_VERSION_PATH));
}

// One version request for many pages: the check re-runs on every path (each
// page of the desktop program is a new page load, and a redirect or a branch
// key filled in moves the path again), and those runs share one answer for
// ten minutes, carried from page to page. A document that could not be read
// is not kept: the next check asks again.
const VERSION_DOCUMENT_FRESH_MS = 600_000;
const VERSION_DOCUMENT_READ_KEY = "app-version";

async function versionDocumentForPage(): Promise<AppVersionDocument | null> {
  try {
    return await carriedRead(
      null,
      VERSION_DOCUMENT_READ_KEY,
      async () => {
        const document = await fetchVersionDocument();
        if (!document) throw new Error("version document unavailable");
        return document;
      },
      { freshMs: VERSION_DOCUMENT_FRESH_MS, accept: carriedVersionDocumentReads },
    );
  } catch {
    return null;
  }
}

function readDismissedVersion(): string | null {
  try {
    return localStorage.getItem(UPDATE_DISMISSED_KEY);
  } catch {
    return null;
  }
}

function rememberDismissedVersion(version: string): void {
  try {
    localStorage.setItem(UPDATE_DISMISSED_KEY, version);
  } catch {
    // Storage refused: the offer comes back with the next check.
  }
}

function currentPlatform(): UpdatePlatform {
  return isShellRuntime() ? "desktop" : "android";
}

/** The installed version; the Android wrapper's version plugin is not part of this build. */
async function installedVersion(platform: UpdatePlatform): Promise<string> {
  return platform === "desktop" ? getDesktopCurrentVersion() : UNKNOWN_VERSION;
}

async function runUpdate(platform: UpdatePlatform, info: VersionInfo): Promise<string | null> {
  if (platform === "desktop") {
    const outcome = desktopUpdateOutcome(await updateDesktop());
    if (outcome.openInstaller) {
      try {
        openInstallerDownload(info.latest);
      } catch {
        // The message still tells the user where the installer is.
      }
    }
    return outcome.message;
  }
  const target = androidDownloadUrl(await fetchJson(ANDROID_UPDATE_PATH), info.latest);
  if (!target) return UPDATE_TEXTS.noDownloadLink;
  window.open(target, "_blank", "noopener,noreferrer");
  return UPDATE_TEXTS.androidDownloadOpened;
}

function useUpdateAction(info: VersionInfo | null) {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const start = useCallback(async () => {
    if (!info) return;
    setBusy(true);
    setMessage(null);
    try {
      setMessage(await runUpdate(currentPlatform(), info));
    } catch (error) {
      setMessage(error instanceof Error && error.message ? error.message : UPDATE_TEXTS.updateFailed);
    } finally {
      setBusy(false);
    }
  }, [info]);
  return { busy, message, start };
}

function UpdateNotes({ notes }: { notes?: string }) {
  if (!notes?.trim()) return null;
  return <p className="text-sm whitespace-pre-line text-neutral-700 dark:text-neutral-300">{notes}</p>;
}

function BlockingUpdateScreen({ current, info }: { current: string; info: VersionInfo }) {
  const { busy, message, start } = useUpdateAction(info);
  const steps = currentPlatform() === "desktop" ? UPDATE_TEXTS.desktopSteps(info.latest) : UPDATE_TEXTS.androidSteps(info.latest);
  return (
    <div role="alertdialog" aria-modal="true" aria-labelledby="tv-update-required-title" className="fixed inset-0 z-[90] flex items-center justify-center bg-white p-6 dark:bg-neutral-950">
      <div className="flex w-full max-w-md flex-col gap-4">
        <h2 id="tv-update-required-title" className="text-xl font-semibold">
          {UPDATE_TEXTS.requiredTitle}
        </h2>
        <p className="text-sm">{UPDATE_TEXTS.requiredBody(info.minRequired, current)}</p>
        <UpdateNotes notes={info.notes} />
        <ol className="list-decimal space-y-1 pl-5 text-sm text-neutral-700 dark:text-neutral-300">
          {steps.map((step) => (
            <li key={step}>{step}</li>
          ))}
        </ol>
        <Button onClick={() => void start()} disabled={busy}>
          {busy ? UPDATE_TEXTS.updating : UPDATE_TEXTS.downloadUpdate}
        </Button>
        {message ? <p role="status" className="text-sm text-neutral-700 dark:text-neutral-300">{message}</p> : null}
      </div>
    </div>
  );
}

function UpdateAvailableDialog({ current, info, onLater }: { current: string; info: VersionInfo; onLater: () => void }) {
  const { busy, message, start } = useUpdateAction(info);
  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open) onLater();
      }}
    >
      <DialogContent showCloseButton={false}>
        <DialogHeader>
          <DialogTitle>{UPDATE_TEXTS.availableTitle}</DialogTitle>
          <DialogDescription>{UPDATE_TEXTS.availableBody(info.latest, current)}</DialogDescription>
        </DialogHeader>
        <UpdateNotes notes={info.notes} />
        {message ? <p role="status" className="text-sm text-neutral-700 dark:text-neutral-300">{message}</p> : null}
        <DialogFooter>
          <Button variant="outline" onClick={onLater}>
            {UPDATE_TEXTS.later}
          </Button>
          <Button onClick={() => void start()} disabled={busy}>
            {busy ? UPDATE_TEXTS.updating : UPDATE_TEXTS.updateNow}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/**
 * The native shells' update check: on start, on every change of page and
 * every 6 hours on the same page. A required update blocks the page; an
 * optional one is offered in a dialog, but never while a bill is being made.
 * Each check waits for the page's first picture: this effect runs before the
 * frame's first render (the root's effects are flushed before the render
 * after hydration), and the check's reading of the version document, the
 * installed version and the schema built to read it would hold the content back.
 */
export function UpdatePrompt() {
  const pathname = usePathname() ?? "/";
  const [prompt, setPrompt] = useState<UpdatePromptState>(NO_UPDATE_PROMPT);

  useEffect(() => {
    setPrompt((shown) => promptAfterNavigation(shown, pathname));
    if (!isNativeShell()) return;
    let current = true;
    const check = async () => {
      if (isSignInPath(pathname) || browserIsOffline()) return;
      const document = await versionDocumentForPage();
      if (!document || !current) return;
      const platform = currentPlatform();
      const installed = await installedVersion(platform);
      if (!current) return;
      setPrompt(
        decideUpdatePrompt({ current: installed, info: document[platform], path: pathname, dismissedVersion: readDismissedVersion() }),
      );
    };
    const cancelFirst = afterNextPaint(() => void check());
    const timer = setInterval(() => void check(), UPDATE_RECHECK_INTERVAL_MS);
    return () => {
      current = false;
      cancelFirst();
      clearInterval(timer);
    };
  }, [pathname]);

  const later = useCallback(() => {
    if (prompt.kind === "dialog") rememberDismissedVersion(prompt.info.latest);
    setPrompt(NO_UPDATE_PROMPT);
  }, [prompt]);

  const visible = visiblePrompt(prompt, pathname);
  if (visible.kind === "blocking") return <BlockingUpdateScreen current={visible.current} info={visible.info} />;
  if (visible.kind === "dialog") return <UpdateAvailableDialog current={visible.current} info={visible.info} onLater={later} />;
  return null;
}
