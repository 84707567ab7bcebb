"use client";
// The staff scan dialog: a typed or wedge-scanned badge code, or the camera,
// checks a member in; a second scan asks before checking out. One scan runs
// at a time, and a confirmed check-out keeps its event id however often
// "Check Out" is pressed, so the server records it once.
import { useCallback, useEffect, useRef, useState } from "react";

import { CameraScanButton } from "@/components/billing/camera-scan-button";
import { useHardwareScanner } from "@/components/billing/scanner-hooks";
import { useToast } from "@/components/providers/toast-provider";
import { useRefreshStaff } from "@/components/staff/staff-queries";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { apiFetch } from "@/lib/api/api-client";
import { ApiClientError } from "@/lib/api/api-errors";
import { formatClockTime } from "@/lib/staff/attendance-time";
import { scanErrorText, STAFF_SCAN_TEXTS as T } from "@/lib/staff/staff-scan";

const FOCUS_DELAY_MS = 100;

export interface StaffScanDialogProps {
  variant?: "button" | "tile" | "bigAction";
  label?: string;
  selfScanOnly?: boolean;
  autoOpen?: boolean;
  onScanned?: () => void;
}

interface ScanAnswer {
  action?: string;
  staffName?: string;
  checkInAt?: string;
  checkInLabel?: string;
  checkOutAt?: string;
  durationLabel?: string;
}

interface Confirmation {
  code: string;
  eventId: string;
  staffName: string;
  checkInLabel: string;
}

function newEventId(): string {
  return globalThis.crypto.randomUUID();
}

/** The text the refusal mapping reads: the code and the message together. */
function errorTextOf(error: unknown): string {
  if (error instanceof ApiClientError) return `${error.code}: ${error.message}`;
  return error instanceof Error ? error.message : String(error);
}

const VARIANT_CLASSES: Record<NonNullable<StaffScanDialogProps["variant"]>, string> = {
  button: "",
  tile: "h-24 w-full flex-col text-base",
  bigAction: "h-14 w-full text-lg",
};

export function StaffScanDialog({ variant = "button", label = T.defaultLabel, selfScanOnly = false, autoOpen = false, onScanned }: StaffScanDialogProps) {
  const { toast } = useToast();
  const refresh = useRefreshStaff();
  const [open, setOpen] = useState(autoOpen);
  const [code, setCode] = useState("");
  const [pending, setPending] = useState(false);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const input = useRef<HTMLInputElement | null>(null);
  const running = useRef(false);

  const focusSoon = useCallback(() => {
    window.setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
  }, []);

  useEffect(() => {
    if (open) focusSoon();
  }, [open, focusSoon]);

  const finish = useCallback(() => {
    setCode("");
    focusSoon();
  }, [focusSoon]);

  const post = useCallback(
    async (barcode: string, confirmCheckout: boolean, eventId: string) => {
      if (running.current) return;
      running.current = true;
      setPending(true);
      try {
        const answer = await apiFetch<ScanAnswer>("/api/v1/staff/attendance/scan", {
          method: "POST",
          body: JSON.stringify({ barcode, confirmCheckout, eventId }),
        });
        const name = answer.staffName ?? "";
        if (answer.action === "NEEDS_CHECKOUT_CONFIRM") {
          setConfirmation({ code: barcode, eventId: newEventId(), staffName: name, checkInLabel: answer.checkInLabel ?? "" });
          return;
        }
        setConfirmation(null);
        if (answer.action === "CHECKED_OUT") {
          toast({
            title: T.checkedOut(name),
            description: T.checkedOutDetail(formatClockTime(answer.checkInAt), formatClockTime(answer.checkOutAt), answer.durationLabel ?? ""),
            variant: "success",
          });
        } else {
          toast({ title: T.checkedIn(name), description: formatClockTime(answer.checkInAt), variant: "success" });
        }
        void refresh();
        onScanned?.();
        finish();
      } catch (error) {
        const text = scanErrorText(errorTextOf(error));
        toast({ title: text.title, description: text.description, variant: "destructive" });
        finish();
      } finally {
        running.current = false;
        setPending(false);
      }
    },
    [toast, refresh, onScanned, finish],
  );

  const submit = useCallback(
    (raw: string) => {
      const barcode = raw.trim();
      if (barcode === "" || running.current) return;
      void post(barcode, false, newEventId());
    },
    [post],
  );

  useHardwareScanner({ enabled: open && !pending && confirmation === null, scanInput: input, onScan: submit });

  function close() {
    setOpen(false);
    setCode("");
    setConfirmation(null);
  }

  return (
    <>
      <Button type="button" className={VARIANT_CLASSES[variant]} onClick={() => setOpen(true)} data-testid="staff-scan-open">
        {label}
      </Button>
      <Dialog open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
        <DialogContent data-testid="staff-scan-dialog">
          <DialogHeader>
            <DialogTitle>{selfScanOnly ? T.selfTitle : T.title}</DialogTitle>
            <DialogDescription>{selfScanOnly ? T.selfDescription : T.description}</DialogDescription>
          </DialogHeader>
          {confirmation ? (
            <div className="flex flex-col gap-1 text-sm" data-testid="staff-scan-confirm">
              <p className="font-medium">{T.currentlyIn(confirmation.staffName)}</p>
              <p>{T.checkInLine(confirmation.checkInLabel)}</p>
              <p>{T.askCheckOut}</p>
              <DialogFooter>
                <Button type="button" variant="outline" onClick={() => { setConfirmation(null); finish(); }}>
                  {T.cancel}
                </Button>
                <Button type="button" disabled={pending} onClick={() => void post(confirmation.code, true, confirmation.eventId)}>
                  {T.checkOut}
                </Button>
              </DialogFooter>
            </div>
          ) : (
            <form
              className="flex items-center gap-2"
              onSubmit={(event) => {
                event.preventDefault();
                submit(code);
              }}
            >
              <Input
                ref={input}
                value={code}
                placeholder={T.placeholder}
                disabled={pending}
                onChange={(event) => setCode(event.target.value)}
                data-testid="staff-scan-input"
                autoComplete="off"
              />
              <CameraScanButton onCode={submit} scanInput={input} continuous />
            </form>
          )}
        </DialogContent>
      </Dialog>
    </>
  );
}
