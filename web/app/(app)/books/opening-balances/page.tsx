import { AppLink } from "@/components/ui/app-link";
import { booksHref } from "@/lib/books/books-location";
import { BOOKS_PAGE_TEXTS as T } from "@/lib/books/books-texts";

// The opening balances are entered under Setup → Opening balances; this page
// leads there (the old "opening" tab opens nothing).
export default function OpeningBalancesPage() {
  return (
    <main className="mx-auto max-w-2xl px-6 py-12" data-testid="opening-balances-page">
      <h1 className="text-2xl font-semibold tracking-tight">{T.openingTitle}</h1>
      <p className="mt-2 text-sm text-neutral-600 dark:text-neutral-400">{T.openingBody}</p>
      <AppLink className="mt-4 inline-block text-sm text-sky-700 underline dark:text-sky-400" href={booksHref({ area: "setup", section: "periods" })}>
        {T.openingLink}
      </AppLink>
    </main>
  );
}
