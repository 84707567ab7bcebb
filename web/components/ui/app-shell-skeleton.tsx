import { Skeleton } from "./skeleton";

const SIDEBAR_ROWS = 8;
const CARDS = 4;

/** The whole frame in outline while the session is not usable yet. */
export function AppShellSkeleton() {
  return (
    <div className="flex min-h-screen" aria-busy="true">
      <aside className="hidden w-64 shrink-0 flex-col gap-3 border-r border-neutral-200 p-4 md:flex dark:border-neutral-800">
        <Skeleton className="mb-4 h-8 w-32" />
        {Array.from({ length: SIDEBAR_ROWS }, (_, index) => (
          <Skeleton key={index} className="h-6 w-full" />
        ))}
      </aside>
      <div className="flex flex-1 flex-col">
        <header className="flex h-14 items-center gap-3 border-b border-neutral-200 px-4 dark:border-neutral-800">
          <Skeleton className="h-6 w-40" />
          <Skeleton className="ml-auto h-8 w-8 rounded-full" />
        </header>
        <main className="grid flex-1 grid-cols-1 content-start gap-4 p-6 sm:grid-cols-2 xl:grid-cols-4">
          {Array.from({ length: CARDS }, (_, index) => (
            <Skeleton key={index} className="h-28 w-full rounded-xl" />
          ))}
        </main>
      </div>
    </div>
  );
}
