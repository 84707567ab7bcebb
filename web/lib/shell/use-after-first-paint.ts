"use client";

import { useEffect, useState } from "react";

import { afterNextPaint, type PaintHost } from "./after-paint";

/**
 * False until the page's first picture is on screen, then true: for parts of
 * a page that are seldom shown (closed dialogs, the command palette), so that
 * neither their code nor their mounting comes before the content. A closed
 * dialog is no idle part either: its animation helper schedules an update as
 * it mounts, and React runs every effect of the page before such an update,
 * that is before the first paint.
 */
export function useAfterFirstPaint(host?: PaintHost): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => (painted ? undefined : afterNextPaint(() => setPainted(true), host)), [painted, host]);
  return painted;
}
