"use client";
// The books page: the gate (organisation, "accounts.view", the accounts
// module), then the workspace frame: status, the location in the URL, the
// return period picker, banners, the area's tabs and its content.
import { useSearchParams } from "next/navigation";
import { Suspense, useEffect, useState, type ReactNode } from "react";

import { usePushRoute } from "@/components/app-shell/use-app-route";
import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { NativeSelect } from "@/components/ui/native-select";
import { PageHeader } from "@/components/ui/page-header";
import { PageLoading } from "@/components/ui/page-loading";
import { useModuleOn } from "@/hooks/use-module-on";
import { booksHref, booksLocationHref, booksSections, pagePeriod, pickerValues, resolveBooksLocation, returnPeriodYears, type BooksLocation } from "@/lib/books/books-location";
import { INVOICE_SETTINGS_PATH, unpostedBannerText } from "@/lib/books/books-overview";
import { BOOKS_TEXTS as T } from "@/lib/books/books-texts";
import { isGstinMissingForGstr, useBooksStatus } from "@/lib/books/use-books-status";
import type { BooksStatus } from "@/lib/offline/sync/books-status";
import { shopHref } from "@/lib/shell/shop-branch";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { cn } from "@/lib/utils";
import { MONTH_NAMES } from "@/lib/vocabulary/zoned-dates";

import { AccountsCheck } from "./accounts-check";
import { AccountsNotices } from "./accounts-notices";
import { BooksOverview } from "./books-overview";
import { useBooksOrg } from "./books-queries";
import { BooksReportsSection } from "./books-reports-section";
import { FixQueueSection } from "./fix-queue-section";
import { LEDGER_ACCOUNT_SECTIONS, ledgerSectionOf } from "./ledger-sections";
import { FinancialsSection } from "./financials-section";
import { GST_SECTIONS } from "./gst-sections";
import { ManualNotes } from "./manual-notes";
import { RECON_SECTIONS } from "./recon-sections";

export function BooksPage() {
  const { orgId, can } = useBooksOrg();
  const moduleOn = useModuleOn();
  if (orgId === "" || !can("accounts.view") || !moduleOn("accounts")) {
    return (
      <main className="mx-auto max-w-2xl px-6 py-12" data-testid="books-gate">
        <h1 className="text-2xl font-semibold tracking-tight">{T.title}</h1>
        <p className="mt-2 text-sm text-neutral-600 dark:text-neutral-400">{T.gateBody}</p>
        <AppLink className="mt-4 inline-block text-sm text-sky-700 underline dark:text-sky-400" href={T.organizationSettingsPath}>
          {T.gateLink}
        </AppLink>
      </main>
    );
  }
  return (
    <Suspense fallback={<PageLoading label={T.loading} />}>
      <BooksWorkspace orgId={orgId} />
    </Suspense>
  );
}

export function BooksWorkspace({ orgId }: { orgId: string }) {
  const params = useSearchParams();
  const status = useBooksStatus(orgId);
  const [picked, setPicked] = useState<string | null>(null);
  const data = status.data;
  const query = { tab: params?.get("tab") ?? null, area: params?.get("area") ?? null, section: params?.get("section") ?? null };
  const location = resolveBooksLocation(query);
  const period = pagePeriod(params?.get("period"), picked, data?.currentPeriod);

  // A bare /books takes its resolved place and period into the URL, so that
  // the back button and a reload land on the same screen.
  const needsUrl = data !== undefined && !query.area && !query.tab;
  useEffect(() => {
    if (!needsUrl || typeof window === "undefined") return;
    const href = booksLocationHref(location, period);
    const search = href.slice(href.indexOf("?"));
    window.history.replaceState(window.history.state, "", `${window.location.pathname}${search}`);
  }, [needsUrl, location.area, location.section, period]);

  if (!data) {
    if (status.isError) {
      return (
        <main className="mx-auto max-w-2xl px-6 py-12" data-testid="books-unavailable">
          <h1 className="text-2xl font-semibold tracking-tight">{T.unavailable}</h1>
          <p className="mt-2 text-sm text-neutral-600 dark:text-neutral-400">{status.error.message}</p>
          <Button className="mt-4" onClick={() => void status.refetch()}>
            {T.retry}
          </Button>
        </main>
      );
    }
    return <PageLoading label={T.loading} />;
  }
  return (
    <main className="mx-auto w-full max-w-6xl space-y-4 px-4 py-6" data-testid="books-workspace" data-area={location.area} data-section={location.section}>
      <BooksHeader location={location} period={period} current={data.currentPeriod ?? null} onPick={setPicked} />
      <BooksBanners status={data} isFetching={status.isFetching} period={period} />
      <BooksTabs location={location} period={period} />
      <BooksContent location={location} period={period} status={data} />
    </main>
  );
}

function BooksHeader({ location, period, current, onPick }: { location: BooksLocation; period: string | null; current: string | null; onPick: (period: string) => void }) {
  const go = usePushRoute();
  const { branchKey } = useShopBranchKey();
  const thisYear = new Date().getFullYear();
  const shown = pickerValues(period ?? current, thisYear);
  const months = MONTH_NAMES.map((name, index) => ({ value: String(index + 1).padStart(2, "0"), label: name }));
  const years = returnPeriodYears(thisYear).map((year) => ({ value: String(year), label: String(year) }));
  const change = (month: string, year: string) => {
    const next = `${month}${year}`;
    onPick(next);
    go(booksLocationHref(location, next));
  };
  return (
    <PageHeader
      title={T.title}
      description={T.description}
      actions={
        <div className="flex flex-wrap items-end gap-2" role="group" aria-label={T.returnPeriod}>
          <NativeSelect label={`${T.returnPeriod} · ${T.month}`} value={shown.month} options={months} onChange={(month) => change(month, shown.year)} />
          <NativeSelect label={T.year} value={shown.year} options={years} onChange={(year) => change(shown.month, year)} />
          <AppLink className="pb-2 text-sm text-sky-700 underline dark:text-sky-400" href={shopHref(INVOICE_SETTINGS_PATH, branchKey)}>
            {T.gstProfile}
          </AppLink>
        </div>
      }
    />
  );
}

function Banner({ children, tone = "info", testId }: { children: ReactNode; tone?: "info" | "warning"; testId?: string }) {
  return (
    <div
      data-testid={testId}
      className={cn(
        "rounded-md border px-3 py-2 text-sm",
        tone === "warning" ? "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100" : "border-neutral-200 bg-neutral-50 dark:border-neutral-800 dark:bg-neutral-900",
      )}
    >
      {children}
    </div>
  );
}

function BooksBanners({ status, isFetching, period }: { status: BooksStatus; isFetching: boolean; period: string | null }) {
  const { branchKey } = useShopBranchKey();
  const unposted = unpostedBannerText(status);
  const settingsHref = shopHref(INVOICE_SETTINGS_PATH, branchKey);
  return (
    <div className="space-y-2">
      {unposted ? (
        <Banner tone="warning" testId="books-unposted-banner">
          {unposted}{" "}
          <AppLink className="underline" href={booksHref({ area: "accounts", section: "posting-queue", period })}>
            {T.addToBooks}
          </AppLink>
        </Banner>
      ) : null}
      {isGstinMissingForGstr(status, isFetching) ? (
        <Banner tone="warning" testId="books-gstin-missing">
          {T.gstinMissingBefore}
          <AppLink className="underline" href={settingsHref}>
            {T.gstinMissingLink}
          </AppLink>
          {T.gstinMissingAfter}
        </Banner>
      ) : null}
      {typeof status.gstin === "string" && status.gstin !== "" ? <Banner testId="books-gstin">{T.gstinOnFile(status.gstin)}</Banner> : null}
    </div>
  );
}

function BooksTabs({ location, period }: { location: BooksLocation; period: string | null }) {
  const sections = booksSections(location.area);
  if (sections.length < 2) return null;
  return (
    <nav className="flex flex-wrap gap-1 border-b border-neutral-200 pb-2 dark:border-neutral-800" aria-label={T.title} data-testid="books-tabs">
      {sections.map((section) => {
        const active = section.value === location.section;
        return (
          <AppLink
            key={section.value}
            href={booksHref({ area: location.area, section: section.value, period })}
            aria-current={active ? "page" : undefined}
            className={cn(
              "rounded-md px-3 py-1.5 text-sm",
              active ? "bg-neutral-900 text-white dark:bg-neutral-100 dark:text-neutral-900" : "text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800",
            )}
          >
            {section.label}
          </AppLink>
        );
      })}
    </nav>
  );
}

const ACCOUNT_SECTIONS: Readonly<Record<string, (props: { period: string | null; status: BooksStatus }) => ReactNode>> = {
  "trial-balance": (props) => <AccountsCheck {...props} />,
  financials: (props) => <FinancialsSection {...props} />,
  reports: (props) => <BooksReportsSection {...props} />,
  journals: (props) => <ManualNotes {...props} />,
  ...RECON_SECTIONS,
  ...LEDGER_ACCOUNT_SECTIONS,
};

function UnknownSection() {
  return (
    <Card>
      <CardContent className="py-8 text-sm text-neutral-600 dark:text-neutral-400">{T.unknownSection}</CardContent>
    </Card>
  );
}

function BooksContent({ location, period, status }: { location: BooksLocation; period: string | null; status: BooksStatus }) {
  if (location.area === "overview") return <BooksOverview period={period} status={status} />;
  if (location.area === "fix") return <FixQueueSection />;
  if (location.area === "accounts") {
    const section = Object.prototype.hasOwnProperty.call(ACCOUNT_SECTIONS, location.section) ? ACCOUNT_SECTIONS[location.section] : undefined;
    if (!section) return <UnknownSection />;
    return (
      <div className="space-y-4">
        <AccountsNotices period={period} status={status} />
        {section({ period, status })}
      </div>
    );
  }
  if (location.area === "gst" && Object.prototype.hasOwnProperty.call(GST_SECTIONS, location.section)) return GST_SECTIONS[location.section]?.({ period, status });
  const ledgerSection = ledgerSectionOf(location);
  if (ledgerSection) return ledgerSection({ period, status });
  return <UnknownSection />;
}
