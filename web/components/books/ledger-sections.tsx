"use client";
// The ledger, approval and setup sections of the books workspace, by area and
// section, for the workspace's content switch.
import type { ReactNode } from "react";

import type { BooksArea, BooksLocation } from "@/lib/books/books-location";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { ApprovalsSection } from "./approvals-section";
import { OpeningSection } from "./opening-section";
import { PartiesSection } from "./parties-section";
import { PostingQueueSection } from "./posting-queue-section";
import { CertificationSection, ChartOfAccountsSection, ExportJobsSection, GstProfileSection, PermissionsSection } from "./setup-sections";
import { AutopilotSection, EinvoiceSection, HsnSection, TdsSectionView } from "./tax-sections";

export type BooksSectionRender = (props: { period: string | null; status: BooksStatus }) => ReactNode;

export const LEDGER_ACCOUNT_SECTIONS: Readonly<Record<string, BooksSectionRender>> = {
  parties: (props) => <PartiesSection {...props} />,
  approvals: (props) => <ApprovalsSection {...props} />,
  "posting-queue": (props) => <PostingQueueSection {...props} />,
};

const LEDGER_OTHER_SECTIONS: Partial<Record<BooksArea, Readonly<Record<string, BooksSectionRender>>>> = {
  gst: {
    hsn: (props) => <HsnSection {...props} />,
    tds: (props) => <TdsSectionView {...props} />,
  },
  setup: {
    "gst-autopilot": (props) => <AutopilotSection {...props} />,
    irp: (props) => <EinvoiceSection {...props} />,
    periods: (props) => <OpeningSection {...props} />,
    certification: (props) => <CertificationSection {...props} />,
    coa: (props) => <ChartOfAccountsSection {...props} />,
    "export-jobs": (props) => <ExportJobsSection {...props} />,
    permissions: (props) => <PermissionsSection {...props} />,
    "gst-profile": (props) => <GstProfileSection {...props} />,
  },
};

/** The section of an area other than accounts, when it is one of these. */
export function ledgerSectionOf(location: BooksLocation): BooksSectionRender | undefined {
  const sections = LEDGER_OTHER_SECTIONS[location.area];
  return sections && Object.prototype.hasOwnProperty.call(sections, location.section) ? sections[location.section] : undefined;
}
