"use client";

import { useLayoutEffect, useState, type ReactNode } from "react";

import { markPageStep } from "@/lib/shell/page-marks";
import { installStaticExportFetch } from "@/lib/shell/static-export-fetch";

import { Providers } from "./providers";

/**
 * The root of every built-in page. The fetch wrapper for static hosts goes in
 * during the first render, before any effect of the router can ask for page
 * data.
 */
export function NativeStaticRoot({ children }: { children: ReactNode }) {
  useState(installStaticExportFetch);
  useLayoutEffect(() => markPageStep("hydrated"), []);
  return (
    <Providers session={null}>
      {children}
    </Providers>
  );
}
