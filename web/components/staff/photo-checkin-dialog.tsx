"use client";
// "Mark with photo": the front camera, the device's location and the
// server's clock stamped onto a small JPEG. The capture time is corrected by
// the offset measured against the server when the dialog opens; the server
// still records its own time.
import { useCallback, useEffect, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { InlineAlert } from "@/components/ui/inline-alert";
import { apiFetch } from "@/lib/api/api-client";
import { stopMediaStream } from "@/lib/shell/media";
import {
  clockOffsetMs,
  drawStampedFrame,
  encodeWithinLimit,
  PHOTO_CHECKIN_TEXTS as T,
  photoErrorText,
  readClientGeo,
  stampLines,
  type PhotoCheckinBody,
} from "@/lib/staff/attendance-photo";

const HEALTH_TIMEOUT_MS = 8000;

interface PhotoAnswer {
  action?: string;
  checkInLabel?: string;
}

/** Server time minus the device's, from the midpoint of one health call; 0 when it fails. */
async function measureClockOffset(): Promise<number> {
  const sentAt = Date.now();
  try {
    const health = await apiFetch<{ timestamp?: unknown }>("/api/v1/health", { timeoutMs: HEALTH_TIMEOUT_MS });
    return clockOffsetMs(sentAt, Date.now(), health?.timestamp);
  } catch {
    return 0;
  }
}

export function PhotoCheckinDialog({ onDone }: { onDone?: () => void }) {
  const [open, setOpen] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [confirmLabel, setConfirmLabel] = useState<string | null>(null);
  const video = useRef<HTMLVideoElement | null>(null);
  const stream = useRef<MediaStream | null>(null);
  const offset = useRef(0);
  const eventId = useRef<string | null>(null);

  const stopCamera = useCallback(() => {
    stopMediaStream(stream.current);
    stream.current = null;
  }, []);

  useEffect(() => {
    if (!open) return undefined;
    let cancelled = false;
    setConfirmLabel(null);
    setError(null);
    eventId.current = null;
    offset.current = 0;
    void measureClockOffset().then((measured) => {
      if (!cancelled) offset.current = measured;
    });
    void (async () => {
      try {
        const media = await navigator.mediaDevices.getUserMedia({ video: { facingMode: "user", width: { ideal: 640 }, height: { ideal: 480 } }, audio: false });
        if (cancelled) {
          stopMediaStream(media);
          return;
        }
        stream.current = media;
        if (video.current) {
          video.current.srcObject = media;
          await video.current.play().catch(() => undefined);
        }
      } catch {
        if (!cancelled) setError(T.cameraFailed);
      }
    })();
    return () => {
      cancelled = true;
      stopCamera();
    };
  }, [open, stopCamera]);

  async function capture() {
    const frame = video.current;
    if (!frame || frame.readyState < 2 || frame.videoWidth === 0) {
      setError(T.cameraNotReady);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const geo = await readClientGeo(typeof navigator === "undefined" ? null : navigator.geolocation);
      const capturedAt = new Date(Date.now() + offset.current);
      const canvas = document.createElement("canvas");
      const context = canvas.getContext("2d");
      if (!context) throw new Error(T.cameraNotReady);
      drawStampedFrame(context, frame, frame.videoWidth, frame.videoHeight, stampLines({ capturedAt, geo }));
      const { dataUrl } = encodeWithinLimit((quality) => canvas.toDataURL("image/jpeg", quality));
      eventId.current ??= globalThis.crypto.randomUUID();
      const body: PhotoCheckinBody = {
        imageBase64: dataUrl,
        captureMethod: "camera",
        clientCapturedAt: capturedAt.toISOString(),
        latitude: geo.latitude,
        longitude: geo.longitude,
        accuracyMeters: geo.accuracyMeters,
        confirmCheckout: confirmLabel !== null,
        eventId: eventId.current,
      };
      const answer = await apiFetch<PhotoAnswer>("/api/v1/staff/attendance/photo-checkin", { method: "POST", body: JSON.stringify(body) });
      if (answer.action === "NEEDS_CHECKOUT_CONFIRM") {
        setConfirmLabel(answer.checkInLabel ?? "");
        return;
      }
      setOpen(false);
      onDone?.();
    } catch (failure) {
      setError(photoErrorText(failure));
    } finally {
      setBusy(false);
    }
  }

  return (
    <>
      <Button type="button" variant="outline" onClick={() => setOpen(true)} data-testid="photo-checkin-open">
        {T.button}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent data-testid="photo-checkin-dialog">
          <DialogHeader>
            <DialogTitle>{T.title}</DialogTitle>
            <DialogDescription>{T.description}</DialogDescription>
          </DialogHeader>
          <video ref={video} className="w-full -scale-x-100 rounded bg-black" muted playsInline autoPlay />
          {confirmLabel !== null ? <p className="text-sm">{T.confirmCheckout(confirmLabel)}</p> : null}
          {error ? (
            <div data-testid="photo-checkin-error">
              <InlineAlert error={error} />
            </div>
          ) : null}
          <DialogFooter>
            <Button type="button" disabled={busy} onClick={() => void capture()} data-testid="photo-checkin-capture">
              {confirmLabel !== null ? T.captureCheckout : T.capture}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
