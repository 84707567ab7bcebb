// A stand-in for the desktop shell's page bridge, injected into every page of
// a browser test as an init script (before the page's own scripts run).
//
// It offers the shell's 13 native commands with their argument checks and
// error texts, answering from memory that lives in sessionStorage, so saved
// tokens and snapshots survive page moves the way the shell's files do.
// navigate_bundled_path moves the page the way the shell moves its window.
//
// Tests steer it through window.__fakeShell (also kept in sessionStorage, so a
// switch set before a page move still holds after it):
//   __fakeShell.delay(command, ms)     answer after ms
//   __fakeShell.hang(command)          never answer
//   __fakeShell.reject(command, text)  reject with text, as the shell does
//   __fakeShell.clearSwitches()
//   __fakeShell.calls()                [{command, args}] in call order
//   __fakeShell.state()                the memory: printers, jobs, tokens, snapshots
//   __fakeShell.reset()                memory, switches and calls back to the start
(function installFakeShell() {
  "use strict";
  // The global names and version the shell uses (config/shell.json, the shell's package version).
  var BRIDGE_GLOBAL = "__VANTREL__";
  var BRIDGE_INTERNALS = "__VANTREL_INTERNALS__";
  var APP_VERSION = "1.0.2";
  var DATA_DIR = "/home/tester/.local/share/com.tovani.shop";

  var STATE_KEY = "__fakeShell.state";
  var SWITCHES_KEY = "__fakeShell.switches";
  var CALLS_KEY = "__fakeShell.calls";

  if (window[BRIDGE_GLOBAL]) return;

  function initialState() {
    return {
      printers: [
        { name: "Counter Receipt", is_default: true },
        { name: "Godown Labels", is_default: false },
      ],
      printJobs: [],
      shopDbs: {},
      tokens: null,
    };
  }

  function load(key, fallback) {
    try {
      var text = window.sessionStorage.getItem(key);
      return text === null ? fallback : JSON.parse(text);
    } catch (error) {
      return fallback;
    }
  }

  function save(key, value) {
    window.sessionStorage.setItem(key, JSON.stringify(value));
  }

  function missingKey(command, key) {
    return "invalid args `" + key + "` for command `" + command + "`: command " + command + " missing required key " + key;
  }

  function wrongType(command, key, expected) {
    return "invalid args `" + key + "` for command `" + command + "`: invalid type: expected " + expected;
  }

  function stringArg(command, args, key) {
    if (!(key in args) || args[key] === null || args[key] === undefined) throw missingKey(command, key);
    if (typeof args[key] !== "string") throw wrongType(command, key, "a string");
    return args[key];
  }

  function portArg(command, args) {
    if (!("port" in args) || args.port === null || args.port === undefined) throw missingKey(command, "port");
    var port = args.port;
    if (typeof port !== "number" || !Number.isInteger(port) || port < 0 || port > 65535) {
      throw wrongType(command, "port", "u16");
    }
    return port;
  }

  function base64Arg(command, args, key) {
    var data = stringArg(command, args, key);
    try {
      return window.atob(data).length;
    } catch (error) {
      throw "Invalid base64: " + String(error && error.message ? error.message : error);
    }
  }

  // The shell's copy after a change set is laid over it: records replace those
// of the same id or are added, a meta replaces the copy's, the revision never
// goes back.
function layChangesOver(copy, changes) {
  function byId(before, after) {
    var merged = new Map();
    (before || []).forEach(function (record) { merged.set(record.id, record); });
    (after || []).forEach(function (record) { merged.delete(record.id); merged.set(record.id, record); });
    return Array.from(merged.values());
  }
  var kv = {};
  var stores = Object.keys(Object.assign({}, (copy && copy.kv) || {}, changes.kv || {}));
  stores.forEach(function (store) { kv[store] = byId(copy && copy.kv && copy.kv[store], changes.kv && changes.kv[store]); });
  return Object.assign({}, changes, {
    revision: Math.max((copy && copy.revision) || 0, changes.revision || 0),
    meta: changes.meta || (copy && copy.meta) || null,
    outbox: byId(copy && copy.outbox, changes.outbox),
    kv: kv,
  });
}

function shopDbPath(orgId) {
    return DATA_DIR + "/" + orgId + "/shop.db";
  }

  var commands = {
    navigate_bundled_path: function (args, state) {
      var path = stringArg("navigate_bundled_path", args, "path").replace(/^\/+/, "");
      if (path === "") throw "Empty path";
      path = path.replace(/\\/g, "/");
      var queryAt = path.indexOf("?");
      var pagePath = queryAt === -1 ? path : path.slice(0, queryAt);
      var query = queryAt === -1 ? "" : path.slice(queryAt + 1);
      var target = new URL(pagePath === "index.html" ? "/" : pagePath, window.location.origin + "/");
      target.search = query;
      // The shell answers once the move is asked for, before the new page loads.
      window.setTimeout(function () {
        window.location.assign(target.href);
      }, 0);
      return null;
    },
    print_pdf_silent: function (args, state) {
      var printerName = typeof args.printerName === "string" && args.printerName.trim() !== "" ? args.printerName : null;
      var size = base64Arg("print_pdf_silent", args, "pdfBase64");
      state.printJobs.push({ kind: "pdf", printer: printerName, bytes: size });
      return null;
    },
    print_raw_spooler: function (args, state) {
      var printerName = stringArg("print_raw_spooler", args, "printerName");
      var size = base64Arg("print_raw_spooler", args, "dataBase64");
      state.printJobs.push({ kind: "spooler", printer: printerName, bytes: size });
      return null;
    },
    print_raw_tcp: function (args, state) {
      var host = stringArg("print_raw_tcp", args, "host");
      var port = portArg("print_raw_tcp", args);
      var size = base64Arg("print_raw_tcp", args, "dataBase64");
      state.printJobs.push({ kind: "tcp", printer: host + ":" + port, bytes: size });
      return null;
    },
    list_printers: function (args, state) {
      return state.printers;
    },
    persist_shop_db: function (args) {
      return { path: shopDbPath(stringArg("persist_shop_db", args, "orgId")) };
    },
    save_shop_db: function (args, state) {
      var orgId = stringArg("save_shop_db", args, "orgId");
      var data = stringArg("save_shop_db", args, "dataBase64");
      base64Arg("save_shop_db", args, "dataBase64");
      state.shopDbs[orgId] = data;
      return { path: shopDbPath(orgId) };
    },
    append_shop_changes: function (args, state) {
      var orgId = stringArg("append_shop_changes", args, "orgId");
      var data = stringArg("append_shop_changes", args, "dataBase64");
      base64Arg("append_shop_changes", args, "dataBase64");
      var changes = JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(data), function (c) { return c.charCodeAt(0); })));
      if (!changes || typeof changes !== "object" || typeof changes.orgId !== "string") {
        throw "Shop changes must be a JSON object with a text orgId";
      }
      var copy = Object.prototype.hasOwnProperty.call(state.shopDbs, orgId)
        ? JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(state.shopDbs[orgId]), function (c) { return c.charCodeAt(0); })))
        : null;
      state.shopDbs[orgId] = btoa(Array.from(new TextEncoder().encode(JSON.stringify(layChangesOver(copy, changes))), function (b) { return String.fromCharCode(b); }).join(""));
      return { path: shopDbPath(orgId) };
    },
    load_shop_db: function (args, state) {
      var orgId = stringArg("load_shop_db", args, "orgId");
      return Object.prototype.hasOwnProperty.call(state.shopDbs, orgId) ? state.shopDbs[orgId] : null;
    },
    list_shop_orgs: function (args, state) {
      return Object.keys(state.shopDbs);
    },
    local_data_dir: function () {
      return DATA_DIR;
    },
    save_native_tokens: function (args, state) {
      state.tokens = stringArg("save_native_tokens", args, "payload");
      return null;
    },
    load_native_tokens: function (args, state) {
      return state.tokens;
    },
    clear_native_tokens: function (args, state) {
      state.tokens = null;
      return null;
    },
  };

  function run(command, args) {
    var handler = Object.prototype.hasOwnProperty.call(commands, command) ? commands[command] : null;
    if (!handler) throw "command " + command + " not found";
    var state = load(STATE_KEY, initialState());
    var reply = handler(args, state);
    save(STATE_KEY, state);
    return reply;
  }

  function invoke(command, args) {
    var callArgs = args === undefined || args === null ? {} : args;
    var calls = load(CALLS_KEY, []);
    calls.push({ command: command, args: callArgs });
    save(CALLS_KEY, calls);
    var switches = load(SWITCHES_KEY, {});
    var steer = switches[command] || {};
    return new Promise(function (resolve, reject) {
      function answer() {
        if (typeof steer.reject === "string") {
          reject(steer.reject);
          return;
        }
        try {
          resolve(run(command, callArgs));
        } catch (error) {
          // The shell rejects with plain text, never an Error object.
          reject(typeof error === "string" ? error : String(error && error.message ? error.message : error));
        }
      }
      if (steer.hang) return;
      if (typeof steer.delayMs === "number" && steer.delayMs > 0) window.setTimeout(answer, steer.delayMs);
      else answer();
    });
  }

  function setSwitch(command, change) {
    var switches = load(SWITCHES_KEY, {});
    switches[command] = Object.assign({}, switches[command], change);
    save(SWITCHES_KEY, switches);
  }

  var pageApi = {
    core: { invoke: invoke },
    app: {
      getVersion: function () {
        return Promise.resolve(APP_VERSION);
      },
    },
  };
  var internals = { invoke: invoke };
  Object.defineProperty(window, BRIDGE_INTERNALS, { value: internals, configurable: false, writable: false });
  Object.defineProperty(window, BRIDGE_GLOBAL, { value: pageApi, configurable: false, writable: false });

  window.__fakeShell = {
    delay: function (command, ms) {
      setSwitch(command, { delayMs: ms });
    },
    hang: function (command) {
      setSwitch(command, { hang: true });
    },
    reject: function (command, text) {
      setSwitch(command, { reject: String(text) });
    },
    clearSwitches: function () {
      save(SWITCHES_KEY, {});
    },
    calls: function () {
      return load(CALLS_KEY, []);
    },
    state: function () {
      return load(STATE_KEY, initialState());
    },
    reset: function () {
      save(STATE_KEY, initialState());
      save(SWITCHES_KEY, {});
      save(CALLS_KEY, []);
    },
  };
})();
