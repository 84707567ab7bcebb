// The shell's page API. Injected at document start into the top frame of every
// page, before any page script runs. @BRIDGE_GLOBAL@ and @BRIDGE_INTERNALS@ are
// the two global names; %%IPC_SECRET%% is replaced at start-up by a random
// per-run token that only this injected script knows, so that the shell can
// tell a call made through this API from a message posted by anything else.
(function () {
  "use strict";
  if (window["@BRIDGE_GLOBAL@"]) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers["@IPC_HANDLER@"];
  if (!channel) return;
  // Bound once, now: later page code cannot swap the function under us.
  var post = channel.postMessage.bind(channel);
  var secret = "%%IPC_SECRET%%";

  function invoke(cmd, args) {
    if (typeof cmd !== "string") return Promise.reject("command name must be a string");
    var message;
    try {
      message = JSON.stringify({ t: secret, cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject("arguments are not JSON: " + String(e && e.message ? e.message : e));
    }
    return post(message).then(settle, function (err) {
      // The shell hands every answer over as the text of the engine's
      // rejection: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
      // Any other rejection is the engine's own.
      var text = err && typeof err.message === "string" ? err.message : null;
      if (text !== null && text.slice(0, 6) === '{"ok":') return settle(text);
      throw typeof err === "string" ? err : String(err && err.message ? err.message : err);
    });
  }
  function settle(replyText) {
    var reply;
    try {
      reply = JSON.parse(replyText);
    } catch (e) {
      throw "the shell's answer is not JSON";
    }
    if (reply.ok) return reply.value;
    throw reply.error;
  }

  // Callbacks that the shell runs by id (event listeners).
  var callbacks = new Map();
  var nextCallbackId = 1;
  function transformCallback(fn, once) {
    var id = nextCallbackId++;
    callbacks.set(id, function (data) {
      if (once) callbacks.delete(id);
      return fn && fn(data);
    });
    return id;
  }
  function runCallback(id, data) {
    var fn = callbacks.get(id);
    if (fn) fn(data);
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function listen(event, handler, options) {
    var target = options && options.target ? options.target : { kind: "Any" };
    var id = transformCallback(handler, false);
    return invoke("plugin:event|listen", { event: event, target: target, handler: id }).then(
      function (eventId) {
        return function () {
          unregisterCallback(id);
          return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
        };
      }
    );
  }
  function once(event, handler, options) {
    var unlistenPromise = listen(event, function (e) {
      unlistenPromise.then(function (unlisten) { unlisten(); });
      handler(e);
    }, options);
    return unlistenPromise;
  }

  function windowHandle(label) {
    function q(cmd) {
      return function () { return invoke("plugin:window|" + cmd, { label: label }); };
    }
    var names = ["title", "inner_size", "outer_size", "inner_position", "outer_position",
      "scale_factor", "is_fullscreen", "is_maximized", "is_minimized", "is_focused",
      "is_decorated", "is_resizable", "is_visible", "is_maximizable", "is_minimizable",
      "is_closable", "is_enabled", "is_always_on_top", "theme", "current_monitor",
      "primary_monitor", "available_monitors", "cursor_position"];
    var handle = { label: label };
    names.forEach(function (n) {
      var camel = n.replace(/_([a-z])/g, function (_, c) { return c.toUpperCase(); });
      handle[camel] = q(n);
    });
    handle.monitorFromPoint = function (x, y) {
      return invoke("plugin:window|monitor_from_point", { x: x, y: y });
    };
    handle.toggleMaximize = function () {
      return invoke("plugin:window|internal_toggle_maximize", { label: label });
    };
    handle.position = function () { return invoke("plugin:webview|webview_position", { label: label }); };
    handle.size = function () { return invoke("plugin:webview|webview_size", { label: label }); };
    handle.listen = function (event, handler) {
      return listen(event, handler, { target: { kind: "Window", label: label } });
    };
    return handle;
  }
  var currentLabel = "main";

  // Work the page asks the shell to let finish before the window closes
  // (what it still has on its way to the shell): the shell awaits
  // settleBeforeClose, for a bounded time, before it closes the window.
  var closeTasks = [];
  function onBeforeClose(task) {
    var entry = { task: task };
    closeTasks.push(entry);
    return function () {
      closeTasks = closeTasks.filter(function (other) { return other !== entry; });
    };
  }
  function settleBeforeClose() {
    return Promise.allSettled(closeTasks.map(function (entry) {
      return new Promise(function (resolve) { resolve(entry.task()); });
    })).then(function () { return null; });
  }

  var api = {
    core: { invoke: invoke, transformCallback: transformCallback },
    app: {
      getVersion: function () { return invoke("plugin:app|version"); },
      getName: function () { return invoke("plugin:app|name"); },
      getIdentifier: function () { return invoke("plugin:app|identifier"); },
      getFrameworkVersion: function () { return invoke("plugin:app|framework_version"); },
      getBundleType: function () { return invoke("plugin:app|bundle_type"); },
      supportsMultipleWindows: function () { return invoke("plugin:app|supports_multiple_windows"); }
    },
    event: {
      listen: listen,
      once: once,
      emit: function (event, payload) { return invoke("plugin:event|emit", { event: event, payload: payload }); },
      emitTo: function (target, event, payload) {
        return invoke("plugin:event|emit_to", { target: target, event: event, payload: payload });
      }
    },
    path: {
      join: function () { return invoke("plugin:path|join", { paths: Array.prototype.slice.call(arguments) }); },
      normalize: function (path) { return invoke("plugin:path|normalize", { path: path }); },
      resolve: function () { return invoke("plugin:path|resolve", { paths: Array.prototype.slice.call(arguments) }); },
      dirname: function (path) { return invoke("plugin:path|dirname", { path: path }); },
      extname: function (path) { return invoke("plugin:path|extname", { path: path }); },
      basename: function (path, ext) { return invoke("plugin:path|basename", { path: path, ext: ext }); },
      isAbsolute: function (path) { return invoke("plugin:path|is_absolute", { path: path }); },
      // directory: "appData", "appConfig", "appCache", "appLog", "home", "temp", ...
      resolveDirectory: function (directory, path) {
        return invoke("plugin:path|resolve_directory", { directory: directory, path: path });
      }
    },
    window: {
      getCurrentWindow: function () { return windowHandle(currentLabel); },
      getAllWindows: function () { return invoke("plugin:window|get_all_windows"); }
    },
    webview: {
      getAllWebviews: function () { return invoke("plugin:webview|get_all_webviews"); }
    },
    webviewWindow: {
      getCurrentWebviewWindow: function () { return windowHandle(currentLabel); }
    },
    dpi: {},
    image: {},
    menu: {},
    mocks: {},
    tray: {}
  };
  var internals = {
    invoke: invoke,
    transformCallback: transformCallback,
    runCallback: runCallback,
    unregisterCallback: unregisterCallback,
    onBeforeClose: onBeforeClose,
    settleBeforeClose: settleBeforeClose,
    metadata: { currentWindow: { label: currentLabel }, currentWebview: { label: currentLabel } }
  };
  Object.defineProperty(window, "@BRIDGE_INTERNALS@", { value: internals, configurable: false, writable: false });
  Object.defineProperty(window, "@BRIDGE_GLOBAL@", { value: api, configurable: false, writable: false });
})();
