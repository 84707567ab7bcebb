"use client";
// One item's labels from its inventory row: the size, the field choices kept
// on this device, the preview and the copies panel.
import { useState } from "react";

import { shopLabelData } from "@/lib/inventory/item-labels";
import type { ShopProduct, ShopVariant } from "@/lib/inventory/shop-products";
import type { LabelSize } from "@/lib/printing/label-document";
import { useAuthStore } from "@/lib/session/auth-store";
import { shopBranding } from "@/lib/settings/shop-settings";

import { LabelFieldSettingsPopover, LabelPreview, LabelPrintPanel, LabelSizeSwitch, useLabelFieldSettings } from "./label-parts";

export function SingleItemLabel({ product, variant }: { product: ShopProduct; variant: ShopVariant }) {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const orgName = useAuthStore((state) => state.activeOrganizationName);
  const [size, setSize] = useState<LabelSize>("small");
  const [settings, setSettings] = useLabelFieldSettings();
  const data = shopLabelData({ ...variant, name: product.name, description: product.description }, shopBranding(orgName, orgSettings), {
    size,
    settings,
    orgSettings,
  });
  return (
    <div className="space-y-4" data-testid="single-item-label">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <LabelSizeSwitch size={size} onChange={setSize} />
        <LabelFieldSettingsPopover size={size} settings={settings} onChange={setSettings} />
      </div>
      <LabelPreview size={size} data={data} />
      <LabelPrintPanel size={size} data={data} />
    </div>
  );
}
