// Handing an outside address to the user's default browser (the desktop's
// handler for its scheme, by the XDG rules), never to a window of our own.
#pragma once

#include <string_view>

#include "lib/result.h"

namespace vantrel::platform {

// Opens an https address in the default browser. Any other scheme is refused
// with "Only https addresses open in the browser"; a desktop without a browser
// answers "Could not open the browser: {system text}".
Status open_in_default_browser(std::string_view url);

inline constexpr std::string_view kOnlyHttpsOpens = "Only https addresses open in the browser";

// Opens a mailto: address in the desktop's mail program (its handler for
// mailto:, by the same rules), which starts a new message; the address goes
// to the program as one argument, never through a shell. Any other scheme is
// refused with "Only mailto: addresses open in the mail program"; a desktop
// without a mail program answers "Could not open the mail program: {text}".
Status open_in_mail_program(std::string_view url);

inline constexpr std::string_view kOnlyMailtoOpens =
    "Only mailto: addresses open in the mail program";

}  // namespace vantrel::platform
