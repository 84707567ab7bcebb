// A mailto: link opens the desktop's mail program and the page stays where it
// is. The program's folders hold a stand-in mail program (the desktop's
// handler for mailto:) that appends each address it is given to a file.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { ShellSession, removeScratch } from "./webdriver.mjs";

const home = mkdtempSync(join(tmpdir(), "vantrel-mail-links-"));
const record = join(home, "mailed.txt");
let shell;

function installStandInMailProgram() {
  const apps = join(home, "data", "applications");
  mkdirSync(apps, { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  const script = join(home, "mail.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(apps, "vantrel-test-mail.desktop"),
    `[Desktop Entry]\nType=Application\nName=Stand-in mail\nExec=${script} %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n`,
  );
  writeFileSync(join(home, "config", "mimeapps.list"), "[Default Applications]\nx-scheme-handler/mailto=vantrel-test-mail.desktop\n");
}

const mailed = () => {
  try {
    return readFileSync(record, "utf8").split("\n").filter(Boolean);
  } catch {
    return [];
  }
};

async function waitForMail(count) {
  for (let i = 0; i < 100 && mailed().length < count; i += 1) await new Promise((r) => setTimeout(r, 100));
  return mailed();
}

after(async () => {
  await shell?.close();
  removeScratch(home);
});

test("mailto: links open the mail program and the page stays", async () => {
  installStandInMailProgram();
  shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY, home });
  await shell.waitFor("return !!document.querySelector('input[name=email]');", 20000);
  const page = await shell.url();

  const links = [
    { target: "", href: "mailto:owner@testtraders.test?subject=Bill%20INV-0042" },
    { target: "_blank", href: "mailto:accounts@testtraders.test" },
  ];
  for (const [index, link] of links.entries()) {
    await shell.run(
      `const a = document.createElement("a");
       a.id = "mail-" + args[0]; a.href = args[1]; a.textContent = "Write to us";
       if (args[2]) a.target = args[2];
       a.style = "position:fixed;top:10px;left:10px;z-index:99999;font-size:24px;background:white";
       document.querySelectorAll("a[id^=mail-]").forEach((old) => old.remove());
       document.body.appendChild(a); return true;`,
      index,
      link.href,
      link.target,
    );
    await shell.click(`#mail-${index}`);
    assert.deepEqual(await waitForMail(index + 1), links.slice(0, index + 1).map((l) => l.href));
    assert.equal(await shell.url(), page, "the window stays on its page");
  }
});
