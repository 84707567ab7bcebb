"use client";
// The bulk stock tabs of the inventory tools: barcodes, prices, receiving,
// the barcode export and the merge of duplicate rows.
import { useMemo, useState } from "react";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { NativeSelect } from "@/components/ui/native-select";
import {
  barcodeExportCsv,
  checkMerge,
  checkPriceChange,
  checkReceive,
  DEFAULT_PRICE_VALUE,
  duplicateGroups,
  EMPTY_RECEIVE_LINE,
  exportRows,
  groupTitle,
  INVENTORY_TOOLS_TEXTS as T,
  keepRowLabel,
  mergeResultText,
  missingBarcodeCount,
  PRICE_MODES,
  priceCategoryOptions,
  receiveOptionLabel,
  type PriceMode,
  type ReceiveLine,
} from "@/lib/inventory/inventory-tools";
import { CSV_MIME_TYPE } from "@/lib/inventory/inventory-import";
import { downloadFile } from "@/lib/shell/save-file";
import { shopCategoriesFor } from "@/lib/vocabulary/product-categories";

import type { ToolsContext } from "./tools-context";

export function BarcodesTab({ tools }: { tools: ToolsContext }) {
  const missing = missingBarcodeCount(tools.rows);
  const generate = async () => {
    const answer = await tools.run<{ updated?: number }>({ action: "bulk-barcodes", onlyMissing: true }, { fallback: T.barcodesFailed });
    if (answer) tools.setStatus(T.barcodesDone(answer.updated ?? 0));
  };
  return (
    <div className="space-y-3" data-testid="tools-barcodes">
      <p className="text-sm">{missing > 0 ? T.missingBarcodes(missing) : T.allHaveBarcodes}</p>
      <Button disabled={tools.busy || missing === 0} onClick={() => void generate()}>
        {tools.busy ? T.generating : T.generateBarcodes(missing)}
      </Button>
    </div>
  );
}

const ALL_CATEGORIES = "__all__";

export function PricesTab({ tools }: { tools: ToolsContext }) {
  const [mode, setMode] = useState<PriceMode>("increase_percent");
  const [value, setValue] = useState(DEFAULT_PRICE_VALUE);
  const [category, setCategory] = useState<string>(ALL_CATEGORIES);
  const categories = useMemo(
    () => [{ value: ALL_CATEGORIES, label: T.allCategories }, ...priceCategoryOptions(shopCategoriesFor(tools.sectors), tools.rows)],
    [tools.sectors, tools.rows],
  );
  const submit = async () => {
    tools.setStatus(null);
    tools.clearAlert();
    const check = checkPriceChange({ mode, value, category: category === ALL_CATEGORIES ? null : category, itemCount: tools.rows.length });
    if (!check.ok) {
      tools.showWarning(check.error);
      return;
    }
    if (check.confirm && !window.confirm(check.confirm)) return;
    const answer = await tools.run<{ updated?: number }>(check.body, { fallback: T.pricesFailed });
    if (answer) tools.setStatus(T.pricesDone(answer.updated ?? 0));
  };
  return (
    <div className="space-y-3" data-testid="tools-prices">
      <div className="grid gap-3 sm:grid-cols-3">
        <NativeSelect label={T.priceMode} value={mode} options={PRICE_MODES.map((entry) => ({ value: entry.mode, label: entry.label }))} onChange={setMode} />
        <label className="flex flex-col gap-1 text-xs font-medium text-neutral-600 dark:text-neutral-400">
          {T.priceValue}
          <Input aria-label={T.priceValue} type="number" min={0} step="0.01" inputMode="decimal" value={value} onChange={(event) => setValue(event.target.value)} />
        </label>
        <NativeSelect label={T.category} value={category} options={categories} onChange={setCategory} />
      </div>
      <Button disabled={tools.busy} onClick={() => void submit()} data-testid="tools-prices-submit">
        {tools.busy ? T.updating : T.updatePrices}
      </Button>
    </div>
  );
}

export function ReceiveTab({ tools }: { tools: ToolsContext }) {
  const [lines, setLines] = useState<ReceiveLine[]>([{ ...EMPTY_RECEIVE_LINE }]);
  const options = useMemo(
    () => [{ value: "", label: T.chooseProduct }, ...tools.rows.map((row) => ({ value: row.id, label: receiveOptionLabel(row) }))],
    [tools.rows],
  );
  const change = (index: number, changes: Partial<ReceiveLine>) =>
    setLines((current) => current.map((line, position) => (position === index ? { ...line, ...changes } : line)));
  const submit = async () => {
    tools.setStatus(null);
    tools.clearAlert();
    const check = checkReceive(lines);
    if (!check.ok) {
      tools.showWarning(check.error);
      return;
    }
    const answer = await tools.run<{ updated?: number }>(check.body, { fallback: T.receiveFailed, idempotent: true });
    if (!answer) return;
    tools.setStatus(T.receiveDone(answer.updated ?? 0));
    setLines([{ ...EMPTY_RECEIVE_LINE }]);
    tools.newSitting();
  };
  return (
    <div className="space-y-3" data-testid="tools-receive">
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.receiveIntro}</p>
      {lines.map((line, index) => (
        <div key={index} className="grid items-end gap-2 sm:grid-cols-[1fr_6rem_9rem_auto]" data-testid="tools-receive-line">
          <NativeSelect label={T.product} value={line.itemId} options={options} onChange={(itemId) => change(index, { itemId })} />
          <label className="flex flex-col gap-1 text-xs font-medium text-neutral-600 dark:text-neutral-400">
            {T.addQty}
            <Input aria-label={T.addQty} type="number" min={1} step={1} value={line.addQty} onChange={(event) => change(index, { addQty: event.target.value })} />
          </label>
          <label className="flex flex-col gap-1 text-xs font-medium text-neutral-600 dark:text-neutral-400">
            {T.newCost}
            <Input aria-label={T.newCost} placeholder={T.newCostHint} inputMode="decimal" value={line.cost} onChange={(event) => change(index, { cost: event.target.value })} />
          </label>
          {lines.length > 1 ? (
            <Button variant="ghost" size="sm" onClick={() => setLines((current) => current.filter((_, position) => position !== index))}>
              {T.removeLine}
            </Button>
          ) : (
            <span />
          )}
        </div>
      ))}
      <div className="flex gap-2">
        <Button variant="outline" onClick={() => setLines((current) => [...current, { ...EMPTY_RECEIVE_LINE }])}>
          {T.addLine}
        </Button>
        <Button disabled={tools.busy} onClick={() => void submit()} data-testid="tools-receive-submit">
          {tools.busy ? T.updating : T.receiveButton}
        </Button>
      </div>
    </div>
  );
}

export function ExportTab({ tools }: { tools: ToolsContext }) {
  const count = exportRows(tools.rows).length;
  const exportNow = () => {
    tools.clearAlert();
    if (count === 0) {
      tools.showWarning(T.exportNone);
      return;
    }
    downloadFile(new Blob([barcodeExportCsv(tools.rows)], { type: CSV_MIME_TYPE }), T.exportFileName);
    tools.setStatus(T.exportDone(count));
  };
  return (
    <div className="space-y-3" data-testid="tools-export">
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.exportIntro}</p>
      <p className="text-xs text-neutral-500">{T.exportFormulaNote}</p>
      <Button onClick={exportNow} data-testid="tools-export-button">
        {T.exportButton(count)}
      </Button>
    </div>
  );
}

export function MergeTab({ tools }: { tools: ToolsContext }) {
  const groups = useMemo(() => duplicateGroups(tools.rows), [tools.rows]);
  const [groupKey, setGroupKey] = useState("");
  const [keepId, setKeepId] = useState<string | null>(null);
  const [combine, setCombine] = useState(true);
  const group = groups.find((entry) => entry.key === groupKey) ?? null;
  const submit = async () => {
    tools.setStatus(null);
    tools.clearAlert();
    const check = checkMerge(group, keepId, combine);
    if (!check.ok) {
      tools.showWarning(check.error);
      return;
    }
    if (!window.confirm(check.confirm)) return;
    const answer = await tools.run<{ mergedCount?: number; stockAdded?: number }>(check.body, { fallback: T.mergeFailed, idempotent: true });
    if (!answer) return;
    tools.setStatus(mergeResultText(answer));
    setGroupKey("");
    setKeepId(null);
  };
  return (
    <div className="space-y-3" data-testid="tools-merge">
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{T.mergeIntro}</p>
      <p className="text-xs text-neutral-500">{T.mergeSameVariant}</p>
      {groups.length === 0 ? (
        <p className="text-sm">{T.noDuplicates}</p>
      ) : (
        <>
          <NativeSelect
            label={T.duplicateGroup}
            value={groupKey}
            options={[{ value: "", label: T.chooseGroup }, ...groups.map((entry) => ({ value: entry.key, label: groupTitle(entry) }))]}
            onChange={(key) => {
              setGroupKey(key);
              setKeepId(null);
            }}
          />
          {group ? (
            <fieldset className="space-y-1">
              <legend className="text-sm font-medium">{T.keepRow}</legend>
              {group.rows.map((row) => (
                <label key={row.id} className="flex items-center gap-2 text-sm">
                  <input type="radio" name="tools-keep" checked={keepId === row.id} onChange={() => setKeepId(row.id)} /> {keepRowLabel(row)}
                </label>
              ))}
            </fieldset>
          ) : null}
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" checked={combine} onChange={(event) => setCombine(event.target.checked)} /> {T.combineStock}
          </label>
          <Button variant="destructive" disabled={tools.busy} onClick={() => void submit()} data-testid="tools-merge-submit">
            {tools.busy ? T.merging : T.mergeButton}
          </Button>
        </>
      )}
    </div>
  );
}
