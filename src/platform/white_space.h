// Trimming of white space as the pages' own text functions understand it: the
// whole Unicode White_Space set, not only ASCII, so a value pasted with a
// no-break space around it is still recognised.
#pragma once

#include <string_view>

namespace vantrel::platform {

// `text` without leading and trailing Unicode White_Space characters. The
// text is read as UTF-8; trimming stops at a byte that does not start a valid
// sequence, so invalid input is never cut in the middle of a character.
std::string_view trim_white_space(std::string_view text);

}  // namespace vantrel::platform
