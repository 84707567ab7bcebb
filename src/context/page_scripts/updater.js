// Updater plugin: check for, download and install updates. Adds nothing
// without the page API. check() answers null when there is no newer version;
// every failure (no key, a bad signature, a failed download) rejects with the
// shell's text, and install()/downloadAndInstall() restart the program once
// the new one is in place.
(function () {
  "use strict";
  var api = window["@BRIDGE_GLOBAL@"];
  if (!api) return;
  var invoke = api.core.invoke;
  function Update(meta) {
    this.available = true;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
    this.rid = meta.rid;
  }
  Update.prototype.download = function () { return invoke("plugin:updater|download", { rid: this.rid }); };
  Update.prototype.install = function () { return invoke("plugin:updater|install", { rid: this.rid }); };
  Update.prototype.downloadAndInstall = function () {
    return invoke("plugin:updater|download_and_install", { rid: this.rid });
  };
  // Frees the shell's hold of the update (and of its downloaded bytes).
  Update.prototype.close = function () { return invoke("plugin:resources|close", { rid: this.rid }); };
  api.updater = {
    check: function (options) {
      return invoke("plugin:updater|check", options || {}).then(function (meta) {
        return meta ? new Update(meta) : null;
      });
    }
  };
})();
