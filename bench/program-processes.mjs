// The real program's processes as /proc shows them, for the benchmarks that
// read their CPU and memory: the program and WebKit's helpers are the
// driver's process group, without the driver itself and the session bus.
import { readdirSync, readFileSync } from "node:fs";

/** A process's name, process group and the fields of /proc/<pid>/stat after its name (state first); null once gone. */
export function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    return { pid, name: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")), pgrp: Number(fields[2]), fields };
  } catch {
    return null;
  }
}

/** The program and WebKit's helpers of a driver session, zombies left out. */
export function programProcesses(session) {
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .map((entry) => stat(Number(entry)))
    .filter((entry) => entry && entry.pgrp === session.driver.pid && entry.pid !== session.driver.pid && !entry.name.startsWith("dbus") && entry.fields[0] !== "Z");
}
