// Process plugin: exit and relaunch. Adds nothing without the page API.
(function () {
  "use strict";
  var api = window["@BRIDGE_GLOBAL@"];
  if (!api) return;
  api.process = {
    exit: function (code) { return api.core.invoke("plugin:process|exit", { code: code === undefined ? 0 : code }); },
    relaunch: function () { return api.core.invoke("plugin:process|restart"); }
  };
})();
