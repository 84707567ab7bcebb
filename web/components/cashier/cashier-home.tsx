"use client";
// The counter's home page (/cashier): one tile per counter tool the rights in
// force open.
import { useGuardedNavigate } from "@/components/providers/unsaved-changes";
import { CASHIER_TEXTS } from "@/lib/frame/cashier-mode";

import { useCashierMode } from "./use-cashier-mode";

export function CashierHome() {
  const { navItems, staffName } = useCashierMode();
  const navigate = useGuardedNavigate();
  return (
    <main className="mx-auto flex max-w-3xl flex-col gap-4 px-4 py-6">
      <div>
        <h1 className="text-2xl font-semibold tracking-tight">{CASHIER_TEXTS.homeTitle}</h1>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">{CASHIER_TEXTS.homeGreeting(staffName)}</p>
      </div>
      <ul className="grid gap-3 sm:grid-cols-2">
        {navItems.map((item) => {
          const Icon = item.icon;
          return (
            <li key={item.key}>
              <a
                href={item.href}
                onClick={(event) => {
                  event.preventDefault();
                  navigate(item.href);
                }}
                className="flex h-full items-start gap-3 rounded-lg border border-neutral-200 p-4 hover:bg-neutral-50 dark:border-neutral-800 dark:hover:bg-neutral-900"
              >
                <Icon className="mt-0.5 size-5 shrink-0 text-neutral-500" aria-hidden />
                <span>
                  <span className="block font-medium">{item.label}</span>
                  <span className="block text-sm text-neutral-600 dark:text-neutral-400">{item.description}</span>
                </span>
              </a>
            </li>
          );
        })}
      </ul>
    </main>
  );
}
