// Turns the web application's static export into the compiled-in asset table:
// a generated C++ source with the sorted key table and the script hashes, an
// assembler file that links the Brotli streams in with .incbin, and the blob
// of streams itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vantrel::tools {

// The content-security source for a script text: "'sha256-<base64>'".
std::string sha256_source(std::string_view text);

// The text of every inline script element of an HTML page (a <script> without
// a src attribute), in document order, exactly as the browser will hash it.
std::vector<std::string> inline_script_texts(std::string_view html);

struct ExportFile {
  std::string key;  // "/login/index.html"
  std::filesystem::path path;
};

// Every regular file below `root`, keyed by its path from there, sorted by key.
Result<std::vector<ExportFile>> list_export(const std::filesystem::path& root);

// One line per file of the export (its key and a digest of its bytes): the
// build regenerates the table when this text changes.
Result<std::string> export_manifest(const std::filesystem::path& root);

struct GeneratedTable {
  std::string cpp_source;
  std::string asm_source;
  std::vector<std::uint8_t> blob;
};

// `table_name` names the accessor function in vantrel::context (and, made
// unique, the blob's symbol); `blob_path` is where the caller will write the
// blob for the assembler to include.
Result<GeneratedTable> generate_asset_table(const std::filesystem::path& export_root,
                                            std::string_view table_name,
                                            const std::filesystem::path& blob_path);

}  // namespace vantrel::tools
