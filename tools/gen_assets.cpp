// vantrel-gen-assets table EXPORT_DIR TABLE_NAME OUT_DIR
//   Compiles a static web export into OUT_DIR/TABLE_NAME.cpp (the key table
//   and script hashes), OUT_DIR/TABLE_NAME.S (links the streams in) and
//   OUT_DIR/TABLE_NAME.blob (the Brotli streams).
// vantrel-gen-assets scan EXPORT_DIR MANIFEST
//   Writes the export's manifest to MANIFEST, leaving the file untouched when
//   the export has not changed. The build runs this every time and regenerates
//   the table only when the manifest is newer: the export's file names change
//   with every web build, so a fixed list of dependencies would go stale.
#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "tools/asset_generator.h"

namespace {

namespace fs = std::filesystem;

// Written beside the target and renamed over it, so an interrupted build
// never leaves a half-written file that looks up to date.
vantrel::Status write_file(const fs::path& path, std::string_view bytes) {
  fs::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return vantrel::error("cannot write " + partial.string());
  }
  std::error_code ec;
  fs::rename(partial, path, ec);
  if (ec) return vantrel::error("cannot write " + path.string() + ": " + ec.message());
  return vantrel::ok_status();
}

vantrel::Status scan(const fs::path& export_dir, const fs::path& manifest_path) {
  auto listed = vantrel::tools::export_manifest(export_dir);
  // A missing export is reported by the table step, with the same text.
  const std::string manifest = listed ? *listed : "unreadable: " + listed.error_text() + "\n";
  std::ifstream in(manifest_path, std::ios::binary);
  const std::string previous((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.is_open() && previous == manifest) return vantrel::ok_status();
  return write_file(manifest_path, manifest);
}

vantrel::Status table(const fs::path& export_dir, const std::string& table_name,
                      const fs::path& out_dir) {
  const fs::path blob_path = out_dir / (table_name + ".blob");
  auto generated = vantrel::tools::generate_asset_table(export_dir, table_name, blob_path);
  if (!generated) return generated.error();
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  const std::string_view blob(reinterpret_cast<const char*>(generated->blob.data()),
                              generated->blob.size());
  // The blob goes first: the files that include it are what the build watches.
  const std::pair<fs::path, std::string_view> outputs[] = {
      {blob_path, blob},
      {out_dir / (table_name + ".S"), generated->asm_source},
      {out_dir / (table_name + ".cpp"), generated->cpp_source},
  };
  for (const auto& [path, bytes] : outputs) {
    if (auto written = write_file(path, bytes); !written) return written;
  }
  return vantrel::ok_status();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (!((mode == "table" && argc == 5) || (mode == "scan" && argc == 4))) {
    std::fprintf(stderr,
                 "usage: vantrel-gen-assets table EXPORT_DIR TABLE_NAME OUT_DIR\n"
                 "       vantrel-gen-assets scan EXPORT_DIR MANIFEST\n");
    return 2;
  }
  if (sodium_init() < 0) {
    std::fprintf(stderr, "vantrel-gen-assets: libsodium could not start\n");
    return 1;
  }
  const vantrel::Status done =
      mode == "scan" ? scan(argv[2], argv[3]) : table(argv[2], argv[3], fs::absolute(argv[4]));
  if (!done) {
    std::fprintf(stderr, "vantrel-gen-assets: %s\n", done.error_text().c_str());
    return 1;
  }
  return 0;
}
