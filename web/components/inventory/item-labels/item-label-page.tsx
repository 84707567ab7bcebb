"use client";
// The label page of one item: size and copies from the address, the preview
// and the copies panel. Asked with print=1 it prints each distinct request once,
// half a second after it settles; wholesalers are sent to Bundles & labels.
import { useQuery } from "@tanstack/react-query";
import { useRouter, useSearchParams } from "next/navigation";
import { Suspense, useEffect, useRef } from "react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { PageContainer } from "@/components/ui/page-container";
import { useRouteRecordId } from "@/hooks/use-route-record-id";
import { apiFetch } from "@/lib/api/api-client";
import {
  AUTO_PRINT_DELAY_MS,
  autoPrintDecision,
  type LabelItem,
  type LabelPageQuery,
  labelPageQuery,
  labelPageSearch,
  labelPrintKey,
  shopLabelData,
} from "@/lib/inventory/item-labels";
import type { LabelBranding, LabelSize, ShopLabelData } from "@/lib/printing/label-document";
import { printShopLabel } from "@/lib/printing/label-print-jobs";
import { useAuthStore } from "@/lib/session/auth-store";
import { useShopBranchKey } from "@/lib/session/use-shop-branch";
import { loadBarcodeLabelSettings } from "@/lib/settings/barcode-label-settings";
import { navigateBundledShellRoute } from "@/lib/shell/native-bridge";
import { isWholesaleBusinessType } from "@/lib/vocabulary/business-types";

import { LabelPreview, LabelPrintPanel } from "./label-parts";

export const ITEM_LABEL_PAGE_TEXTS = {
  opening: "Opening Bundles & labels…",
  loading: "Loading label...",
  loadFailed: "Failed to load label",
  noBarcode: "Label not found or no barcode on this item.",
  backToInventory: "Back to inventory",
  back: "Back",
  small: "Small label",
  full: "Full label",
  copiesNote: (n: number) => `${n} copies — one label per sticker sheet`,
} as const;

const PACKAGING_PATH = "/warehouse/packaging";

interface LabelAnswer {
  item: LabelItem & { id?: string };
  branding: LabelBranding;
}

function WholesaleHandOver() {
  const router = useRouter();
  useEffect(() => {
    if (!navigateBundledShellRoute(PACKAGING_PATH)) router.replace(PACKAGING_PATH);
  }, [router]);
  return <p className="p-6 text-sm">{ITEM_LABEL_PAGE_TEXTS.opening}</p>;
}

function BackToInventory({ text }: { text: string }) {
  const { shopPath } = useShopBranchKey();
  return (
    <div className="space-y-3 p-6" role="alert">
      <p className="text-sm">{text}</p>
      <Button asChild variant="outline">
        <AppLink href={shopPath("/inventory")}>{ITEM_LABEL_PAGE_TEXTS.backToInventory}</AppLink>
      </Button>
    </div>
  );
}

/** Prints each distinct request once, AUTO_PRINT_DELAY_MS after it settles; a change or leaving cancels the pending one. */
function useAutoPrint(query: LabelPageQuery, data: ShopLabelData | null, orgSettings: unknown): void {
  const key = data ? labelPrintKey(query.size, query.copies, data, orgSettings) : null;
  const latest = useRef({ query, data, orgSettings });
  latest.current = { query, data, orgSettings };
  const lastKey = useRef<string | null>(null);
  useEffect(() => {
    if (autoPrintDecision({ print: query.print, copies: query.copies, key, lastKey: lastKey.current }) !== "print") return;
    const timer = setTimeout(() => {
      const current = latest.current;
      if (!current.data) return;
      lastKey.current = key;
      // A failed print leaves the panel, whose own button reports errors.
      printShopLabel(current.query.size, current.data, current.query.copies, current.orgSettings).catch(() => undefined);
    }, AUTO_PRINT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [key, query.print, query.copies]);
}

export function ItemLabelView({ id, query }: { id: string; query: LabelPageQuery }) {
  const businessType = useAuthStore((state) => state.activeBusinessType);
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const { shopPath } = useShopBranchKey();
  const wholesale = isWholesaleBusinessType(businessType);
  const answer = useQuery({
    queryKey: ["shop-inventory-item", id],
    queryFn: () => apiFetch<LabelAnswer>(`/api/v1/shop/inventory/${encodeURIComponent(id)}`),
    enabled: !wholesale && id !== "",
  });
  const item = answer.data?.item;
  const hasBarcode = typeof item?.barcode === "string" && item.barcode.trim() !== "";
  const data =
    answer.data && hasBarcode
      ? shopLabelData(answer.data.item, answer.data.branding, { size: query.size, settings: loadBarcodeLabelSettings(orgSettings), orgSettings })
      : null;
  useAutoPrint(query, wholesale ? null : data, orgSettings);

  if (wholesale) return <WholesaleHandOver />;
  if (answer.isError) {
    const message = answer.error instanceof Error && answer.error.message.trim() ? answer.error.message : ITEM_LABEL_PAGE_TEXTS.loadFailed;
    return <BackToInventory text={message} />;
  }
  if (!answer.data) return <p className="p-6 text-sm">{ITEM_LABEL_PAGE_TEXTS.loading}</p>;
  if (!data) return <BackToInventory text={ITEM_LABEL_PAGE_TEXTS.noBarcode} />;

  const sizeHref = (size: LabelSize) => shopPath(`/inventory/label/${encodeURIComponent(id)}?${labelPageSearch({ ...query, size })}`);
  return (
    <PageContainer>
      <div className="mx-auto max-w-md space-y-4 py-4" data-testid="item-label-page">
        <div className="flex flex-wrap items-center gap-2 print:hidden">
          <Button asChild variant="ghost" size="sm">
            <AppLink href={shopPath("/inventory")}>{ITEM_LABEL_PAGE_TEXTS.back}</AppLink>
          </Button>
          {(["small", "full"] as const).map((size) => (
            <Button key={size} asChild size="sm" variant={query.size === size ? "default" : "outline"}>
              <AppLink href={sizeHref(size)}>{size === "small" ? ITEM_LABEL_PAGE_TEXTS.small : ITEM_LABEL_PAGE_TEXTS.full}</AppLink>
            </Button>
          ))}
        </div>
        <LabelPreview size={query.size} data={data} />
        {query.copies > 1 ? <p className="text-center text-sm text-neutral-600">{ITEM_LABEL_PAGE_TEXTS.copiesNote(query.copies)}</p> : null}
        <LabelPrintPanel key={`${query.size}:${query.copies}`} size={query.size} data={data} initialCopies={query.copies} />
      </div>
    </PageContainer>
  );
}

function ItemLabelRoute() {
  const id = useRouteRecordId("id");
  const search = useSearchParams();
  const query = labelPageQuery({ get: (name) => search?.get(name) ?? null });
  return <ItemLabelView id={id} query={query} />;
}

export function ItemLabelPage() {
  return (
    <Suspense fallback={<p className="p-6 text-sm">{ITEM_LABEL_PAGE_TEXTS.loading}</p>}>
      <ItemLabelRoute />
    </Suspense>
  );
}
