// Test-side readers of the label printer languages: they parse what a printer
// would, strictly, so tests can check where fields land and that record text
// stays inside its field.

/* ZPL */

export interface ZplField {
  /** Every command of the field, in order, as "XX<params>" without the caret. */
  commands: string[];
  x: number | null;
  y: number | null;
  /** The field data as the printer reads it: ^FH hex escapes decoded. */
  data: string | null;
  barcode: "EAN13" | "CODE128" | null;
}

export interface ZplJob {
  /** The set-up commands before the first field. */
  setup: string[];
  fields: ZplField[];
}

const ZPL_COMMANDS = new Set(["XA", "XZ", "JM", "PW", "LL", "LS", "PQ", "FO", "FB", "A0", "FH", "FD", "FS", "BY", "BE", "BC", "GB"]);

function decodeHex(data: string): string {
  const bytes: number[] = [];
  for (let index = 0; index < data.length; index += 1) {
    if (data[index] === "_") {
      const hex = data.slice(index + 1, index + 3);
      if (!/^[0-9A-Fa-f]{2}$/.test(hex)) throw new Error(`bad ^FH escape at ${index} in ${data}`);
      bytes.push(parseInt(hex, 16));
      index += 2;
    } else {
      bytes.push(data.charCodeAt(index));
    }
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
}

/**
 * Splits a ZPL stream into jobs and fields the way a printer does: every "^"
 * or "~" starts a command, field data runs to the next command. Throws on a
 * "~" command, a command outside what our encoders write, or text outside a
 * job.
 */
export function readZpl(stream: string): ZplJob[] {
  const jobs: ZplJob[] = [];
  let job: ZplJob | null = null;
  let field: ZplField | null = null;
  let hex = false;
  const tokens = stream.split(/(?=[\^~])/);
  for (const raw of tokens) {
    const token = raw.replace(/\n$/, "");
    if (!token) continue;
    if (token.startsWith("~")) throw new Error(`control command in stream: ${token}`);
    if (!token.startsWith("^")) throw new Error(`text outside a command: ${JSON.stringify(token)}`);
    const name = token.slice(1, 3);
    const params = token.slice(3);
    if (!ZPL_COMMANDS.has(name)) throw new Error(`unexpected command ^${name}`);
    if (name === "XA") {
      if (job) throw new Error("^XA inside a job");
      job = { setup: [], fields: [] };
      continue;
    }
    if (!job) throw new Error(`^${name} outside a job`);
    if (name === "XZ") {
      if (field) throw new Error("field not closed before ^XZ");
      jobs.push(job);
      job = null;
      continue;
    }
    if (!field && (name === "FO")) {
      field = { commands: [], x: null, y: null, data: null, barcode: null };
      hex = false;
    }
    if (!field) {
      job.setup.push(name + params);
      continue;
    }
    field.commands.push(name + params);
    if (name === "FO") [field.x, field.y] = params.split(",").map(Number);
    if (name === "FH") hex = true;
    if (name === "FD") field.data = hex ? decodeHex(params) : params;
    if (name === "BE") field.barcode = "EAN13";
    if (name === "BC") field.barcode = "CODE128";
    if (name === "FS") {
      job.fields.push(field);
      field = null;
    }
  }
  if (job || field) throw new Error("stream ends inside a job");
  return jobs;
}

/** Code 128 data for ^BC back to the value: ">0" is a literal ">". */
export function zplCode128Value(data: string): string {
  return data.replace(/>0/g, ">");
}

/* TSPL */

export interface TsplCommand {
  name: string;
  args: Array<string | number>;
}

export interface TsplJob {
  widthMm: number;
  heightMm: number;
  setup: string[];
  texts: Array<{ x: number; y: number; font: string; text: string }>;
  barcodes: Array<{ x: number; y: number; type: string; height: number; narrow: number; wide: number; value: string }>;
}

/** Comma-separated arguments; a quoted one must close before a comma or the end, \["] being a quote inside. */
function tsplArgs(text: string): Array<string | number> {
  const args: Array<string | number> = [];
  let index = 0;
  while (index <= text.length) {
    if (text[index] === '"') {
      let value = "";
      index += 1;
      for (;;) {
        if (index >= text.length) throw new Error(`unclosed quote in ${text}`);
        if (text.startsWith('\\["]', index)) {
          value += '"';
          index += 4;
        } else if (text[index] === '"') {
          index += 1;
          break;
        } else {
          value += text[index];
          index += 1;
        }
      }
      args.push(value);
    } else {
      const end = text.indexOf(",", index);
      const part = (end < 0 ? text.slice(index) : text.slice(index, end)).trim();
      if (!/^\d+$/.test(part)) throw new Error(`not a number: ${JSON.stringify(part)} in ${text}`);
      args.push(Number(part));
      index = end < 0 ? text.length : end;
    }
    if (index === text.length) break;
    if (text[index] !== ",") throw new Error(`text after a quoted value in ${text}`);
    index += 1;
  }
  return args;
}

/**
 * Splits a TSPL stream into jobs: each from "SIZE" to "PRINT 1", every line
 * ended by CR LF, every TEXT and BARCODE inside a job, quotes balanced.
 */
export function readTspl(stream: string): TsplJob[] {
  if (!stream.endsWith("\r\n")) throw new Error("stream does not end with CR LF");
  const lines = stream.slice(0, -2).split("\r\n");
  const jobs: TsplJob[] = [];
  let job: TsplJob | null = null;
  for (const line of lines) {
    if (/[\r\n]/.test(line)) throw new Error(`bare line break in ${JSON.stringify(line)}`);
    const size = /^SIZE ([\d.]+) mm, ([\d.]+) mm$/.exec(line);
    if (size) {
      if (job) throw new Error("SIZE inside a job");
      job = { widthMm: Number(size[1]), heightMm: Number(size[2]), setup: [], texts: [], barcodes: [] };
      continue;
    }
    if (!job) throw new Error(`${line} outside a job`);
    if (line === "PRINT 1") {
      jobs.push(job);
      job = null;
    } else if (line.startsWith("TEXT ")) {
      const [x, y, font, rotation, mx, my, text, ...rest] = tsplArgs(line.slice(5));
      if (rest.length || typeof text !== "string" || typeof font !== "string" || rotation !== 0 || mx !== my) {
        throw new Error(`bad TEXT: ${line}`);
      }
      job.texts.push({ x: Number(x), y: Number(y), font, text });
    } else if (line.startsWith("BARCODE ")) {
      const [x, y, type, height, , , narrow, wide, value, ...rest] = tsplArgs(line.slice(8));
      if (rest.length || typeof type !== "string" || typeof value !== "string") throw new Error(`bad BARCODE: ${line}`);
      job.barcodes.push({ x: Number(x), y: Number(y), type, height: Number(height), narrow: Number(narrow), wide: Number(wide), value });
    } else if (["GAP 2 mm, 0 mm", "DIRECTION 1", "REFERENCE 0,0", "DENSITY 10", "CLS"].includes(line)) {
      job.setup.push(line);
    } else {
      throw new Error(`unexpected line ${JSON.stringify(line)}`);
    }
  }
  if (job) throw new Error("stream ends inside a job");
  return jobs;
}
