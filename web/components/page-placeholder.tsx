const NOT_BUILT_TEXT = "This page is not built yet.";

export function PagePlaceholder({ title }: { title: string }) {
  return (
    <main className="mx-auto max-w-2xl px-6 py-12">
      <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
      <p className="mt-2 text-sm text-neutral-600 dark:text-neutral-400">{NOT_BUILT_TEXT}</p>
    </main>
  );
}
