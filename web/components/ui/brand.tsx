"use client";

import { useSyncExternalStore } from "react";

import { BRAND_IMAGES, COMPANY_NAME, COMPANY_TAGLINE, PRODUCT_NAME, PRODUCT_TAGLINE } from "@/lib/vocabulary/brand";
import { getResolvedTheme, serverResolvedTheme, subscribeTheme } from "@/lib/frame/theme";
import { cn } from "@/lib/utils";

function useResolvedTheme() {
  return useSyncExternalStore(subscribeTheme, getResolvedTheme, () => serverResolvedTheme);
}

/** The product's mark, light or dark with the page. */
export function ProductMark({ className, size = 32 }: { className?: string; size?: number }) {
  const theme = useResolvedTheme();
  return (
    <img
      src={theme === "dark" ? BRAND_IMAGES.productMarkDark : BRAND_IMAGES.productMarkLight}
      alt=""
      width={size}
      height={size}
      className={cn("shrink-0", className)}
    />
  );
}

/** The company's mark, light or dark with the page. */
export function CompanyMark({ className, size = 24 }: { className?: string; size?: number }) {
  const theme = useResolvedTheme();
  return (
    <img
      src={theme === "dark" ? BRAND_IMAGES.companyMarkDark : BRAND_IMAGES.companyMarkLight}
      alt=""
      width={size}
      height={size}
      className={cn("shrink-0", className)}
    />
  );
}

/** The product mark with the product name. */
export function VantrelLogo({ className, size = 28 }: { className?: string; size?: number }) {
  return (
    <span className={cn("inline-flex items-center gap-2 font-semibold tracking-tight", className)}>
      <ProductMark size={size} />
      <span>{PRODUCT_NAME}</span>
    </span>
  );
}

/** Mark, name and tagline, for the sign-in pages and the about screens. */
export function BrandLockup({ className, showCompany = true }: { className?: string; showCompany?: boolean }) {
  return (
    <div className={cn("flex flex-col gap-2", className)}>
      <VantrelLogo size={36} className="text-2xl" />
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{PRODUCT_TAGLINE}</p>
      {showCompany ? (
        <p className="inline-flex items-center gap-1.5 text-xs text-neutral-500">
          <CompanyMark size={16} />
          <span>
            {COMPANY_NAME} · {COMPANY_TAGLINE}
          </span>
        </p>
      ) : null}
    </div>
  );
}
