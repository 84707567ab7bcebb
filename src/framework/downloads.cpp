/*
 * Attaches handlers to every download the web context starts, so that each one is saved into a
 * file reserved by download_target, and logs how it ends. A download is cancelled with a warning
 * when there is no Downloads folder, no file can be reserved, or the path cannot be turned into a
 * URI.
 */
#include "framework/downloads.h"

#include <string>

#include "framework/download_target.h"
#include "framework/gobject_ptr.h"

namespace vantrel::framework {
namespace {

// Every branch returns TRUE, telling WebKit that the destination was decided here or the download
// cancelled, so no other handler picks one.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_filename, gpointer) {
  const auto folder = downloads_folder();
  if (!folder) {
    g_warning("download refused: no Downloads folder");
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto reserved =
      reserve_download_path(*folder, suggested_filename != nullptr ? suggested_filename : "");
  if (!reserved) {
    g_warning("download refused: %s", reserved.error_text().c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  GError* err = nullptr;
  // WebKit takes a file URI, not a path; GCharPtr frees the string GLib allocates.
  GCharPtr uri(g_filename_to_uri(reserved->c_str(), nullptr, &err));
  if (!uri) {
    g_warning("download refused: %s", err != nullptr ? err->message : "bad path");
    g_clear_error(&err);
    webkit_download_cancel(download);
    return TRUE;
  }
  // The empty file is the one this download reserved: WebKit may replace it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_finished(WebKitDownload* download, gpointer) {
  const char* destination = webkit_download_get_destination(download);
  g_message("download saved: %s", destination != nullptr ? destination : "");
}

void on_failed(WebKitDownload*, GError* err, gpointer) {
  g_warning("download failed: %s", err != nullptr ? err->message : "unknown error");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Each download gets its own handlers as it starts, and a destination is asked for once per
  // download.
  g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(&on_finished), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(&on_failed), nullptr);
}

}  // namespace

void save_downloads_to_downloads_folder(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(&on_download_started), nullptr);
}

}  // namespace vantrel::framework
