"use client";
// The GST area's sections built so far, by section value.
import type { ReactNode } from "react";

import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { GstExport } from "./gst-export";
import { GstRegisters } from "./gst-registers";
import { GstReturnPrep } from "./gst-return-prep";

export type BooksSectionView = (props: { period: string | null; status: BooksStatus }) => ReactNode;

export const GST_SECTIONS: Readonly<Record<string, BooksSectionView>> = {
  registers: (props) => <GstRegisters {...props} />,
  "return-prep": (props) => <GstReturnPrep {...props} />,
  export: (props) => <GstExport {...props} />,
};
