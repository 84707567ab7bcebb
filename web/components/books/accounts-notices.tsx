"use client";
// The notices above the accounts sections: what waits to be posted, and a
// failed integrity check with each failed part.
import { unpostedBannerText } from "@/lib/books/books-overview";
import type { IntegrityReport } from "@/lib/books/books-reports";
import { BOOKS_TEXTS as T } from "@/lib/books/books-texts";
import type { BooksStatus } from "@/lib/offline/sync/books-status";

import { useBooksReport } from "./books-queries";

export function AccountsNotices({ period, status }: { period: string | null; status: BooksStatus }) {
  const integrity = useBooksReport<IntegrityReport>("integrity", period);
  const unposted = unpostedBannerText(status);
  const failed = integrity.data && !integrity.data.allOk ? integrity.data.checks.filter((check) => !check.ok) : [];
  if (!unposted && failed.length === 0) return null;
  return (
    <div className="space-y-2 text-sm">
      {unposted ? <p data-testid="accounts-unposted-notice">{T.unpostedNotice(unposted)}</p> : null}
      {failed.length > 0 ? (
        <div className="rounded-md border border-red-300 bg-red-50 px-3 py-2 text-red-900 dark:border-red-800 dark:bg-red-950 dark:text-red-100" data-testid="integrity-failed">
          <p className="font-medium">{T.integrityFailed}</p>
          {failed.map((check) => (
            <p key={check.id}>{`${check.label}: ${check.detail}`}</p>
          ))}
        </div>
      ) : null}
    </div>
  );
}
