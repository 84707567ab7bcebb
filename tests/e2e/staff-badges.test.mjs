// Staff ID badges from the real program: on the staff hub's People tab the
// owner issues the attendance barcodes and presses "Print all"; with the label
// printer set to a network printer, one label job reaches the loopback
// listener and holds every active member's code (and no one else's).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { listener, schedulerMissing, startCupsd, startProgramOn } from "./private-printers.mjs";
import { asOwner, startStub, testSurface } from "./stub-process.mjs";

const labels = listener();
const counter = listener();
let cups;
let stub;
let shell;
// The program prints directly once it can list the system's printers: a
// private scheduler with one queue stands in for them.
const skip = schedulerMissing;

before(async () => {
  if (skip) return;
  const [port, counterPort] = await Promise.all([labels.start(), counter.start()]);
  cups = await startCupsd();
  cups.addRawQueue("Counter", counterPort);
  cups.setDefault("Counter");
  stub = await startStub();
  await testSurface("POST", "/organization", {
    settings: {
      shop: {
        brandName: "Test Traders",
        printers: { label: { mode: "direct", connection: "network", host: "127.0.0.1", port, language: "TSPL" } },
      },
    },
  });
  // One member has left: their badge must not print.
  const left = await asOwner("POST", "/api/v1/staff", {
    name: "Gone Person",
    roleKey: "PACKER",
    roleTitle: "Packer",
    wagePeriod: "DAILY",
    paymentFrequency: "WEEKLY",
    commissionType: "NONE",
  });
  await asOwner("POST", "/api/v1/staff/attendance-barcode/bulk", {});
  await asOwner("PATCH", `/api/v1/staff/${left.id}`, { status: "LEFT" });
  await asOwner("POST", "/api/v1/staff", { name: "Asha Rao", roleKey: "MANAGER", roleTitle: "Manager", wagePeriod: "MONTHLY", paymentFrequency: "MONTHLY", commissionType: "NONE" });

  shell = await startProgramOn(cups);
});

after(async () => {
  await shell?.close();
  stub?.kill();
  cups?.stop();
  for (const printer of [labels, counter]) printer.server.close();
});

test("Print all sends every active member's badge to the network label printer", { skip }, async () => {
  await shell.navigate("staff/index.html?tab=people");
  await shell.waitFor("return !!document.querySelector('[data-testid=staff-badges-generate]');", 30000);
  // The member added after the first batch has no code yet.
  await shell.run("document.querySelector('[data-testid=staff-badges-generate]').click(); return true;");
  await shell.waitFor("return !document.querySelector('[data-testid=staff-badges-generate]');", 20000);

  const members = await asOwner("GET", "/api/v1/staff");
  const active = members.filter((member) => member.status === "ACTIVE");
  const gone = members.find((member) => member.status === "LEFT");
  assert.ok(active.length > 1 && gone, "several active members and one who left");
  for (const member of members) assert.match(member.attendanceBarcode, /^SA-[A-Z2-9]{12}$/);

  await shell.run("document.querySelector('[data-testid=staff-badges-print]').click(); return true;");
  const [job, ...extra] = await labels.waitForJobs(1).catch(async (error) => {
    const notices = await shell.run("return [...document.querySelectorAll('[role=status]')].map((node) => node.textContent).join(' | ');");
    throw new Error(`${error.message}; the page said: ${notices}`);
  });
  assert.equal(extra.length, 0, "one label job");
  const text = job.toString("latin1");
  assert.match(text, /^SIZE /, "a TSPL stream");
  for (const member of active) assert.ok(text.includes(member.attendanceBarcode), `${member.name}'s code is printed`);
  assert.ok(!text.includes(gone.attendanceBarcode), "the member who left is not printed");
  assert.equal((await counter.waitForJobs(0, 0)).length, 0, "nothing went to the default printer");
});
