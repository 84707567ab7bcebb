"use client";
// The "Scan with camera" button: the rear camera with a frame examined every
// 180 ms, else (no camera, or it cannot be opened) a photo picker.
import { Camera } from "lucide-react";
import { type RefObject, useCallback, useEffect, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { loadImage, stopMediaStream } from "@/lib/shell/media";
import { scriptsServedByProgram } from "@/lib/shell/native-bridge";
import { cn } from "@/lib/utils";

import type { BarcodeReader, ImageSourceLike } from "./barcode-readers";
import { focusScanInput } from "./scanner-hooks";

export const CAMERA_TEXTS = {
  button: "Scan with camera",
  pointCamera: "Point the camera at the barcode",
  close: "Close",
} as const;

export const CAMERA_FRAME_MS = 180;

export interface CameraScanButtonProps {
  onCode: (code: string) => void;
  scanInput?: RefObject<HTMLInputElement | null>;
  continuous?: boolean;
  showLabel?: boolean;
  className?: string;
  /** The reader of frames and photos; the browser's detector, else ZXing. */
  reader?: BarcodeReader;
}

function canOpenCamera(): boolean {
  return typeof navigator !== "undefined" && typeof navigator.mediaDevices?.getUserMedia === "function";
}

/**
 * A reader that loads the real one with its first frame or photo. ZXing, the
 * decoder where the browser has no detector of its own, is a megabyte and a
 * half of script: the bill editor and the scan screens would otherwise parse
 * it on every visit, though most visits never open the camera. A load that
 * fails is tried again with the next frame.
 */
export function readerLoadedOnFirstUse(load: () => Promise<BarcodeReader>): BarcodeReader {
  let loading: Promise<BarcodeReader> | null = null;
  return {
    detect(source) {
      if (loading === null) {
        const started = load();
        loading = started;
        started.catch(() => {
          if (loading === started) loading = null;
        });
      }
      return loading.then((reader) => reader.detect(source));
    },
  };
}

const loadReaders = () => import("./barcode-readers");
const loadDefaultReader = () => loadReaders().then((readers) => readers.defaultBarcodeReader());

async function firstCode(reader: BarcodeReader, source: ImageSourceLike): Promise<string | null> {
  try {
    const found = await reader.detect(source);
    const value = found.find((entry) => typeof entry.rawValue === "string" && entry.rawValue.trim() !== "")?.rawValue;
    return value?.trim() ?? null;
  } catch {
    // A detection error counts as nothing found.
    return null;
  }
}

export function CameraScanButton({ onCode, scanInput, continuous = false, showLabel = true, className, reader }: CameraScanButtonProps) {
  const [open, setOpen] = useState(false);
  const busy = useRef(false);
  const videoRef = useRef<HTMLVideoElement>(null);
  const photoRef = useRef<HTMLInputElement>(null);
  const streamRef = useRef<MediaStream | null>(null);
  const timerRef = useRef<ReturnType<typeof setInterval> | null>(null);
  const readerRef = useRef<BarcodeReader | null>(reader ?? null);

  const readerOf = useCallback((): BarcodeReader => {
    if (!readerRef.current) readerRef.current = reader ?? readerLoadedOnFirstUse(loadDefaultReader);
    return readerRef.current;
  }, [reader]);

  const stopCamera = useCallback(() => {
    if (timerRef.current !== null) clearInterval(timerRef.current);
    timerRef.current = null;
    stopMediaStream(streamRef.current);
    streamRef.current = null;
    busy.current = false;
    setOpen(false);
  }, []);

  useEffect(() => stopCamera, [stopCamera]);

  // A page served over the network fetches the decoder while it still can:
  // the camera must read codes offline too.
  useEffect(() => {
    if (!reader && !scriptsServedByProgram(window.location.protocol)) void loadReaders().catch(() => undefined);
  }, [reader]);

  const deliver = useCallback(
    (code: string) => {
      onCode(code);
      focusScanInput(scanInput?.current);
    },
    [onCode, scanInput],
  );

  const openPhotoPicker = useCallback(() => {
    busy.current = false;
    photoRef.current?.click();
  }, []);

  const startCamera = useCallback(async () => {
    try {
      const stream = await navigator.mediaDevices.getUserMedia({ video: { facingMode: "environment" }, audio: false });
      streamRef.current = stream;
      setOpen(true);
      let examining = false;
      timerRef.current = setInterval(() => {
        const video = videoRef.current;
        if (!video || examining) return;
        if (video.srcObject !== stream) {
          video.srcObject = stream;
          void video.play?.()?.catch?.(() => undefined);
        }
        examining = true;
        void firstCode(readerOf(), video).then((code) => {
          examining = false;
          if (!code || streamRef.current !== stream) return;
          if (!continuous) stopCamera();
          deliver(code);
        });
      }, CAMERA_FRAME_MS);
    } catch {
      openPhotoPicker();
    }
  }, [continuous, deliver, openPhotoPicker, readerOf, stopCamera]);

  const onPress = () => {
    if (busy.current) return;
    busy.current = true;
    if (canOpenCamera()) void startCamera();
    else openPhotoPicker();
  };

  const onPhoto = async (file: File | undefined) => {
    if (photoRef.current) photoRef.current.value = "";
    if (!file) return;
    try {
      const image = await loadImage(file);
      const code = await firstCode(readerOf(), image);
      if (code) deliver(code);
    } catch {
      // An unreadable photo gives nothing.
    }
  };

  return (
    <>
      <Button type="button" variant="outline" className={cn(className)} onClick={onPress} aria-label={CAMERA_TEXTS.button}>
        <Camera aria-hidden />
        {showLabel ? <span>{CAMERA_TEXTS.button}</span> : null}
      </Button>
      <input
        ref={photoRef}
        type="file"
        accept="image/*"
        capture="environment"
        className="hidden"
        data-testid="camera-photo-input"
        onChange={(event) => void onPhoto(event.target.files?.[0])}
      />
      {open ? (
        <div role="dialog" aria-label={CAMERA_TEXTS.pointCamera} className="fixed inset-0 z-50 flex flex-col items-center justify-center gap-4 bg-black/90 p-4 text-white">
          <video ref={videoRef} className="max-h-[70vh] w-full max-w-xl rounded" muted playsInline autoPlay />
          <p>{CAMERA_TEXTS.pointCamera}</p>
          <Button type="button" variant="secondary" onClick={stopCamera}>
            {CAMERA_TEXTS.close}
          </Button>
        </div>
      ) : null}
    </>
  );
}
