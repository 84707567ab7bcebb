"use client";
// "Receive stock": printed labels scanned into godown stock on the server.
// Offline the field is disabled and a scan only says so: receiving never
// queues, so stock changes in one place, once per label.
import { useCallback, useEffect, useState } from "react";

import { CameraScanButton } from "@/components/billing/camera-scan-button";
import { PageContainer } from "@/components/ui/page-container";
import { useWarehouseLanguage } from "@/hooks/use-warehouse-language";
import { useWholesalePackagingFlags } from "@/hooks/use-wholesale-packaging-flags";
import { browserIsOnline } from "@/lib/shell/browser-online";
import { useBrowserOnline } from "@/lib/shell/use-browser-online";
import { useAuthStore } from "@/lib/session/auth-store";
import { cn } from "@/lib/utils";
import {
  addReceiveResults,
  planReceive,
  receiveCodes,
  receiveFailureText,
  receivePanel,
  recentLine,
  type ReceiveBoard,
} from "@/lib/warehouse/receive-stock";

import { ScanInput } from "./scan-input";
import { ScanResultPanel } from "./scan-result-panel";

export function ReceiveStockPage() {
  const { language, t } = useWarehouseLanguage();
  const { bundleSuppliersEnabled } = useWholesalePackagingFlags();
  const timeZone = useAuthStore((state) => state.timezone) || "Asia/Kolkata";
  const online = useBrowserOnline();
  const [value, setValue] = useState("");
  const [busy, setBusy] = useState(false);
  const [board, setBoard] = useState<ReceiveBoard>({ shown: null, recent: [] });
  const [message, setMessage] = useState<string | null>(null);

  // Going offline says so at once and puts the last result away: the field
  // is disabled, so no scan would reach the submit that says it otherwise.
  useEffect(() => {
    const offlineText = t("receiveOffline");
    if (!online) {
      setMessage(offlineText);
      setBoard((current) => ({ ...current, shown: null }));
    } else setMessage((current) => (current === offlineText ? null : current));
  }, [online, t]);

  const submit = useCallback(
    async (text: string) => {
      const plan = planReceive(text, { online: browserIsOnline(), busy, language });
      if (plan.kind === "nothing") return;
      if (plan.kind === "offline") {
        setMessage(plan.text);
        setBoard((current) => ({ ...current, shown: null }));
        return;
      }
      setValue("");
      setBusy(true);
      setMessage(null);
      try {
        const results = await receiveCodes(plan.codes);
        if (results.length === 0) setMessage(t("receiveInvalid"));
        setBoard((current) => addReceiveResults(current, results));
      } catch (error) {
        setMessage(receiveFailureText(error, language));
      } finally {
        setBusy(false);
      }
    },
    [busy, language, t],
  );

  const panel = board.shown ? receivePanel(board.shown, { language, suppliersOn: bundleSuppliersEnabled, timeZone }) : null;
  const older = board.recent.slice(1);

  return (
    <PageContainer>
      <div className="mx-auto flex max-w-xl flex-col gap-4">
        <div>
          <h1 className="text-xl font-semibold">{t("receiveTitle")}</h1>
          <p className="text-sm text-neutral-600 dark:text-neutral-400">{t("receiveHint")}</p>
        </div>
        <div className="flex items-center gap-2">
          <ScanInput
            value={value}
            onChange={setValue}
            onSubmit={submit}
            disabled={!online || busy}
            placeholder={t("receivePlaceholder")}
            aria-label={t("receivePlaceholder")}
            refocusWhen={[board.shown]}
            className="flex-1"
          />
          <CameraScanButton onCode={(code) => void submit(code)} showLabel={false} />
        </div>
        {message ? (
          <p role="status" className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100">
            {message}
          </p>
        ) : null}
        {panel ? (
          <ScanResultPanel tone={panel.tone} testId="receive-result">
            <p className="text-2xl font-semibold">{panel.title}</p>
            <p className="font-mono text-sm">{panel.barcode}</p>
            {panel.product ? (
              <p className="mt-2 text-sm">
                <span className="text-xs uppercase opacity-70">{t("receiveProductLabel")}</span> {panel.product}
              </p>
            ) : null}
            {panel.supplier ? (
              <p className="text-sm">
                <span className="text-xs uppercase opacity-70">{t("receiveSupplierLabel")}</span> {panel.supplier}
              </p>
            ) : null}
            <ul className="mt-2 space-y-0.5 text-sm">
              {panel.lines.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          </ScanResultPanel>
        ) : null}
        {older.length > 0 ? (
          <ul data-testid="receive-recent" className="divide-y rounded-lg border text-sm dark:divide-neutral-800 dark:border-neutral-800">
            {older.map((result, index) => (
              <li key={`${result.barcode}-${index}`} className={cn("px-3 py-1.5", result.success ? "" : "text-amber-700 dark:text-amber-300")}>
                {recentLine(result, bundleSuppliersEnabled, language)}
              </li>
            ))}
          </ul>
        ) : null}
      </div>
    </PageContainer>
  );
}
