// Types of page-scripts.mjs, for the tests that read the export with it.
export interface PageScripts {
  pages: Array<{ page: string; chunks: string[]; bytes: number }>;
  chunks: Record<string, { bytes: number; pages: number }>;
  everyPage: string[];
}
export function pageScripts(outDir: string): PageScripts;
