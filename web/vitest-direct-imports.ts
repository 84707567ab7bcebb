// For the unit tests only: named imports from two barrel packages are pointed
// at the modules that define them. `lucide-react` resolves under Node to one
// file with every icon in it, and `radix-ui` imports every primitive; each test
// file (each a fresh module graph) paid seconds to load both, for the handful
// of icons and primitives it renders. The components get the very same
// modules, only without the rest of the package. The production build
// tree-shakes these packages itself and is left alone.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

import type { Plugin } from "vite";

const require = createRequire(import.meta.url);

function packageFile(name: string, file: string): string {
  return path.join(path.dirname(require.resolve(`${name}/package.json`)), file);
}

/** Export name to icon module, from lucide-react's ESM entry (`export { default as X, ... } from './icons/x.mjs'`). */
function lucideIcons(): Map<string, string> {
  const entry = readFileSync(packageFile("lucide-react", "dist/esm/lucide-react.mjs"), "utf8");
  const icons = new Map<string, string>();
  for (const match of entry.matchAll(/export\s*\{([^}]*)\}\s*from\s*['"]\.\/icons\/([\w-]+)\.mjs['"]/g)) {
    for (const part of match[1]!.split(",")) {
      const name = /default\s+as\s+(\w+)/.exec(part)?.[1];
      if (name) icons.set(name, `lucide-react/icons/${match[2]}`);
    }
  }
  return icons;
}

/** Namespace name to package, from radix-ui's entry (`import * as Dialog from "@radix-ui/react-dialog"`). */
function radixPrimitives(): Map<string, string> {
  const entry = readFileSync(packageFile("radix-ui", "dist/index.mjs"), "utf8");
  const primitives = new Map<string, string>();
  for (const match of entry.matchAll(/import\s+\*\s+as\s+(\w+)\s+from\s+["'](@radix-ui\/[\w-]+)["']/g)) {
    primitives.set(match[1]!, match[2]!);
  }
  return primitives;
}

interface Specifier {
  imported: string;
  local: string;
}

function parseSpecifiers(list: string): Specifier[] | null {
  const specifiers: Specifier[] = [];
  for (const raw of list.split(",")) {
    const part = raw.trim();
    if (part === "") continue;
    const match = /^(\w+)(?:\s+as\s+(\w+))?$/.exec(part);
    if (!match) return null;
    specifiers.push({ imported: match[1]!, local: match[2] ?? match[1]! });
  }
  return specifiers;
}

/**
 * Rewrites `import { A, B as C } from "<barrel>"` into one import per module;
 * names it does not know stay on the barrel.
 */
function rewrite(code: string, barrel: string, modules: Map<string, string>, importOf: (local: string, module: string) => string): string {
  const pattern = new RegExp(`import\\s*\\{([^}]*)\\}\\s*from\\s*["']${barrel}["'];?`, "g");
  return code.replace(pattern, (statement, list: string) => {
    const specifiers = parseSpecifiers(list);
    if (!specifiers) return statement;
    const direct: string[] = [];
    const rest: string[] = [];
    for (const { imported, local } of specifiers) {
      const module = modules.get(imported);
      if (module) direct.push(importOf(local, module));
      else rest.push(imported === local ? imported : `${imported} as ${local}`);
    }
    if (rest.length > 0) direct.push(`import { ${rest.join(", ")} } from "${barrel}";`);
    // As many lines as before, so that the rest of the file keeps its line numbers.
    return direct.join(" ") + "\n".repeat(statement.split("\n").length - 1);
  });
}

export function directBarrelImports(): Plugin {
  const icons = lucideIcons();
  const primitives = radixPrimitives();
  return {
    name: "vantrel-direct-barrel-imports",
    // After TypeScript and JSX are compiled away: type-only imports are gone.
    enforce: "post",
    transform(code, id) {
      if (id.includes("/node_modules/") || (!code.includes("lucide-react") && !code.includes("radix-ui"))) return null;
      let next = rewrite(code, "lucide-react", icons, (local, module) => `import ${local} from "${module}";`);
      next = rewrite(next, "radix-ui", primitives, (local, module) => `import * as ${local} from "${module}";`);
      return next === code ? null : { code: next, map: null };
    },
  };
}
