"use client";
// The cost-code tab: the label switch, the owner's chart editor, the code
// list of the shop's variants, and applying codes to the stock.
import { useMemo, useState } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Switch } from "@/components/ui/switch";
import { isOwnerOrPartner } from "@/lib/access/org-permissions";
import { apiFetch } from "@/lib/api/api-client";
import { chartRowsOf, chartToSave, codeListOf, SUGGESTED_COST_CODE_CHART, type ChartRow } from "@/lib/inventory/cost-code-chart";
import { INVENTORY_TOOLS_TEXTS as T } from "@/lib/inventory/inventory-tools";
import { recordOf } from "@/lib/money/loose-numbers";
import { normalizeCostCodeInput, normalizeCostCodeTiers, type CostCodeTiers } from "@/lib/money/cost-code";
import { useAuthStore } from "@/lib/session/auth-store";
import { costCodeOnLabelEnabled, normalizeShopSettings } from "@/lib/settings/shop-settings";

import type { ToolsContext } from "./tools-context";

function LabelSwitch({ tools }: { tools: ToolsContext }) {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const replaceSettings = useAuthStore((state) => state.replaceActiveOrgSettings);
  const [on, setOn] = useState(() => costCodeOnLabelEnabled(orgSettings));
  const [saving, setSaving] = useState(false);
  const change = async (next: boolean) => {
    tools.setStatus(null);
    tools.clearAlert();
    setOn(next);
    setSaving(true);
    try {
      const answer = await apiFetch<{ settings?: unknown }>("/api/v1/organizations", {
        method: "PATCH",
        body: JSON.stringify({ settings: { shop: { showCostCodeOnLabel: next } } }),
      });
      const settings = recordOf(answer?.settings);
      if (settings) replaceSettings(settings);
      tools.setStatus(next ? T.labelOn : T.labelOff);
    } catch {
      setOn(!next);
      tools.showError(T.labelFailed);
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="flex items-start justify-between gap-3 rounded-md border border-neutral-200 p-3 dark:border-neutral-800">
      <div>
        <p className="text-sm font-medium">{T.labelSwitch}</p>
        <p className="text-xs text-neutral-500">{T.labelSwitchHint}</p>
      </div>
      <Switch
        aria-label={T.labelSwitch}
        checked={on}
        disabled={saving || !isOwnerOrPartner(tools.role)}
        onCheckedChange={(checked) => void change(checked)}
        data-testid="tools-label-switch"
      />
    </div>
  );
}

function ChartEditor({ tools, tiers }: { tools: ToolsContext; tiers: CostCodeTiers | undefined }) {
  const mergeShopSettings = useAuthStore((state) => state.mergeActiveOrgShopSettings);
  const [rows, setRows] = useState<ChartRow[]>(() => chartRowsOf(tiers));
  const [saving, setSaving] = useState(false);
  const change = (index: number, changes: Partial<ChartRow>) =>
    setRows((current) => current.map((row, position) => (position === index ? { ...row, ...changes } : row)));
  const save = async (next: CostCodeTiers | null, fallback: string) => {
    setSaving(true);
    try {
      const answer = await tools.run<{ tiers?: unknown }>({ action: "save-cost-code-tiers", tiers: next }, { fallback });
      if (!answer) return;
      const saved = normalizeCostCodeTiers(answer.tiers) ?? null;
      mergeShopSettings({ costCodeTiers: saved });
      setRows(chartRowsOf(saved));
      tools.setStatus(saved ? T.chartSaved(Object.keys(saved).length) : T.chartCleared);
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="space-y-2" data-testid="tools-chart">
      {rows.length === 0 ? <p className="text-sm text-neutral-500">{T.chartEmpty}</p> : null}
      {rows.map((row, index) => (
        <div key={index} className="flex items-center gap-2" data-testid="tools-chart-row">
          <Input aria-label={T.chartCode} className="w-24 uppercase" value={row.code} onChange={(event) => change(index, { code: normalizeCostCodeInput(event.target.value) })} />
          <Input
            aria-label={T.chartRupees}
            className="w-32"
            type="number"
            min={1}
            step={1}
            value={row.rupees}
            onChange={(event) => change(index, { rupees: event.target.value })}
          />
          <Button variant="ghost" size="sm" onClick={() => setRows((current) => current.filter((_, position) => position !== index))}>
            {T.remove}
          </Button>
        </div>
      ))}
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" size="sm" onClick={() => setRows((current) => [...current, { code: "", rupees: "" }])}>
          {T.addRow}
        </Button>
        <Button variant="outline" size="sm" onClick={() => setRows(chartRowsOf(SUGGESTED_COST_CODE_CHART))}>
          {T.loadSuggested}
        </Button>
        <Button size="sm" disabled={tools.busy} onClick={() => void save(chartToSave(rows), T.chartFailed)} data-testid="tools-chart-save">
          {saving ? T.saving : T.saveChart}
        </Button>
        <Button
          variant="outline"
          size="sm"
          disabled={tools.busy}
          onClick={() => {
            setRows([]);
            void save(null, T.clearFailed);
          }}
        >
          {T.clearChart}
        </Button>
      </div>
    </div>
  );
}

export function CostCodesTab({ tools }: { tools: ToolsContext }) {
  const orgSettings = useAuthStore((state) => state.activeOrgSettings);
  const tiers = useMemo(() => normalizeShopSettings(orgSettings).costCodeTiers, [orgSettings]);
  const list = useMemo(() => codeListOf(tools.products, tiers), [tools.products, tiers]);
  const [skipExisting, setSkipExisting] = useState(true);
  const [applying, setApplying] = useState(false);
  const owner = isOwnerOrPartner(tools.role);
  const apply = async () => {
    tools.setStatus(null);
    tools.clearAlert();
    setApplying(true);
    try {
      const answer = await tools.run<{ updated?: number }>({ action: "apply-cost-codes", skipExisting }, { fallback: T.applyFailed });
      if (answer) tools.setStatus(T.applyDone(answer.updated ?? 0));
    } finally {
      setApplying(false);
    }
  };
  return (
    <div className="space-y-4" data-testid="tools-cost-codes">
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.costCodeIntro}</p>
      {tools.wholesale ? null : <LabelSwitch tools={tools} />}
      {owner ? <ChartEditor tools={tools} tiers={tiers} /> : <p className="text-sm text-neutral-500">{T.chartReadOnly}</p>}
      <div>
        <p className="text-sm font-medium">{tiers ? T.codeListChart : T.codeListAuto}</p>
        {list.length === 0 ? (
          <p className="text-sm text-neutral-500">{T.noCodes}</p>
        ) : (
          <table className="mt-1 w-full text-sm" data-testid="tools-code-list">
            <thead>
              <tr className="text-left text-xs text-neutral-500">
                <th>{T.columnCode}</th>
                <th>{tiers ? T.columnChart : T.columnAverage}</th>
                <th>{T.columnItems}</th>
                <th>{T.columnType}</th>
              </tr>
            </thead>
            <tbody>
              {list.map((row) => (
                <tr key={row.code}>
                  <td className="font-mono">{row.code}</td>
                  <td>{row.rupees === null ? T.noRupees : row.rupees}</td>
                  <td>{row.items}</td>
                  <td>{row.type}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      <div className="space-y-2">
        <p className="text-xs text-neutral-500">{tiers ? T.applyWithChart : T.applyWithoutChart}</p>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={skipExisting} onChange={(event) => setSkipExisting(event.target.checked)} /> {T.skipExisting}
        </label>
        <Button disabled={tools.busy} onClick={() => void apply()}>
          {applying ? T.applying : T.applyCodes}
        </Button>
      </div>
    </div>
  );
}
