// The console's routes on the stub: administrators only (403 for members of
// any role, 401 signed out), refused changes change nothing, and the sender's
// token is write-only: never answered, never logged.
import { describe, expect, it } from "vitest";

import { callAs, FIXTURE_EMAILS, FIXTURE_IDS, useStub } from "./support/stub-server";

const stub = useStub();
const ORG = `/api/v1/ops/organizations/${FIXTURE_IDS.testTraders}`;
const TOKEN = "EAAG-secret-sender-token-1234";

interface Reply {
  status: number;
  body: { data?: Record<string, unknown>; error?: { code: string } };
}

function call(method: string, path: string, body?: unknown, email: string = FIXTURE_EMAILS.platformAdmin): Promise<Reply> {
  return callAs<Reply["body"]>(stub, { method, path, body, email });
}

const sender = { wabaId: " 123 ", phoneNumberId: "456", templateName: " ", templateLanguage: "", enabled: true, autoSendInvoices: false, displaySenderLabel: "" };

const ROUTES: Array<[string, string, unknown]> = [
  ["GET", "/api/v1/ops/organizations?take=100", undefined],
  ["GET", "/api/v1/ops/users?take=1", undefined],
  ["GET", ORG, undefined],
  ["PATCH", ORG, { modules: { accounts: true } }],
  ["GET", `${ORG}/whatsapp`, undefined],
  ["PUT", `${ORG}/whatsapp`, sender],
];

describe("the console's routes", () => {
  it.each(ROUTES)("%s %s: owner 403, cashier 403, signed out 401, administrator 200", async (method, path, body) => {
    expect((await call(method, path, body, FIXTURE_EMAILS.owner)).status).toBe(403);
    expect((await call(method, path, body, FIXTURE_EMAILS.cashier)).status).toBe(403);
    const signedOut = await fetch(`${stub.origin}${path}`, { method, headers: { "Content-Type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body) });
    expect(signedOut.status).toBe(401);
    expect((await call(method, path, body)).status).toBe(200);
  });

  it("changes nothing on a refused PATCH", async () => {
    const before = (await call("GET", ORG)).body.data;
    await call("PATCH", ORG, { flags: { silentThermalPrintBeta: true } }, FIXTURE_EMAILS.owner);
    await call("PATCH", ORG, { modules: { staff: false } }, FIXTURE_EMAILS.cashier);
    expect((await call("GET", ORG)).body.data).toEqual(before);
  });

  it("switches Books off together with the CA pack, and the silent-printing flag", async () => {
    await call("PATCH", ORG, { modules: { accounts: true, ca_pack: true } });
    const off = (await call("PATCH", ORG, { modules: { accounts: false } })).body.data as { org: { settings: { modules: Record<string, boolean> } } };
    expect(off.org.settings.modules).toMatchObject({ accounts: false, ca_pack: false });
    const flagged = (await call("PATCH", ORG, { flags: { silentThermalPrintBeta: true } })).body.data as { org: { silentThermalPrintBeta: boolean } };
    expect(flagged.org.silentThermalPrintBeta).toBe(true);
  });

  it("keeps the sender token write-only and keeps it when the field is left empty", async () => {
    const saved = await call("PUT", `${ORG}/whatsapp`, { ...sender, accessToken: TOKEN });
    expect(saved.body.data).toMatchObject({ hasStoredToken: true, wabaId: "123", templateName: "orvane_shop_invoice", templateLanguage: "en", displaySenderLabel: null });
    const kept = await call("PUT", `${ORG}/whatsapp`, { ...sender, enabled: false });
    expect(kept.body.data).toMatchObject({ hasStoredToken: true, enabled: false });
    const read = await call("GET", `${ORG}/whatsapp`);
    expect(JSON.stringify(read.body)).not.toContain(TOKEN);
    expect(JSON.stringify(saved.body)).not.toContain(TOKEN);
    expect(JSON.stringify(await stub.requests())).not.toContain(TOKEN);
  });

  it("searches organisations by owner e-mail and lists without a query", async () => {
    const found = (await call("GET", "/api/v1/ops/organizations?take=80&q=OWNER%40RIVAL")).body.data as { items: Array<{ name: string }>; total: number };
    expect(found.items.map((row) => row.name)).toEqual(["Rival Wholesale"]);
    expect(((await call("GET", "/api/v1/ops/organizations?take=80")).body.data as { total: number }).total).toBe(2);
  });
});
