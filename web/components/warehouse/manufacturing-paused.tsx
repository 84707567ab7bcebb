import { Factory } from "lucide-react";

import { AppLink } from "@/components/ui/app-link";
import { Button } from "@/components/ui/button";
import { PageContainer } from "@/components/ui/page-container";

export const MANUFACTURING_TEXTS = {
  title: "Manufacturing",
  body: "Production runs and pack plans are paused while we align the floor workflow with your team. Print bundle and packaging labels from Bundles & labels in the meantime.",
  toLabels: "Go to Bundles & labels",
} as const;

export const BUNDLES_AND_LABELS_ROUTE = "/warehouse/packaging";

/** Manufacturing is paused; the floor prints its labels from Bundles & labels. */
export function ManufacturingPaused() {
  return (
    <PageContainer width="narrow" className="flex flex-col items-start gap-4 py-12">
      <Factory className="size-8 text-neutral-500" aria-hidden />
      <h1 className="text-2xl font-semibold tracking-tight">{MANUFACTURING_TEXTS.title}</h1>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{MANUFACTURING_TEXTS.body}</p>
      <Button asChild>
        <AppLink href={BUNDLES_AND_LABELS_ROUTE}>{MANUFACTURING_TEXTS.toLabels}</AppLink>
      </Button>
    </PageContainer>
  );
}
