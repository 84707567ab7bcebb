// Saving the office form while the user types. One request at a time for the
// draft id and one save at a time: a caller that comes while one runs shares
// its result, so two quick saves never make two drafts. Versions travel with
// every write so a slip changed on another device is never overwritten; such
// a conflict is reported once and is not retried.
import { validatePhone } from "@/lib/vocabulary/validation";

import { isOrderVersionConflict, type OrderWriteBody } from "./order-client";
import {
  ORDER_EDITOR_TEXTS,
  orderPartyPayload,
  requestLines,
  type OrderLineDraft,
  type OrderPartyDraft,
  type OrderPartyPayload,
} from "./order-editor";
import { stockShortages, stockShortageText, type WholesaleCatalogProfile, type WholesaleOrder } from "./order-model";

export const AUTOSAVE_DELAY_MS = 900;
export const AUTOSAVE_RETRY_MS = 2000;
/** Failures in a row that still get their one retry; after these, "error" at once. */
export const AUTOSAVE_RETRIED_FAILURES = 4;

export type AutosaveStatus = "idle" | "pending" | "saved" | "error";

export type SaveOutcome =
  | { kind: "saved"; order: WholesaleOrder | null }
  | { kind: "failed"; error: unknown }
  | { kind: "conflict"; error: unknown };

export interface DraftSessionApi {
  createDraft(body: OrderPartyPayload & { reuseAutosave: boolean; preferDraftId: string | null }): Promise<WholesaleOrder>;
  saveDraft(id: string, body: OrderWriteBody): Promise<WholesaleOrder>;
  editOrder(id: string, body: OrderWriteBody): Promise<WholesaleOrder>;
}

export interface DraftSessionForm {
  orgId: string | null;
  party: OrderPartyDraft;
  lines: readonly OrderLineDraft[];
  /** Null while the catalogue is not loaded (or failed to load). */
  profiles: readonly WholesaleCatalogProfile[] | null;
  /** The order open in the editor, when an existing one is edited. */
  editing: Pick<WholesaleOrder, "id" | "status"> | null;
}

export class SaveRefused extends Error {}

/** A shared promise for one job at a time. */
class SingleFlight<Value> {
  private running: Promise<Value> | null = null;

  run(job: () => Promise<Value>): Promise<Value> {
    if (this.running) return this.running;
    const started = job().finally(() => {
      this.running = null;
    });
    this.running = started;
    return started;
  }
}

export class OrderDraftSession {
  private heldDraftId: string | null;
  private readonly versions = new Map<string, number>();
  private readonly draftIdFlight = new SingleFlight<string | null>();
  private runningSave: { form: string; outcome: Promise<SaveOutcome> } | null = null;
  private queuedSave: Promise<SaveOutcome> | null = null;

  constructor(
    private readonly api: DraftSessionApi,
    private readonly form: () => DraftSessionForm,
    heldDraftId: string | null,
    private readonly onHeldDraftId: (id: string | null) => void = () => {},
  ) {
    this.heldDraftId = heldDraftId;
  }

  get draftId(): string | null {
    return this.heldDraftId;
  }

  setHeldDraftId(id: string | null): void {
    if (this.heldDraftId === id) return;
    this.heldDraftId = id;
    this.onHeldDraftId(id);
  }

  /** The version last seen of an order; unknown (undefined) when the server sent none. */
  noteOrder(order: Pick<WholesaleOrder, "id" | "version"> | null | undefined): void {
    if (!order) return;
    if (typeof order.version === "number") this.versions.set(order.id, order.version);
    else this.versions.delete(order.id);
  }

  versionOf(id: string): number | undefined {
    return this.versions.get(id);
  }

  /**
   * An order another sender wrote (the device's unsent slip, sent as the
   * server came back): its version is taken when it is newer than the one
   * this session saw, so this session's next save is not refused as stale.
   */
  noteNewerOrder(order: Pick<WholesaleOrder, "id" | "version"> | null | undefined): void {
    if (!order || typeof order.version !== "number") return;
    const known = this.versions.get(order.id);
    if (known === undefined || known < order.version) this.versions.set(order.id, order.version);
  }

  /** The server draft the form writes: the edited order, the held draft, or a new one. */
  ensureDraftId(): Promise<string | null> {
    return this.draftIdFlight.run(async () => {
      const form = this.form();
      if (form.editing) return form.editing.id;
      if (this.heldDraftId) return this.heldDraftId;
      const payload = orderPartyPayload(form.party);
      if (!form.orgId || payload.partyName === "") return null;
      try {
        const order = await this.api.createDraft({ ...payload, reuseAutosave: true, preferDraftId: null });
        this.noteOrder(order);
        this.setHeldDraftId(order.id);
        return order.id;
      } catch {
        return null;
      }
    });
  }

  /** The request body of the form as it is now; throws `SaveRefused` when it cannot be sent. */
  body(id: string | null): OrderWriteBody {
    const form = this.form();
    if (form.editing && form.profiles === null) throw new SaveRefused(ORDER_EDITOR_TEXTS.catalogueMissing);
    const profiles = form.profiles ?? [];
    const shortage = stockShortageText(stockShortages(form.lines, profiles));
    const version = id === null ? undefined : this.versions.get(id);
    return {
      ...orderPartyPayload(form.party),
      lines: requestLines(form.lines, profiles),
      stockShortageAtCreate: shortage,
      ...(version === undefined ? {} : { expectedVersion: version }),
    };
  }

  /**
   * One save of the form. A caller that comes while a save runs shares its
   * answer when the form is the one being sent; a changed form is sent once
   * that save has ended (one more save, however many callers ask), since the
   * running one carries the older form and must not be taken for this one.
   */
  save(): Promise<SaveOutcome> {
    const form = this.formText();
    const running = this.runningSave;
    if (!running) return this.startSave(form);
    if (running.form === form) return running.outcome;
    if (!this.queuedSave) {
      const next = () => {
        this.queuedSave = null;
        return this.save();
      };
      this.queuedSave = running.outcome.then(next, next);
    }
    return this.queuedSave;
  }

  private startSave(form: string): Promise<SaveOutcome> {
    const outcome: Promise<SaveOutcome> = this.saveOnce().finally(() => {
      if (this.runningSave?.outcome === outcome) this.runningSave = null;
    });
    this.runningSave = { form, outcome };
    return outcome;
  }

  private formText(): string {
    const form = this.form();
    return JSON.stringify({ orgId: form.orgId, party: form.party, lines: form.lines, editing: form.editing });
  }

  private async saveOnce(): Promise<SaveOutcome> {
    const form = this.form();
    const payload = orderPartyPayload(form.party);
    if (!form.orgId || payload.partyName === "" || validatePhone(form.party.phone) !== null) {
      return { kind: "failed", error: null };
    }
    try {
      this.body(null);
    } catch (error) {
      return { kind: "failed", error };
    }
    const id = await this.ensureDraftId();
    if (id === null) return { kind: "failed", error: null };
    try {
      const body = this.body(id);
      let order: WholesaleOrder;
      if (form.editing && form.editing.status !== "DRAFT") {
        if ((body.lines ?? []).length === 0) return { kind: "saved", order: null };
        order = await this.api.editOrder(id, body);
      } else {
        order = await this.api.saveDraft(id, body);
      }
      this.noteOrder(order);
      return { kind: "saved", order };
    } catch (error) {
      if (isOrderVersionConflict(error)) return { kind: "conflict", error };
      return { kind: "failed", error };
    }
  }
}

export interface AutosaveHooks {
  save(): Promise<SaveOutcome>;
  onStatus(status: AutosaveStatus): void;
  /** A conflict: the caller shows it and reloads the order. */
  onConflict(error: unknown): void;
}

/**
 * The autosave timer: 900 ms after the last change, one save; a failure gets
 * one retry 2 s later while fewer than four failed in a row. Only the newest
 * save may change the status. A save that failed is tried again as soon as
 * the server is back in reach, so the status line that says "still retrying"
 * turns to saved once that retry saves.
 */
export class OrderAutosave {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private sequence = 0;
  private failures = 0;
  private status: AutosaveStatus = "idle";
  /** The last save failed (not a conflict, which waits for the user) and nothing newer has run. */
  private unsentFailure = false;

  constructor(private readonly hooks: AutosaveHooks) {}

  get failureCount(): number {
    return this.failures;
  }

  private setStatus(status: AutosaveStatus): void {
    this.status = status;
    this.hooks.onStatus(status);
  }

  get currentStatus(): AutosaveStatus {
    return this.status;
  }

  /** A change of the form; `ready` when it has a party name and lines and may be saved. */
  changed(ready: boolean): void {
    this.cancelTimer();
    this.sequence += 1;
    this.unsentFailure = false;
    if (!ready) {
      this.setStatus("idle");
      return;
    }
    this.setStatus("pending");
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run(false);
    }, AUTOSAVE_DELAY_MS);
  }

  /** Closing the dialog or starting a new order: nothing more is saved. */
  stop(): void {
    this.cancelTimer();
    this.sequence += 1;
    this.unsentFailure = false;
    this.setStatus("idle");
  }

  /** A save made by hand that succeeded: the autosave's count starts again. */
  markSaved(): void {
    this.failures = 0;
    this.unsentFailure = false;
    this.setStatus("saved");
  }

  /**
   * The server is back in reach: a failed save (shown as an error, or waiting
   * for its retry) is tried again now. Nothing happens when the form is saved,
   * a change is about to be saved anyway, or the last save was a conflict.
   */
  serverBack(): void {
    if (!this.unsentFailure) return;
    this.cancelTimer();
    void this.run(true);
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private async run(isRetry: boolean): Promise<void> {
    this.sequence += 1;
    const mine = this.sequence;
    const outcome = await this.hooks.save();
    if (mine !== this.sequence) return;
    this.unsentFailure = outcome.kind === "failed";
    if (outcome.kind === "saved") {
      this.failures = 0;
      this.setStatus("saved");
      return;
    }
    if (outcome.kind === "conflict") {
      this.setStatus("error");
      this.hooks.onConflict(outcome.error);
      return;
    }
    if (isRetry) {
      this.setStatus("error");
      return;
    }
    if (this.failures < AUTOSAVE_RETRIED_FAILURES) {
      this.failures += 1;
      this.setStatus("pending");
      this.timer = setTimeout(() => {
        this.timer = null;
        void this.run(true);
      }, AUTOSAVE_RETRY_MS);
      return;
    }
    this.setStatus("error");
  }
}
