// Every role of the fixture in the real program: signed in on the login page,
// each member opens every page its role may open and sees that page's own
// content (not the loading screen, not another page); the sidebar lists only
// pages the member may open, and each of them stays where it leads.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { signInAs, startStub } from "./stub-process.mjs";
import { ShellSession } from "./webdriver.mjs";

const LOADING_TEXTS = ["Loading workspace…", "Opening your workspace…"];

// role -> [page to open, the element only that page's content shows]
const ROLE_PAGES = [
  {
    role: "viewer without a staff profile",
    email: "viewer@testtraders.test",
    pages: [
      ["dashboard", "[data-testid=quick-tiles]"],
      ["settings/profile", "[data-testid=profile-page]"],
      ["settings/organization", "[data-testid=organization-settings-form]"],
      ["staff", "[data-testid=staff-tab-people]"],
      ["notifications", "main h1, h1"],
    ],
  },
  {
    role: "platform administrator (a viewer of another organisation)",
    email: "ops@vantrel.test",
    pages: [
      ["dashboard", "[data-testid=quick-tiles]"],
      ["settings/profile", "[data-testid=profile-page]"],
      ["settings/organization", "[data-testid=organization-settings-form]"],
      ["ops", "[data-testid=ops-overview]"],
    ],
  },
  {
    role: "cashier linked to a billing staff profile",
    email: "cashier@testtraders.test",
    // Settings → Storage is not the cashier's: no banner may send it there.
    storageClosed: true,
    pages: [
      ["dashboard", "[data-testid=quick-tiles]"],
      ["settings/profile", "[data-testid=profile-page]"],
      ["shop/b/_/invoices", "[data-testid=invoice-history]"],
      ["staff/me", "main h1, h1"],
      ["notifications", "main h1, h1"],
    ],
  },
];

/**
 * The roles this run takes: with VANTREL_TEST_SHARD "k/n", every n-th role
 * from the k-th (counting from 0), so that CTest runs the roles side by side
 * and a role added to the table lands in one of the shards; unset, every role.
 */
function rolesOfShard(roles, shard = process.env.VANTREL_TEST_SHARD) {
  if (!shard) return roles;
  const match = /^(\d+)\/(\d+)$/.exec(shard);
  const [index, count] = match ? [Number(match[1]), Number(match[2])] : [NaN, NaN];
  if (!(count > 0 && index < count)) throw new Error(`VANTREL_TEST_SHARD must read "k/n" with k below n, not "${shard}"`);
  return roles.filter((_, position) => position % count === index);
}

let stub;
before(async () => {
  stub = await startStub();
});
after(() => {
  stub?.kill();
});

/** The page path of the window now, without the trailing slash and query. */
async function currentPage(shell) {
  const url = new URL(await shell.url());
  return url.pathname.replace(/\/(index\.html)?$/, "").replace(/^\//, "");
}

/** Opens `page` and waits for `marker`; fails on a page that moved elsewhere or never left the loading screen. */
async function openPage(shell, page, marker) {
  await shell.invoke("navigate_bundled_path", { path: `${page}/index.html` });
  const until = Date.now() + 30000;
  let seen = "";
  for (;;) {
    const state = await shell
      .run(
        `const loading = args[1].some((text) => document.body.innerText.includes(text));
         return { shown: !!document.querySelector(args[0]) && !loading, loading };`,
        marker,
        LOADING_TEXTS,
      )
      .catch(() => ({ shown: false, loading: false }));
    seen = await currentPage(shell).catch(() => seen);
    if (state.shown && seen === page) return;
    assert.ok(Date.now() < until, `${page}: ${marker} never showed (now at /${seen}${state.loading ? ", still loading" : ""})`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

for (const { role, email, pages, storageClosed = false } of rolesOfShard(ROLE_PAGES)) {
  test(`the ${role} reaches each page its role opens`, async () => {
    const shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY });
    try {
      await signInAs(shell, email);
      for (const [page, marker] of pages) await openPage(shell, page, marker);

      // Every sidebar entry leads to a page that stays open to the member.
      await openPage(shell, "dashboard", "[data-testid=quick-tiles]");
      const entries = await shell.run(
        "return [...document.querySelectorAll('aside nav a[href]')].map((a) => new URL(a.href).pathname);",
      );
      assert.ok(entries.length > 0, "the sidebar lists nothing");
      if (storageClosed) {
        const storageLinks = await shell.run(
          "return [...document.querySelectorAll('a[href]')].filter((a) => a.href.includes('settings/storage')).map((a) => a.textContent);",
        );
        assert.deepEqual(storageLinks, [], "a link to Settings → Storage, which the member cannot open");
      }
      for (const path of entries) {
        const page = path.replace(/\/(index\.html)?$/, "").replace(/^\//, "");
        await shell.invoke("navigate_bundled_path", { path: `${page}/index.html` });
        await shell.waitFor(
          `return !document.body.innerText.includes(${JSON.stringify(LOADING_TEXTS[0])}) &&
                  !document.body.innerText.includes(${JSON.stringify(LOADING_TEXTS[1])}) &&
                  !!document.querySelector('aside nav');`,
          30000,
        );
        await new Promise((resolve) => setTimeout(resolve, 500));
        assert.equal(await currentPage(shell), page, `the sidebar entry /${page} led elsewhere`);
      }
    } finally {
      await shell.close();
    }
  });
}
