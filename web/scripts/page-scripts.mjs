// The script each page of the static export fetches and runs before its first
// content: the chunks its HTML names (what code loads later by import() or
// next/dynamic is named only inside other chunks), their bytes, and the part
// every page loads. Needs no program and no browser: run it after `npm run build`.
//
//   node scripts/page-scripts.mjs [--out DIR] [--page PATH]... [--modules] [--top N] [--json]
//
//   --out DIR    the export (default: out/ beside this folder)
//   --page PATH  only these pages (e.g. dashboard, shop/b/_/invoices/new)
//   --modules    the modules in the chunks every page loads (or, with --page, in
//                those pages' other chunks), largest first, packages as one line each;
//                needs the export built with VANTREL_WEB_SOURCE_MAPS=1
//   --top N      how many modules to list (default 40)
//   --json       the figures as JSON instead of tables
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const CHUNKS_DIR = join("_next", "static", "chunks");
const SCRIPT_TAG = /<script\b([^>]*)>/g;
const CHUNK_SRC = /\bsrc="\/_next\/static\/chunks\/([^"]+\.js)"/;

function htmlPages(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === "_next" ? [] : htmlPages(path);
    return entry.name === "index.html" ? [path] : [];
  });
}

/**
 * The pages of the export at `outDir` with the chunks each loads first and
 * their bytes, every such chunk's size and how many pages load it, and the
 * chunks every page loads.
 * @param {string} outDir
 */
export function pageScripts(outDir) {
  /** @type {Record<string, { bytes: number; pages: number }>} */
  const chunks = {};
  const pages = htmlPages(outDir)
    .map((file) => {
      const page = relative(outDir, file).split(sep).slice(0, -1).join("/");
      // A noModule script (the old browsers' polyfills) is skipped by every browser the pages support.
      const tags = [...readFileSync(file, "utf8").matchAll(SCRIPT_TAG)].map((m) => m[1]).filter((a) => !/\bnoModule\b/i.test(a));
      const names = [...new Set(tags.flatMap((a) => CHUNK_SRC.exec(a)?.[1] ?? []))];
      let bytes = 0;
      for (const name of names) {
        chunks[name] ??= { bytes: statSync(join(outDir, CHUNKS_DIR, name)).size, pages: 0 };
        chunks[name].pages += 1;
        bytes += chunks[name].bytes;
      }
      return { page, chunks: names, bytes };
    })
    .sort((a, b) => a.page.localeCompare(b.page));
  const everyPage = Object.keys(chunks).filter((name) => chunks[name].pages === pages.length);
  return { pages, chunks, everyPage };
}

const packageOf = (source) => /node_modules\/((?:@[^/]+\/)?[^/]+)/.exec(source)?.[1];

/** Bytes of the chunks' code by the module (or package) each stretch of it came from, by the chunks' source maps. */
async function moduleBytes(outDir, names) {
  const { SourceMapConsumer } = await import("source-map-js");
  const bytes = new Map();
  const add = (key, n) => bytes.set(key, (bytes.get(key) ?? 0) + n);
  for (const name of names) {
    const code = readFileSync(join(outDir, CHUNKS_DIR, name), "utf8");
    const mapName = /\/\/# sourceMappingURL=(\S+)\s*$/.exec(code)?.[1];
    if (!mapName) throw new Error(`${name} has no source map: build with VANTREL_WEB_SOURCE_MAPS=1`);
    const lines = code.split("\n");
    const map = new SourceMapConsumer(JSON.parse(readFileSync(join(outDir, CHUNKS_DIR, mapName), "utf8")));
    // Each stretch of a line, up to the next mapping, belongs to the module of the mapping it starts at.
    let last = null;
    const close = (line, column) => {
      if (!last) return;
      const end = line === last.line ? column : lines[last.line - 1].length;
      add(last.source, Math.max(0, end - last.column));
    };
    map.eachMapping((m) => {
      close(m.generatedLine, m.generatedColumn);
      const source = m.source ? (packageOf(m.source) ?? m.source.replace(/^.*?\/web\//, "")) : "(bundler)";
      last = { line: m.generatedLine, column: m.generatedColumn, source };
    });
    if (last) close(last.line + 1, 0);
  }
  return [...bytes].sort((a, b) => b[1] - a[1]);
}

const kib = (bytes) => (bytes / 1024).toFixed(0);

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name) => {
    const at = args.indexOf(name);
    return at >= 0 ? args[at + 1] : undefined;
  };
  const wanted = args.flatMap((arg, at) => (arg === "--page" ? [args[at + 1].replace(/^\/+|\/+$/g, "")] : []));
  const outDir = resolve(option("--out") ?? fileURLToPath(new URL("../out", import.meta.url)));
  if (!existsSync(join(outDir, "index.html"))) {
    console.error(`${outDir} holds no export (no index.html): run npm run build first`);
    process.exit(1);
  }
  const loads = pageScripts(outDir);
  const shown = wanted.length ? loads.pages.filter((p) => wanted.includes(p.page)) : loads.pages;
  const everyBytes = loads.everyPage.reduce((sum, c) => sum + loads.chunks[c].bytes, 0);
  const modules = args.includes("--modules")
    ? await moduleBytes(outDir, wanted.length ? [...new Set(shown.flatMap((p) => p.chunks))].filter((c) => !loads.everyPage.includes(c)) : loads.everyPage)
    : null;
  if (args.includes("--json")) {
    console.log(JSON.stringify({ pages: shown, everyPage: { chunks: loads.everyPage, bytes: everyBytes }, modules }, null, 2));
    process.exit(0);
  }
  console.log(`${"page".padEnd(46)} chunks     KiB`);
  for (const p of shown) console.log(`${(p.page || "/").padEnd(46)} ${String(p.chunks.length).padStart(6)} ${kib(p.bytes).padStart(7)}`);
  console.log(`loaded by every one of the ${loads.pages.length} pages: ${loads.everyPage.length} chunks, ${kib(everyBytes)} KiB`);
  if (modules) {
    const total = modules.reduce((sum, [, n]) => sum + n, 0);
    console.log(`\n${wanted.length ? "in these pages' chunks beyond every page's" : "in the chunks every page loads"}: ${kib(total)} KiB`);
    for (const [source, n] of modules.slice(0, Number(option("--top") ?? 40))) console.log(`${kib(n).padStart(6)} KiB  ${source}`);
  }
}
