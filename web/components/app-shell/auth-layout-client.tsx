"use client";

import { useEffect, useState, type ReactNode } from "react";

import { ThemeToggle } from "@/components/theme-toggle";
import { AppLink } from "@/components/ui/app-link";
import { BrandLockup, ProductMark, VantrelLogo } from "@/components/ui/brand";
import { COMPANY_TAGLINE, PRODUCT_NAME, PRODUCT_TAGLINE } from "@/lib/vocabulary/brand";
import { isNativeShell, isWarehouseAppMode } from "@/lib/shell/native-bridge";
import { queryAsksForWarehouseApp } from "@/lib/shell/warehouse-app-mode";

import { usePageRoute } from "./use-page-route";

export const AUTH_LAYOUT_TEXTS = {
  warehousePitch: "Sign in to receive stock, scan labels, pack cartons, and manage warehouse operations.",
  pitch: `Sign in to ${PRODUCT_NAME} — ${PRODUCT_TAGLINE.toLowerCase()}. Billing, inventory, expenses, and projects in one place.`,
} as const;

interface AuthFrameFacts {
  brandHref: string;
  warehouse: boolean;
}

/** The frame of the sign-in pages: a brand panel beside the page from the lg breakpoint. */
export function AuthLayoutClient({ children }: { children: ReactNode }) {
  const pathname = usePageRoute();
  // The host and the query are known only in the page: the export draws the browser's form.
  const [facts, setFacts] = useState<AuthFrameFacts>({ brandHref: "/", warehouse: false });
  useEffect(() => {
    setFacts({
      brandHref: isNativeShell() ? "/login" : "/",
      warehouse: queryAsksForWarehouseApp(window.location.search) || isWarehouseAppMode(),
    });
  }, [pathname]);

  return (
    <div data-auth-frame className="relative min-h-dvh lg:grid lg:grid-cols-2">
      <aside className="hidden flex-col justify-between bg-neutral-950 p-10 text-white lg:flex">
        <AppLink href={facts.brandHref} className="w-fit">
          {facts.warehouse ? (
            <span className="inline-flex items-center gap-2 text-2xl font-semibold tracking-tight">
              <ProductMark size={36} />
              {PRODUCT_NAME}
            </span>
          ) : (
            <BrandLockup showCompany={false} className="[&_p]:text-neutral-300" />
          )}
        </AppLink>
        <div className="flex max-w-md flex-col gap-3">
          <p className="text-sm uppercase tracking-wide text-neutral-400">{COMPANY_TAGLINE}</p>
          <p className="text-lg leading-relaxed text-neutral-100">{facts.warehouse ? AUTH_LAYOUT_TEXTS.warehousePitch : AUTH_LAYOUT_TEXTS.pitch}</p>
        </div>
      </aside>
      <div className="flex min-h-dvh flex-col items-center justify-center px-4 py-10">
        <AppLink href={facts.brandHref} className="mb-6 lg:hidden">
          <VantrelLogo />
        </AppLink>
        <div className="w-full max-w-[28rem]">{children}</div>
      </div>
      <div className="absolute right-4 top-4">
        <ThemeToggle />
      </div>
    </div>
  );
}
