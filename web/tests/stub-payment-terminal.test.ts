// The stub's card-machine routes: a request needs ready settings, plays the
// statuses a test scripted for it (the last one repeating), is found only by
// its own ids, and the request log never holds a key.
import { describe, expect, it } from "vitest";

import { SETTINGS_PATHS } from "../lib/settings/settings-contract";

import { callAs, FIXTURE_EMAILS, postTestSurface, useStub } from "./support/stub-server";

const stub = useStub();
const MERCHANT_KEY = "mk-live-5521";

type Envelope<Data> = { data: Data; error?: undefined } | { data?: undefined; error: { code: string; message: string } };

async function call<Data>(path: string, body?: unknown, email: string = FIXTURE_EMAILS.owner) {
  return callAs<Envelope<Data>>(stub, { method: "POST", path, body, email });
}

async function setUpPaytm(): Promise<void> {
  const terminal = { provider: "paytm", enabled: true, mid: "MID1", clientId: "CL1", merchantKey: MERCHANT_KEY };
  const saved = await callAs(stub, { method: "PATCH", path: "/api/v1/shop/tax-invoices/settings", body: { invoice: { paymentTerminal: terminal } }, email: FIXTURE_EMAILS.owner });
  expect(saved.status).toBe(200);
}

interface RequestAnswer {
  displayHint: string;
  externalId: string;
  txnDate: string;
  merchantTxnId: string;
  provider: string;
}

async function pushAmount(amountPaise: string, email: string = FIXTURE_EMAILS.owner): Promise<RequestAnswer> {
  const answer = await call<RequestAnswer>(SETTINGS_PATHS.paymentTerminalRequest, { amountPaise }, email);
  if (!answer.body.data) throw new Error(`request refused: ${answer.body.error?.message}`);
  return answer.body.data;
}

async function pollStatuses(request: RequestAnswer, times: number, email: string = FIXTURE_EMAILS.owner): Promise<string[]> {
  const seen: string[] = [];
  for (let poll = 0; poll < times; poll += 1) {
    const { externalId, txnDate, merchantTxnId } = request;
    const answer = await call<{ status: string; paymentMethod: string | null }>(SETTINGS_PATHS.paymentTerminalStatus, { externalId, txnDate, merchantTxnId }, email);
    seen.push(`${answer.body.data?.status}${answer.body.data?.paymentMethod ? `/${answer.body.data.paymentMethod}` : ""}`);
  }
  return seen;
}

describe("the stub's card machine", () => {
  it("refuses a test or a request before the machine is set up", async () => {
    for (const [path, body] of [
      [SETTINGS_PATHS.paymentTerminalTest, undefined],
      [SETTINGS_PATHS.paymentTerminalRequest, { amountPaise: "1000" }],
    ] as const) {
      const answer = await call(path, body);
      expect(answer.status).toBe(400);
      expect(answer.body.error?.message).toMatch(/^Card machine is not configured/);
    }
  });

  it("lets the owner test the connection and a cashier collect, each request playing its own script", async () => {
    await setUpPaytm();
    expect((await call(SETTINGS_PATHS.paymentTerminalTest)).body.data).toEqual({ message: "Connected to Paytm EDC (production)" });
    expect((await call(SETTINGS_PATHS.paymentTerminalTest, undefined, FIXTURE_EMAILS.cashier)).status).toBe(403);

    await postTestSurface(stub, "/payment-terminal", {
      scripts: [[{ status: "IN_QUEUE" }, { status: "COMPLETED", paymentMethod: "UPI", reference: "R1" }], [{ status: "IN_QUEUE" }]],
    });
    const first = await pushAmount("125050", FIXTURE_EMAILS.cashier);
    const never = await pushAmount("500", FIXTURE_EMAILS.cashier);
    const unscripted = await pushAmount("700", FIXTURE_EMAILS.cashier);
    expect(first).toMatchObject({ displayHint: "₹1250.50 sent to Paytm EDC", provider: "paytm" });
    expect(new Set([first.externalId, never.externalId, unscripted.externalId]).size).toBe(3);

    expect(await pollStatuses(first, 3, FIXTURE_EMAILS.cashier)).toEqual(["IN_QUEUE", "COMPLETED/UPI", "COMPLETED/UPI"]);
    expect(await pollStatuses(never, 3)).toEqual(["IN_QUEUE", "IN_QUEUE", "IN_QUEUE"]);
    expect(await pollStatuses(unscripted, 1)).toEqual(["COMPLETED/CARD"]);
  });

  it("finds a request only by its own ids and keeps keys out of the request log", async () => {
    await setUpPaytm();
    const request = await pushAmount("900");
    const forged = await call(SETTINGS_PATHS.paymentTerminalStatus, { externalId: "someone-else", txnDate: request.txnDate, merchantTxnId: request.merchantTxnId });
    expect(forged.status).toBe(404);
    const mixed = await call(SETTINGS_PATHS.paymentTerminalStatus, { externalId: request.externalId, txnDate: request.txnDate, merchantTxnId: "VT99999999" });
    expect(mixed.status).toBe(400);
    expect((await call(SETTINGS_PATHS.paymentTerminalRequest, { amountPaise: "12.50" })).status).toBe(400);
    expect(JSON.stringify(await stub.requests())).not.toContain(MERCHANT_KEY);
  });
});
