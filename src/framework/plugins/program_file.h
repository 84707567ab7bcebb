// The program's own file, and replacing it in one step.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lib/result.h"

namespace vantrel::framework {

// The file this process runs from (the target of /proc/self/exe).
Result<std::string> running_program_path();

// Writes `bytes` to a new file in the same folder as `target`, with `target`'s
// permissions, flushes it to disk and renames it over `target`: a reader (or
// the next start) sees the old program or the new one, never a mix. On failure
// `target` is untouched and the new file is removed.
Status replace_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes);

}  // namespace vantrel::framework
