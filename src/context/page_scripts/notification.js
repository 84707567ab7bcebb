// Notification plugin: desktop notifications. Adds nothing without the page API.
// The page-level Notification permission model is kept: "granted" once the
// shell says so, "default" until asked.
(function () {
  "use strict";
  var api = window["@BRIDGE_GLOBAL@"];
  if (!api) return;
  var invoke = api.core.invoke;
  function listen(event, cb) {
    var handler = api.core.transformCallback(cb, false);
    return invoke("plugin:notification|register_listener", { event: event, handler: handler });
  }
  function normalizeOptions(options) {
    if (typeof options === "string") return { title: options };
    return options || {};
  }
  api.notification = {
    isPermissionGranted: function () { return invoke("plugin:notification|is_permission_granted"); },
    requestPermission: function () { return invoke("plugin:notification|request_permission"); },
    sendNotification: function (options) {
      return invoke("plugin:notification|notify", { options: normalizeOptions(options) });
    },
    checkPermissions: function () { return invoke("plugin:notification|check_permissions"); },
    permissionState: function () { return invoke("plugin:notification|permission_state"); },
    cancel: function (ids) { return invoke("plugin:notification|cancel", { notifications: ids }); },
    getActive: function () { return invoke("plugin:notification|get_active"); },
    removeActive: function (items) { return invoke("plugin:notification|remove_active", { notifications: items }); },
    getPending: function () { return invoke("plugin:notification|get_pending"); },
    createChannel: function (channel) { return invoke("plugin:notification|create_channel", { channel: channel }); },
    removeChannel: function (id) { return invoke("plugin:notification|delete_channel", { id: id }); },
    channels: function () { return invoke("plugin:notification|list_channels"); },
    registerActionTypes: function (types) { return invoke("plugin:notification|register_action_types", { types: types }); },
    // cb({actionId, notification}) when a button of a shown notification is pressed.
    onAction: function (cb) { return listen("actionPerformed", cb); },
    // cb({id, title, body}) when a notification has been shown.
    onNotificationReceived: function (cb) { return listen("notification", cb); }
  };
})();
