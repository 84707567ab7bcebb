// A page's print call (window.print()) in the window: WebKit's print
// operation for the calling frame, with the system print dialog, printing to
// the printer chosen there. The dialog starts on the printer and settings of
// the last print of this run.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::framework {

// How the print dialog is answered. A person answers it; a test of the real
// program, which cannot reach a native dialog, has it accepted as it opens
// (on its preselected printer), so the rest of the road stays the real one.
enum class PrintDialogAnswer { by_user, accept_preselected };

// `accept_preselected` only when automation runs the program and the test
// asks for it with VANTREL_TEST_PRINT_DIALOG=accept; a person always answers.
PrintDialogAnswer print_dialog_answer_from_environment(bool automation);

// Answers every print call of `view`'s pages from now on.
void answer_page_print_calls(WebKitWebView* view, PrintDialogAnswer answer);

}  // namespace vantrel::framework
