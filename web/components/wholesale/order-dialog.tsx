"use client";
// The order dialog: "Office order" (party and lines, saved to the account as
// a draft while typed, then created or finalized for the godown) and "Floor
// draft" (a party-only slip opened on the packing board).
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { useToast } from "@/components/providers/toast-provider";
import { useSyncStore } from "@/lib/offline/sync/sync-store";
import { readLocal, writeLocal } from "@/lib/shell/local-storage";
import { useBrowserOnline } from "@/lib/shell/use-browser-online";
import { navigateBundledShellRoute, toStaticExportHref } from "@/lib/shell/native-bridge";
import { validatePhone } from "@/lib/vocabulary/validation";
import {
  createDraft,
  createOrder,
  editOrder,
  ensureOrderOnServer,
  finalizeOrder,
  isOrderVersionConflict,
  saveDraft,
} from "@/lib/wholesale/order-client";
import {
  OrderAutosave,
  OrderDraftSession,
  SaveRefused,
  type AutosaveStatus,
} from "@/lib/wholesale/order-draft-session";
import {
  emptyOrderParty,
  orderEntryDraftKey,
  orderEntryDraftText,
  orderPartyPayload,
  orderServerDraftIdKey,
  orderToForm,
  parseOrderEntryDraft,
  requestLines,
  withPartyPick,
  type OrderEditorMode,
  type OrderLineDraft,
  type OrderPartyDraft,
} from "@/lib/wholesale/order-editor";
import {
  stockShortages,
  stockShortageSignature,
  stockShortageText,
  stockShortageToastText,
  type WholesaleCatalogProfile,
  type WholesaleOrder,
} from "@/lib/wholesale/order-model";
import { readOrderEntry, writeOrderEntry } from "@/lib/wholesale/order-entry-store";
import { unsentDraftSettled } from "@/lib/wholesale/unsent-order-draft";
import { ORDER_PAGE_TEXTS as T } from "@/lib/wholesale/order-page-texts";

import { fetchCategoryLabels, InlineNewParty, OrderLinesPicker, OrderPartyForm, PartyNameField } from "./order-parts";

const SHORTAGE_TOAST_MS = 10_000;

/** A full page load of an in-app path, as each host does it. */
export function openInAppPath(path: string): void {
  if (!navigateBundledShellRoute(path)) window.location.assign(toStaticExportHref(path));
}

function errorText(error: unknown): string | undefined {
  return error instanceof Error && error.message !== "" ? error.message : undefined;
}

export interface OrderDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  orgId: string | null;
  /** The order to edit, when the dialog opened on one. */
  editing: WholesaleOrder | null;
  /** Null while the catalogue is not loaded. */
  profiles: readonly WholesaleCatalogProfile[] | null;
  orders: readonly WholesaleOrder[];
  recentNames: readonly string[];
  onSaved: () => void;
  /** Bumped by "Add new order": the held draft and autosave state start over. */
  newOrderSignal: number;
}

export function OrderDialog({ open, onOpenChange, orgId, editing, profiles, orders, recentNames, onSaved, newOrderSignal }: OrderDialogProps) {
  const { toast } = useToast();
  const [mode, setMode] = useState<OrderEditorMode>("office");
  const [officeParty, setOfficeParty] = useState<OrderPartyDraft>(emptyOrderParty);
  const [floorParty, setFloorParty] = useState<OrderPartyDraft>(emptyOrderParty);
  const [lines, setLines] = useState<OrderLineDraft[]>([]);
  const [restored, setRestored] = useState(false);
  // Counts the copies of the slip applied at start: the indexed copy can come
  // after the catalogue, and still has to be sent when it holds an unsent edit.
  const [restoreRound, setRestoreRound] = useState(0);
  const [status, setStatus] = useState<AutosaveStatus>("idle");
  const [busy, setBusy] = useState(false);
  const [partyVersion, setPartyVersion] = useState(0);
  const shortageSeen = useRef("");
  const autosaveReady = useRef(false);
  const [categoryLabels, setCategoryLabels] = useState<ReadonlyMap<string, string>>(() => new Map());

  useEffect(() => {
    if (!open || !orgId) return;
    let live = true;
    void fetchCategoryLabels().then((labels) => {
      if (live) setCategoryLabels(labels);
    });
    return () => {
      live = false;
    };
  }, [open, orgId]);

  // The latest form for the draft session, which outlives renders.
  const formRef = useRef({ orgId, party: officeParty, lines: lines as readonly OrderLineDraft[], profiles, editing: editing as WholesaleOrder | null });
  formRef.current = { orgId, party: officeParty, lines, profiles, editing };

  const session = useMemo(
    () =>
      new OrderDraftSession(
        {
          createDraft: (body) => createDraft(body),
          saveDraft: (id, body) => saveDraft(orgId, id, body),
          editOrder: (id, body) => editOrder(orgId, id, body),
        },
        () => {
          const form = formRef.current;
          return { ...form, editing: form.editing ? { id: form.editing.id, status: form.editing.status } : null };
        },
        orgId ? readLocal(orderServerDraftIdKey(orgId)) : null,
        (id) => {
          if (orgId) writeLocal(orderServerDraftIdKey(orgId), id);
        },
      ),
    [orgId],
  );

  // A save waits for the frame's send of the device's copy, if one runs, and
  // takes the version that send left on the slip.
  const saveAfterFrameSend = useCallback(async () => {
    if (orgId) {
      const sent = await unsentDraftSettled(orgId);
      if (sent?.kind === "saved") session.noteNewerOrder(sent.order);
    }
    return session.save();
  }, [orgId, session]);

  const reloadAfterConflict = useRef<() => void>(() => {});
  reloadAfterConflict.current = onSaved;
  const autosave = useMemo(
    () =>
      new OrderAutosave({
        save: saveAfterFrameSend,
        onStatus: setStatus,
        onConflict: (error) => {
          toast({ title: T.conflictTitle, description: errorText(error), variant: "destructive" });
          reloadAfterConflict.current();
        },
      }),
    [saveAfterFrameSend, toast],
  );

  // Whether the office form holds changes the server has not acknowledged:
  // kept with the entry draft, so a restart knows what still has to be sent
  // and never calls an unsent edit "saved".
  const unsaved = useRef(false);
  const restoredForm = useRef(false);
  // An order at the godown being edited is not an unfinished slip; a draft is.
  const keepsEntryDraft = !editing || editing.status === "DRAFT";
  const entryRef = useRef({ orgId, keepsEntryDraft, officeParty, floorParty, lines, mode });
  entryRef.current = { orgId, keepsEntryDraft, officeParty, floorParty, lines, mode };

  const writeEntryDraft = useCallback(() => {
    const entry = entryRef.current;
    if (!entry.orgId || !entry.keepsEntryDraft) return;
    void writeOrderEntry(
      orderEntryDraftKey(entry.orgId),
      orderEntryDraftText({ officeParty: entry.officeParty, floorParty: entry.floorParty, officeLines: entry.lines, mode: entry.mode, unsaved: unsaved.current }),
    );
  }, []);

  // Restore the unfinished slip once per organisation: from local storage at
  // once, then from the indexed copy when that one holds a later write (the
  // program quit before local storage reached the disk) and nothing was
  // changed meanwhile.
  const changedSinceRestore = useRef(false);
  useEffect(() => {
    if (!orgId) return;
    const key = orderEntryDraftKey(orgId);
    const apply = (text: string | null) => {
      const parsed = parseOrderEntryDraft(text);
      unsaved.current = false;
      if (parsed === "unreadable") void writeOrderEntry(key, null);
      else if (parsed) {
        if (parsed.officeParty) setOfficeParty(parsed.officeParty);
        if (parsed.floorParty) setFloorParty(parsed.floorParty);
        if (parsed.officeLines) setLines(parsed.officeLines);
        if (parsed.mode) setMode(parsed.mode);
        unsaved.current = parsed.unsaved === true;
      }
      restoredForm.current = true;
      restoredSnapshot.current = null;
      changedSinceRestore.current = false;
      setRestoreRound((round) => round + 1);
    };
    const local = readLocal(key);
    apply(local);
    setRestored(true);
    let live = true;
    void readOrderEntry(key).then((text) => {
      if (!live || text === local || changedSinceRestore.current) return;
      apply(text);
    });
    return () => {
      live = false;
    };
  }, [orgId]);

  // Whether the form changed since the restore (a late indexed copy must not undo that).
  const restoredSnapshot = useRef<string | null>(null);
  useEffect(() => {
    if (!restored) return;
    const snapshot = JSON.stringify({ officeParty, floorParty, lines, mode });
    if (restoredSnapshot.current === null) restoredSnapshot.current = snapshot;
    else if (snapshot !== restoredSnapshot.current) changedSinceRestore.current = true;
  }, [restored, officeParty, floorParty, lines, mode]);

  // Any change of the office form after the restore is unsent until a save succeeds;
  // marked before the draft is written, so the copy on the device says so.
  useEffect(() => {
    if (!restored) return;
    if (restoredForm.current) {
      restoredForm.current = false;
      return;
    }
    unsaved.current = true;
  }, [restored, restoreRound, officeParty, lines]);

  // Write the entry draft on every change after the restore.
  useEffect(() => {
    if (!orgId || !restored || !keepsEntryDraft) return;
    writeEntryDraft();
  }, [orgId, restored, keepsEntryDraft, officeParty, floorParty, lines, mode, writeEntryDraft]);

  useEffect(() => {
    if (status !== "saved") return;
    unsaved.current = false;
    writeEntryDraft();
  }, [status, writeEntryDraft]);

  // Before the page goes away the last keystroke is written to the device
  // (effects may not have run yet) and a save is started; whatever does not
  // reach the server stays marked unsent for the next start.
  useEffect(() => {
    const flush = () => {
      writeEntryDraft();
      if (unsaved.current && autosaveReady.current) void session.save();
    };
    window.addEventListener("pagehide", flush);
    window.addEventListener("beforeunload", flush);
    return () => {
      window.removeEventListener("pagehide", flush);
      window.removeEventListener("beforeunload", flush);
    };
  }, [writeEntryDraft, session]);

  // An unsent slip found at start goes to the server at once, dialog open or not.
  const restartSent = useRef(false);
  useEffect(() => {
    if (!restored || restartSent.current || !unsaved.current || !autosaveReady.current || profiles === null) return;
    if (!orgId) return;
    restartSent.current = true;
    setStatus("pending");
    // The frame may be sending the slip from the device's copy: this form's
    // own (in memory, never behind) goes once that send has ended, into the
    // draft it may have made.
    void unsentDraftSettled(orgId)
      .then((sent) => {
        session.setHeldDraftId(readLocal(orderServerDraftIdKey(orgId)) ?? session.draftId);
        if (sent?.kind === "saved") session.noteNewerOrder(sent.order);
        return session.save();
      })
      .then((outcome) => {
        if (outcome.kind !== "saved") return;
        unsaved.current = false;
        writeEntryDraft();
        if (autosave.currentStatus !== "pending") autosave.markSaved();
      });
  }, [restored, restoreRound, profiles, session, autosave, writeEntryDraft, orgId]);

  // An order opened for editing fills the form; so does a newer copy of it
  // from the server (after a conflict), but not the copy of this form's own save.
  const filledVersion = useRef<string | null>(null);
  useEffect(() => {
    if (!editing) {
      filledVersion.current = null;
      return;
    }
    const key = `${editing.id}:${editing.version ?? ""}`;
    if (filledVersion.current === key) return;
    const ownSave = filledVersion.current?.startsWith(`${editing.id}:`) === true && session.versionOf(editing.id) === editing.version;
    filledVersion.current = key;
    session.noteOrder(editing);
    if (ownSave) return;
    const form = orderToForm(editing, profiles ?? []);
    setOfficeParty(form.party);
    setLines(form.lines);
    setMode("office");
    session.setHeldDraftId(editing.status === "DRAFT" ? editing.id : null);
    // The catalogue arriving later does not refill the form.
  }, [editing, session]);

  // A new order starts a new draft, except that a form still holding an
  // unfinished slip goes on writing that slip's draft: one slip, one draft.
  useEffect(() => {
    if (newOrderSignal === 0) return;
    const form = formRef.current;
    const holdsSlip = form.party.displayName.trim() !== "" || form.lines.length > 0;
    if (!holdsSlip || form.editing) session.setHeldDraftId(null);
    autosave.stop();
    setMode("office");
  }, [newOrderSignal, session, autosave]);

  // The held draft is forgotten once the list shows it left DRAFT.
  useEffect(() => {
    const held = session.draftId;
    if (!held || editing?.id === held) return;
    const listed = orders.find((order) => order.id === held);
    if (listed && listed.status !== "DRAFT") session.setHeldDraftId(null);
  }, [orders, session, editing]);

  // Autosave writes drafts only: an order already at the godown changes on "Save order changes".
  const autosaves = open && mode === "office" && restored && Boolean(orgId) && (!editing || editing.status === "DRAFT");
  autosaveReady.current = Boolean(orgId) && officeParty.displayName.trim() !== "" && lines.length > 0;
  useEffect(() => {
    if (!autosaves) return;
    autosave.changed(officeParty.displayName.trim() !== "" && lines.length > 0);
  }, [autosaves, autosave, officeParty, lines, mode, editing, orgId]);

  // The server back in reach: a save that failed is tried again at once. Put
  // off a turn, so the frame's send of the device's copy (started by the same
  // news) is under way and this save follows it.
  const online = useBrowserOnline();
  const serverReachable = useSyncStore((state) => state.serverReachable);
  const inReach = online && serverReachable !== false;
  const wasInReach = useRef(inReach);
  useEffect(() => {
    const cameBack = inReach && !wasInReach.current;
    wasInReach.current = inReach;
    if (!cameBack) return;
    const retry = setTimeout(() => autosave.serverBack(), 0);
    return () => clearTimeout(retry);
  }, [inReach, autosave]);

  useEffect(() => {
    if (!open) return;
    const shortages = stockShortages(lines, profiles ?? []);
    const signature = stockShortageSignature(shortages);
    if (signature === shortageSeen.current) return;
    shortageSeen.current = signature;
    if (shortages.length > 0) {
      toast({ title: T.shortageTitle, description: stockShortageToastText(shortages), variant: "warning", durationMs: SHORTAGE_TOAST_MS });
    }
  }, [open, lines, profiles, toast]);

  const close = useCallback(() => {
    shortageSeen.current = "";
    if (editing) {
      session.setHeldDraftId(null);
      setOfficeParty(emptyOrderParty());
      setLines([]);
    }
    autosave.stop();
    onOpenChange(false);
  }, [editing, session, autosave, onOpenChange]);

  function resetAfterSuccess(): void {
    setOfficeParty(emptyOrderParty());
    setFloorParty(emptyOrderParty());
    setLines([]);
    if (orgId) void writeOrderEntry(orderEntryDraftKey(orgId), null);
    session.setHeldDraftId(null);
    autosave.stop();
    onOpenChange(false);
    onSaved();
  }

  async function submit(): Promise<void> {
    const payload = orderPartyPayload(officeParty);
    if (!orgId || payload.partyName === "") return void toast({ title: T.enterPartyName, variant: "destructive" });
    const phoneProblem = validatePhone(officeParty.phone);
    if (phoneProblem) return void toast({ title: phoneProblem, variant: "destructive" });
    if (requestLines(lines, profiles ?? []).length === 0) return void toast({ title: T.pickProduct, variant: "destructive" });
    setBusy(true);
    try {
      const shortage = stockShortageText(stockShortages(lines, profiles ?? []));
      let order: WholesaleOrder;
      if (editing) {
        order = await editOrder(orgId, editing.id, session.body(editing.id));
      } else if (session.draftId) {
        const saved = await session.save();
        if (saved.kind === "conflict") throw saved.error;
        if (saved.kind === "failed" && saved.error instanceof Error) throw saved.error;
        const id = saved.kind === "saved" && saved.order ? saved.order.id : session.draftId;
        const version = session.versionOf(id);
        order = await finalizeOrder(orgId, id, { stockShortageAtCreate: shortage, ...(version === undefined ? {} : { expectedVersion: version }) });
      } else {
        order = await createOrder(session.body(null));
      }
      toast({
        title: editing ? T.updated(order.orderNumber || T.orderWord) : T.created(order.orderNumber || T.orderWord),
        description: T.readyForGodown,
        variant: "success",
      });
      resetAfterSuccess();
    } catch (error) {
      toast({ title: error instanceof SaveRefused ? error.message : T.createFailed, description: error instanceof SaveRefused ? undefined : errorText(error), variant: "destructive" });
      if (isOrderVersionConflict(error)) onSaved();
    } finally {
      setBusy(false);
    }
  }

  async function saveDraftNow(): Promise<void> {
    if (officeParty.displayName.trim() === "") return void toast({ title: T.enterPartyBeforeSaving, variant: "destructive" });
    setBusy(true);
    const outcome = await session.save();
    setBusy(false);
    if (outcome.kind === "saved") {
      autosave.markSaved();
      toast({ title: T.draftSaved, description: T.draftSavedDescription, variant: "success" });
      onSaved();
      return;
    }
    toast({ title: T.draftFailed, description: outcome.kind === "conflict" ? errorText(outcome.error) : T.draftFailedDescription, variant: "destructive" });
    if (outcome.kind === "conflict") onSaved();
  }

  async function startFloorSlip(): Promise<void> {
    if (editing) return void toast({ title: T.finishEditingFirst, description: T.finishEditingDescription, variant: "destructive" });
    const phoneProblem = validatePhone(floorParty.phone);
    if (phoneProblem) return void toast({ title: phoneProblem, variant: "destructive" });
    setBusy(true);
    try {
      const payload = orderPartyPayload(floorParty);
      const order = await createDraft({ ...payload, partyName: payload.partyName || "New party" });
      // The board reads slips from the server: a slip the hub made is pushed first.
      if (order.id) await ensureOrderOnServer(orgId, order.id);
      toast({ title: order.id ? T.slipStarted : T.draftCreated, description: order.orderNumber, variant: "success" });
      resetAfterSuccess();
      if (order.id) openInAppPath(`/warehouse?order=${encodeURIComponent(order.id)}`);
    } catch (error) {
      toast({ title: T.startFailed, description: errorText(error), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  const statusLine =
    editing && editing.status !== "DRAFT" ? null : status === "pending" ? (
      T.status.pending
    ) : status === "saved" ? (
      T.status.saved
    ) : status === "error" ? (
      <>
        {T.status.errorLead}
        <strong>{T.status.errorBold}</strong>
        {T.status.errorTail}
      </>
    ) : null;

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent className="max-h-[90vh] max-w-3xl overflow-y-auto">
        <DialogTitle className="sr-only">{editing ? T.editTitle(editing.orderNumber) : T.newTitle}</DialogTitle>
        <div role="tablist" className="flex gap-2">
          <Button role="tab" aria-selected={mode === "office"} size="sm" variant={mode === "office" ? "default" : "outline"} onClick={() => setMode("office")}>
            {T.officeTab}
          </Button>
          <Button
            role="tab"
            aria-selected={mode === "floor"}
            size="sm"
            variant={mode === "floor" ? "default" : "outline"}
            disabled={Boolean(editing)}
            title={editing ? T.floorTabDisabled : undefined}
            onClick={() => setMode("floor")}
          >
            {T.floorTab}
          </Button>
        </div>
        {mode === "office" ? (
          <div className="flex flex-col gap-4">
            <h2 className="text-lg font-semibold">{editing ? T.editHeading(editing.orderNumber) : T.newTitle}</h2>
            <p className="text-sm text-neutral-600 dark:text-neutral-400">{editing ? T.editIntro : T.officeIntro}</p>
            {statusLine ? (
              <p role="status" className="text-xs text-neutral-600 dark:text-neutral-400">
                {statusLine}
              </p>
            ) : null}
            <PartyNameField party={officeParty} onChange={setOfficeParty} recentNames={recentNames} label={T.partyNameLabel} suggestionsVersion={partyVersion} />
            <InlineNewParty
              party={officeParty}
              onPicked={(pick) => {
                setPartyVersion((version) => version + 1);
                setOfficeParty((current) => withPartyPick(current, pick));
              }}
            />
            <OrderPartyForm party={officeParty} onChange={setOfficeParty} />
            <OrderLinesPicker profiles={profiles ?? []} lines={lines} onChange={setLines} categoryLabels={categoryLabels} />
            <div className="flex flex-wrap justify-end gap-2">
              <Button variant="outline" disabled={busy} onClick={() => void saveDraftNow()}>
                {T.saveDraft}
              </Button>
              <Button disabled={busy} onClick={() => void submit()}>
                {busy ? T.saving : editing ? T.saveChanges : T.createOrder}
              </Button>
            </div>
          </div>
        ) : (
          <div className="flex flex-col gap-4">
            <h2 className="text-lg font-semibold">{T.floorHeading}</h2>
            <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.floorIntro}</p>
            <PartyNameField party={floorParty} onChange={setFloorParty} label={T.floorPartyLabel} placeholder={T.floorPartyPlaceholder} suggestionsVersion={partyVersion} />
            <InlineNewParty
              party={floorParty}
              onPicked={(pick) => {
                setPartyVersion((version) => version + 1);
                setFloorParty((current) => withPartyPick(current, pick));
              }}
            />
            <OrderPartyForm party={floorParty} onChange={setFloorParty} />
            <div className="flex justify-end">
              <Button disabled={busy} onClick={() => void startFloorSlip()}>
                {T.startSlip}
              </Button>
            </div>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
