// A page's print call (window.print()) in the window: WebKit's print
// operation for the calling frame, with the system print dialog, printing to
// the printer chosen there. The dialog starts on the printer and page setup
// of the last print of this run.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::framework {

// Answers every print call of `view`'s pages from now on.
void answer_page_print_calls(WebKitWebView* view);

}  // namespace vantrel::framework
