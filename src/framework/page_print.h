// Printing a page of the window: WebKit's print operation with the system
// print dialog, printing to the printer chosen there. A page's own print call
// (window.print()) and the print_page command both go this way; every print
// starts on the printer and page setup of the last print of this run.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "lib/result.h"

namespace vantrel::framework {

// Answers every print call of `view`'s pages from now on, and keeps the
// last choice for print_view and print_html.
void answer_page_print_calls(WebKitWebView* view);

enum class PrintDialog {
  kShow,
  // Straight to the last chosen printer (the system default at first), the
  // same operation without the dialog; only automated test runs ask for it.
  kSkip,
};

// Called once on the UI thread: true when the job was handed to the printer,
// false when the user cancelled the dialog, or why printing failed.
using PrintDone = std::function<void(Result<bool>)>;

// Prints what `view` shows. UI thread only.
void print_view(WebKitWebView* view, GtkWindow* parent, PrintDialog dialog, PrintDone done);

// Prints the HTML document `html` from a hidden view of `view`'s web context
// with scripts turned off: record text in the document can run nothing. The
// view prints what the document carries: it loads data: addresses and the
// app's embedded pages only, never the network or a file, and follows no
// navigation (a refresh included) away from the document. UI thread only.
void print_html(WebKitWebView* view, GtkWindow* parent, const std::string& html, PrintDialog dialog,
                PrintDone done);

}  // namespace vantrel::framework
