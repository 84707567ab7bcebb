// Every role of the fixture in the real program: signed in on the login page,
// each member opens every page its role may open and sees that page's own
// content (not the loading screen, not another page); the sidebar and the
// dashboard offer only pages the member may open, and each of them stays where
// it leads; an address the role may not open, typed by hand, lands the member
// on its landing page; and a member signing in after another signed out
// starts at their own landing page.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { OWNER, signInAs, startStub } from "./stub-process.mjs";
import { ShellSession } from "./webdriver.mjs";

const LOADING_TEXTS = ["Loading workspace…", "Opening your workspace…"];
const OWNER_EMAIL = OWNER.email;
/** The office pages a member without office rights may not open. */
const OFFICE_PAGES = ["wholesale/orders", "wholesale/parties", "books", "settings/storage", "shop/b/_/inventory", "warehouse/trace"];

// role -> [page to open, the element only that page's content shows]
const ROLE_PAGES = [
  {
    role: "viewer without a staff profile",
    email: "viewer@testtraders.test",
    home: "dashboard",
    refused: OFFICE_PAGES,
    storageClosed: true,
    noSetupCard: true,
    // Signs in on the device the owner left on a page the viewer may open too.
    after: { email: OWNER_EMAIL, page: "settings/organization", marker: "[data-testid=organization-settings-form]" },
    pages: [
      ["dashboard", "[data-testid=dashboard]"],
      ["settings/profile", "[data-testid=profile-page]"],
      ["settings/organization", "[data-testid=organization-settings-form]"],
      ["staff", "[data-testid=staff-tab-people]"],
      ["notifications", "main h1, h1"],
    ],
  },
  {
    role: "platform administrator (a viewer of another organisation)",
    email: "ops@vantrel.test",
    home: "dashboard",
    refused: OFFICE_PAGES,
    storageClosed: true,
    noSetupCard: true,
    pages: [
      ["dashboard", "[data-testid=dashboard]"],
      ["settings/profile", "[data-testid=profile-page]"],
      ["settings/organization", "[data-testid=organization-settings-form]"],
      ["ops", "[data-testid=ops-overview]"],
    ],
  },
  {
    role: "owner",
    email: OWNER_EMAIL,
    landing: "dashboard",
    home: "shop/b/_/inventory",
    // The reports hub's periods hold the bills the lists show.
    reportPeriods: true,
    pages: [
      ["dashboard", "[data-testid=dashboard]"],
      ["shop/b/_/reports", "[data-testid=period-summary]"],
      ["wholesale/orders", "main h1, h1"],
      ["books", "main h1, h1"],
    ],
  },
  {
    role: "partner",
    email: "partner@testtraders.test",
    // The partner's account asks for an authenticator code.
    totp: true,
    // Signed in without a page asked for, the dashboard; the route guard's home is its stock.
    landing: "dashboard",
    home: "shop/b/_/inventory",
    // The reports hub is the organisation manager's.
    refused: ["shop/b/_/reports"],
    pages: [
      ["dashboard", "[data-testid=dashboard]"],
      ["wholesale/orders", "main h1, h1"],
      ["wholesale/parties", "main h1, h1"],
      ["shop/b/_/inventory", "[data-testid=inventory-add], [data-testid=inventory-gate]"],
    ],
  },
  {
    role: "cashier linked to a billing staff profile",
    email: "cashier@testtraders.test",
    // Settings → Storage is not the cashier's: no banner may send it there.
    storageClosed: true,
    pages: [
      ["dashboard", "[data-testid=dashboard]"],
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
  await shell.navigate(`${page}/index.html`);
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

/** Signs in a member whose account asks for an authenticator code after the password. */
async function signInWithCode(shell, email) {
  const { totpCode } = await import("../../stub-server/dist/stub-server/src/totp.js");
  const { FIXTURE_TOTP_SECRET } = await import("../../stub-server/dist/stub-server/src/fixture.js");
  await shell.waitFor("return !!document.querySelector('input[name=email]');", 20000);
  await shell.type("input[name=email]", email);
  await shell.type("input[name=password]", OWNER.password);
  await shell.click("button[type=submit]");
  await shell.waitFor("return !!document.querySelector('input[name=totpCode]');", 20000);
  await shell.type("input[name=totpCode]", totpCode(FIXTURE_TOTP_SECRET, Date.now()));
  await shell.click("button[type=submit]");
  await shell.waitForUrl((url) => url.startsWith("vantrel://app.localhost/") && !url.includes("/login/"), 20000);
}

/** Waits until the window has left the loading screens and settled on a page; answers that page. */
async function settledPage(shell) {
  await shell.waitFor(
    `return !document.body.innerText.includes(${JSON.stringify(LOADING_TEXTS[0])}) &&
            !document.body.innerText.includes(${JSON.stringify(LOADING_TEXTS[1])}) &&
            !!document.querySelector('aside nav, main');`,
    30000,
  );
  // A page's own gate may still send the member away a moment later.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  return currentPage(shell);
}

/** Signs the member on the window out through the profile page, answering the question when one is asked. */
async function signOut(shell) {
  await shell.navigate("settings/profile/index.html");
  await shell.waitFor("return !!document.querySelector('[data-testid=profile-page]');", 30000);
  const pressed = await shell.run(
    `const button = [...document.querySelectorAll('[data-testid=profile-page] button')].find((node) => node.textContent.trim().startsWith('Logout'));
     button?.click();
     return !!button;`,
  );
  assert.ok(pressed, "the profile page offers no Logout");
  const until = Date.now() + 30000;
  while (!(await shell.url().catch(() => "")).includes("/login")) {
    await shell.run(
      `const button = [...(document.querySelector('[data-testid=confirm-dialog]')?.querySelectorAll('button') ?? [])].find((node) => node.textContent.trim().startsWith('Log out'));
       button?.click();`,
    ).catch(() => undefined);
    assert.ok(Date.now() < until, "the sign-out never reached the sign-in page");
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/** The dashboard's links, one per page they lead to: its path (as the window shows pages) and its fragment. */
const DASHBOARD_LINKS = `
  const seen = new Map();
  for (const a of document.querySelectorAll('[data-testid=quick-tiles] a[href], [data-testid=more-links] a[href], [data-testid=sales-tiles] a[href], [data-testid=party-orders] a[href], [data-testid=setup-card] a[href]')) {
    const url = new URL(a.href);
    const page = url.pathname.replace(/\\/(index\\.html)?$/, "").replace(/^\\//, "");
    if (!seen.has(page)) seen.set(page, { page, hash: url.hash, label: a.textContent.trim() });
  }
  return [...seen.values()];`;

/**
 * On a device not unlocked for retail bills, every period of the reports hub
 * (today, this week, this month) shows the sales of today's tax invoices, the
 * only bills of the fixture's month, as the dashboard shows them: no bill that
 * no list of this device shows.
 */
async function checkReportPeriods(shell) {
  await openPage(shell, "dashboard", "[data-testid=sales-tiles]");
  let todaysSales = "…";
  const until = Date.now() + 20000;
  while (todaysSales === "…" || todaysSales === "") {
    assert.ok(Date.now() < until, "the dashboard's sales never loaded");
    await new Promise((resolve) => setTimeout(resolve, 200));
    todaysSales = await shell.run("return document.querySelector('[data-testid=sales-tiles] p.text-2xl')?.textContent ?? '';");
  }
  await openPage(shell, "shop/b/_/reports", "[data-testid=period-summary]");
  for (const preset of ["Today", "This week", "This month"]) {
    await shell.run(
      "[...document.querySelectorAll('[data-testid=period-summary] button')].find((node) => node.textContent.trim() === args[0])?.click();",
      preset,
    );
    let shown = null;
    const settle = Date.now() + 20000;
    for (;;) {
      shown = await shell.run(
        "const tile = document.querySelector('[data-testid=summary-sales]'); return tile ? [...tile.querySelectorAll('p')].map((p) => p.textContent) : null;",
      );
      if (shown && shown[1] === todaysSales) break;
      assert.ok(Date.now() < settle, `${preset}: the sales read ${JSON.stringify(shown)}, the dashboard ${todaysSales}`);
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }
}

for (const { role, email, totp = false, pages, storageClosed = false, home, landing = home, refused = [], noSetupCard = false, after, reportPeriods = false } of rolesOfShard(
  ROLE_PAGES,
)) {
  test(`the ${role} reaches each page its role opens`, async () => {
    const shell = await ShellSession.start({ binary: process.env.VANTREL_BINARY });
    try {
      if (after) {
        // Another member leaves the device on a page, and signs out.
        await signInAs(shell, after.email);
        await openPage(shell, after.page, after.marker);
        await signOut(shell);
      }
      await (totp ? signInWithCode(shell, email) : signInAs(shell, email));
      if (landing) assert.equal(await settledPage(shell), landing, "signed in, the member does not start at its landing page");
      for (const [page, marker] of pages) await openPage(shell, page, marker);
      if (reportPeriods) await checkReportPeriods(shell);

      // Every sidebar entry leads to a page that stays open to the member.
      await openPage(shell, "dashboard", "[data-testid=dashboard]");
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
      if (noSetupCard) {
        assert.equal(await shell.run("return !!document.querySelector('[data-testid=setup-card]');"), false, "the set-up card, which is not the member's");
      }
      for (const path of entries) {
        const page = path.replace(/\/(index\.html)?$/, "").replace(/^\//, "");
        await shell.navigate(`${page}/index.html`);
        await shell.waitFor(
          `return !document.body.innerText.includes(${JSON.stringify(LOADING_TEXTS[0])}) &&
                  !document.body.innerText.includes(${JSON.stringify(LOADING_TEXTS[1])}) &&
                  !!document.querySelector('aside nav');`,
          30000,
        );
        await new Promise((resolve) => setTimeout(resolve, 500));
        assert.equal(await currentPage(shell), page, `the sidebar entry /${page} led elsewhere`);
        assert.equal(
          await shell.run("return document.body.innerText.includes('Reports unavailable');"),
          false,
          `the sidebar entry /${page} opens a page that refuses the member`,
        );
      }

      // Every dashboard tile and link, pressed, opens its page (with its fragment) and stays there.
      await openPage(shell, "dashboard", "[data-testid=dashboard]");
      const links = await shell.run(DASHBOARD_LINKS);
      for (const link of links) {
        await openPage(shell, "dashboard", "[data-testid=dashboard]");
        await shell.run(
          `const a = [...document.querySelectorAll('main a[href]')].find((node) => {
             const url = new URL(node.href);
             return url.pathname.replace(/\\/(index\\.html)?$/, "").replace(/^\\//, "") === args[0];
           });
           a.click();`,
          link.page,
        );
        await shell.waitForUrl((url) => !url.includes("/dashboard/"), 30000).catch(() => undefined);
        const landed = await settledPage(shell);
        const hash = await shell.run("return location.hash;");
        assert.deepEqual([landed, hash], [link.page, link.hash], `the dashboard's "${link.label}" led elsewhere`);
      }

      // An address the member may not open, typed by hand, lands it on its landing page.
      for (const page of refused) {
        await shell.navigate(`${page}/index.html`);
        await shell.waitForUrl((url) => url.includes(`/${page}/`), 10000).catch(() => undefined);
        const until = Date.now() + 30000;
        let at = await currentPage(shell).catch(() => page);
        while (at !== home) {
          assert.ok(Date.now() < until, `typed /${page}: the member stayed at /${at} instead of its landing page /${home}`);
          await new Promise((resolve) => setTimeout(resolve, 200));
          at = await currentPage(shell).catch(() => at);
        }
      }
    } finally {
      await shell.close();
    }
  });
}
