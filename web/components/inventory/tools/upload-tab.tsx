"use client";
// The upload tab: a chosen or pasted CSV/TSV, normalised into the text box,
// checked, and sent as one import; and the template download.
import { useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { DesktopRecommendedNote } from "@/components/ui/desktop-recommended-note";
import { Textarea } from "@/components/ui/textarea";
import { decodeCsvBytes } from "@/lib/inventory/csv-table";
import { normalizeCsvText } from "@/lib/inventory/csv-write";
import { checkImport, importTemplate } from "@/lib/inventory/inventory-import";
import { importResultText, INVENTORY_TOOLS_TEXTS as T } from "@/lib/inventory/inventory-tools";
import { savedFileLine, saveOrShareFile } from "@/lib/shell/save-file";

import type { ToolsContext } from "./tools-context";

const ACCEPTED_FILES = ".csv,.tsv,.txt,text/csv,text/tab-separated-values,text/plain";

export function UploadTab({ tools }: { tools: ToolsContext }) {
  const [text, setText] = useState("");
  const fileInput = useRef<HTMLInputElement>(null);

  const choose = async (file: File | undefined) => {
    // Reset at once, so choosing the same file again still reads it.
    if (fileInput.current) fileInput.current.value = "";
    if (!file) return;
    tools.clearAlert();
    const decoded = decodeCsvBytes(await file.arrayBuffer());
    if (!decoded.ok) {
      tools.showError(decoded.error);
      return;
    }
    const normalised = normalizeCsvText(decoded.text);
    if (normalised.errors.length > 0) {
      // The file is shown as it is, so the faulty rows can be found and mended.
      setText(decoded.text);
      tools.showError(normalised.errors.join(" · "));
      return;
    }
    setText(normalised.text);
  };

  const submit = async () => {
    tools.setStatus(null);
    tools.clearAlert();
    const check = checkImport(text);
    if (check.csv !== null) setText(check.csv);
    if (!check.ok) {
      tools.showError(check.errors.join(" · "));
      return;
    }
    const answer = await tools.run<{ created?: unknown; errors?: unknown }>({ action: "bulk-import", csv: check.csv }, { fallback: T.importFailed, idempotent: true });
    if (!answer) return;
    const result = importResultText(answer);
    tools.setStatus(result.success);
    if (result.warning) tools.showWarning(result.warning);
  };

  const template = () => {
    const file = importTemplate(tools.sectors);
    // Said where it went, as the other downloads do.
    void saveOrShareFile(new Blob([file.text], { type: file.mimeType }), file.fileName).then(
      (outcome) => tools.setStatus(savedFileLine(file.fileName, outcome)),
      (error: unknown) => tools.showError(error instanceof Error ? error.message : String(error)),
    );
  };

  return (
    <div className="space-y-3" data-testid="tools-upload">
      <DesktopRecommendedNote feature={T.uploadFeature} />
      <div className="flex flex-wrap items-center gap-2">
        <input
          ref={fileInput}
          type="file"
          accept={ACCEPTED_FILES}
          className="hidden"
          data-testid="tools-upload-file"
          onChange={(event) => void choose(event.target.files?.[0])}
        />
        <Button variant="outline" onClick={() => fileInput.current?.click()}>
          {T.chooseFile}
        </Button>
        <Button variant="outline" onClick={template} data-testid="tools-template">
          {T.downloadTemplate}
        </Button>
      </div>
      <Textarea
        aria-label={T.pasteLabel}
        placeholder={T.pastePlaceholder}
        rows={8}
        className="font-mono text-xs"
        value={text}
        onChange={(event) => setText(event.target.value)}
        data-testid="tools-upload-text"
      />
      <Button disabled={tools.busy} onClick={() => void submit()} data-testid="tools-import">
        {tools.busy ? T.importing : T.importButton}
      </Button>
    </div>
  );
}
