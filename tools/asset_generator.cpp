#include "tools/asset_generator.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// The browser reads a page after turning CR LF and lone CR into LF, and the
// script text it hashes is the text after that step.
std::string normalize_newlines(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < html.size() && html[i + 1] == '\n') ++i;
    } else {
      out.push_back(html[i]);
    }
  }
  return out;
}

// Where the element's raw text ends: the first "</name" followed by a space,
// "/" or ">" (the only way such an element closes), or the end of the page.
std::size_t find_end_tag(std::string_view html, std::size_t from, std::string_view name) {
  const std::string opener = "</" + std::string(name);
  for (std::size_t at = from; at < html.size(); ++at) {
    if (html[at] != '<' || !starts_with_ignoring_case(html, at, opener)) continue;
    const std::size_t after = at + opener.size();
    if (after == html.size() || is_html_space(html[after]) || html[after] == '/' ||
        html[after] == '>') {
      return at;
    }
  }
  return html.size();
}

struct StartTag {
  std::string name;  // lower case
  bool has_src = false;
  std::size_t end = 0;  // just past the closing ">"
};

// Reads a start tag whose "<" is at `at` (the caller has seen a letter after
// it). Attribute values may be quoted and hold ">", so they are skipped whole.
StartTag read_start_tag(std::string_view html, std::size_t at) {
  StartTag tag;
  std::size_t i = at + 1;
  while (i < html.size() && !is_html_space(html[i]) && html[i] != '/' && html[i] != '>') {
    tag.name.push_back(lower(html[i++]));
  }
  while (i < html.size() && html[i] != '>') {
    if (is_html_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    std::string attribute;
    // An attribute name may begin with "=" but not continue with one.
    do {
      attribute.push_back(lower(html[i++]));
    } while (i < html.size() && !is_html_space(html[i]) && html[i] != '/' && html[i] != '>' &&
             html[i] != '=');
    if (attribute == "src") tag.has_src = true;
    while (i < html.size() && is_html_space(html[i])) ++i;
    if (i >= html.size() || html[i] != '=') continue;
    ++i;
    while (i < html.size() && is_html_space(html[i])) ++i;
    if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
      const std::size_t close = html.find(html[i], i + 1);
      i = close == std::string_view::npos ? html.size() : close + 1;
    } else {
      while (i < html.size() && !is_html_space(html[i]) && html[i] != '>') ++i;
    }
  }
  tag.end = i < html.size() ? i + 1 : html.size();
  return tag;
}

// Elements whose content is text up to their end tag: a "<script" inside one
// of them is not an element.
bool holds_raw_text(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kRawText = {
      "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"};
  return std::find(kRawText.begin(), kRawText.end(), name) != kRawText.end();
}

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return error("cannot read " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return error("cannot read " + path.string());
  return bytes;
}

Result<std::vector<std::uint8_t>> brotli_compress(std::string_view content, const fs::path& path) {
  std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(content.size()));
  std::size_t stream_size = stream.size();
  if (stream.empty() ||
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                            content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                            &stream_size, stream.data()) != BROTLI_TRUE) {
    return error("Brotli could not compress " + path.string());
  }
  stream.resize(stream_size);
  // The program trusts every stored stream to decompress to its file, so the
  // build proves it once here.
  std::string check(content.size(), '\0');
  std::size_t check_size = check.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &check_size,
                              reinterpret_cast<std::uint8_t*>(check.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      check_size != content.size() || check != content) {
    return error("the Brotli stream of " + path.string() + " does not give the file back");
  }
  return stream;
}

std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20 || byte >= 0x7f || c == '?') {
      // Three octal digits always end the escape, whatever follows.
      static constexpr char kOctal[] = "01234567";
      out += '\\';
      out += kOctal[(byte >> 6) & 7];
      out += kOctal[(byte >> 3) & 7];
      out += kOctal[byte & 7];
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

std::string asm_string_literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

bool is_identifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool has_extension(std::string_view key, std::string_view extension) {
  return key.size() > extension.size() && key.ends_with(extension);
}

struct Record {
  std::string key;
  std::uint32_t stream_offset = 0;
  std::uint32_t stream_size = 0;
  std::uint32_t content_size = 0;
  std::uint32_t page_hashes_first = 0;
  std::uint32_t page_hashes_count = 0;
};

void append_string_array(std::string& out, std::string_view name,
                         const std::vector<std::string>& items) {
  if (items.empty()) {
    out += "constexpr std::span<const std::string_view> " + std::string(name) + "{};\n";
    return;
  }
  out += "constexpr std::string_view " + std::string(name) + "[] = {\n";
  for (const auto& item : items) out += "    " + cpp_string_literal(item) + ",\n";
  out += "};\n";
}

// Quality 11 is slow (about a second per megabyte), so the distinct files
// are compressed on all cores; the result keeps the order of `contents`.
Result<std::vector<std::vector<std::uint8_t>>> compress_all(
    const std::vector<std::string>& contents, const std::vector<ExportFile>& files,
    const std::vector<std::size_t>& record_content) {
  std::vector<Result<std::vector<std::uint8_t>>> results(contents.size(),
                                                         std::vector<std::uint8_t>{});
  // A path to name in a failure: the first file with that content.
  std::vector<const fs::path*> paths(contents.size(), nullptr);
  for (std::size_t i = record_content.size(); i-- > 0;) paths[record_content[i]] = &files[i].path;

  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  {
    std::vector<std::jthread> pool;
    for (unsigned w = 0; w < workers; ++w) {
      pool.emplace_back([&] {
        for (std::size_t i = next++; i < contents.size(); i = next++) {
          results[i] = brotli_compress(contents[i], *paths[i]);
        }
      });
    }
  }
  std::vector<std::vector<std::uint8_t>> streams;
  streams.reserve(results.size());
  for (auto& result : results) {
    if (!result) return result.error();
    streams.push_back(std::move(result.value()));
  }
  return streams;
}

}  // namespace

std::string sha256_source(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size());
  std::array<char,
             sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)>
      base64{};
  sodium_bin2base64(base64.data(), base64.size(), digest.data(), digest.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64.data()) + "'";
}

std::vector<std::string> inline_script_texts(std::string_view page) {
  const std::string html = normalize_newlines(page);
  std::vector<std::string> scripts;
  std::size_t pos = 0;
  while (pos < html.size()) {
    const std::size_t lt = html.find('<', pos);
    if (lt == std::string::npos) break;
    if (html.compare(lt, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", lt + 4);
      pos = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    if (lt + 1 < html.size() && (html[lt + 1] == '!' || html[lt + 1] == '?')) {
      // Doctype or another declaration: ends at the next ">".
      const std::size_t close = html.find('>', lt);
      pos = close == std::string::npos ? html.size() : close + 1;
      continue;
    }
    if (lt + 1 >= html.size() || !is_ascii_alpha(html[lt + 1])) {
      pos = lt + 1;  // an end tag or a lone "<": nothing to collect
      continue;
    }
    const StartTag tag = read_start_tag(html, lt);
    pos = tag.end;
    if (tag.name != "script" && !holds_raw_text(tag.name)) continue;
    const std::size_t close = find_end_tag(html, tag.end, tag.name);
    if (tag.name == "script" && !tag.has_src) {
      scripts.push_back(html.substr(tag.end, close - tag.end));
    }
    pos = close;
  }
  return scripts;
}

Result<std::vector<ExportFile>> list_export(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    return error("the web export " + root.string() + " is not a folder");
  }
  std::vector<ExportFile> files;
  fs::recursive_directory_iterator it(root, ec);
  if (ec) return error("cannot list " + root.string() + ": " + ec.message());
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return error("cannot list " + root.string() + ": " + ec.message());
    if (!it->is_regular_file(ec)) continue;
    const fs::path relative = it->path().lexically_relative(root);
    files.push_back({"/" + relative.generic_string(), it->path()});
  }
  if (ec) return error("cannot list " + root.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const ExportFile& a, const ExportFile& b) { return a.key < b.key; });
  return files;
}

Result<std::string> export_manifest(const fs::path& root) {
  auto files = list_export(root);
  if (!files) return files.error();
  std::string manifest;
  for (const auto& file : *files) {
    auto content = read_file(file.path);
    if (!content) return content.error();
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(content->data()), content->size(),
                       nullptr, 0);
    std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    manifest += std::string(hex.data()) + " " + file.key + "\n";
  }
  return manifest;
}

Result<GeneratedTable> generate_asset_table(const fs::path& export_root,
                                            std::string_view table_name,
                                            const fs::path& blob_path) {
  if (!is_identifier(table_name)) {
    return error("the table name " + std::string(table_name) + " is not a C++ identifier");
  }
  auto files = list_export(export_root);
  if (!files) return files.error();
  // The page server falls back to the root page; an export without one is
  // the wrong folder or a broken build.
  const bool has_root_page = std::any_of(
      files->begin(), files->end(), [](const ExportFile& f) { return f.key == "/index.html"; });
  if (!has_root_page) return error("the web export " + export_root.string() + " has no index.html");

  GeneratedTable out;
  std::vector<Record> records;
  std::vector<std::string> global_hashes;
  std::vector<std::string> page_hashes;
  // Identical files share one stream: each distinct content is compressed
  // once, and every record names the index of its content.
  std::vector<std::string> contents;
  std::map<std::string_view, std::size_t> content_index;
  std::vector<std::size_t> record_content;
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();

  contents.reserve(files->size());  // content_index points into these strings
  for (const auto& file : *files) {
    auto content = read_file(file.path);
    if (!content) return content.error();
    if (content->size() > kLimit) return error(file.path.string() + " is too large to embed");
    Record record;
    record.key = file.key;
    record.content_size = static_cast<std::uint32_t>(content->size());
    if (has_extension(file.key, ".js")) global_hashes.push_back(sha256_source(*content));
    if (has_extension(file.key, ".html")) {
      record.page_hashes_first = static_cast<std::uint32_t>(page_hashes.size());
      for (const auto& script : inline_script_texts(*content)) {
        page_hashes.push_back(sha256_source(script));
      }
      record.page_hashes_count =
          static_cast<std::uint32_t>(page_hashes.size()) - record.page_hashes_first;
    }
    auto known = content_index.find(*content);
    if (known == content_index.end()) {
      contents.push_back(std::move(*content));
      known = content_index.emplace(contents.back(), contents.size() - 1).first;
    }
    record_content.push_back(known->second);
    records.push_back(std::move(record));
  }

  auto streams = compress_all(contents, *files, record_content);
  if (!streams) return streams.error();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> placed;  // offset, size per content
  for (const auto& stream : *streams) {
    if (out.blob.size() + stream.size() > kLimit) {
      return error("the web export is too large to embed");
    }
    placed.emplace_back(static_cast<std::uint32_t>(out.blob.size()),
                        static_cast<std::uint32_t>(stream.size()));
    out.blob.insert(out.blob.end(), stream.begin(), stream.end());
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::tie(records[i].stream_offset, records[i].stream_size) = placed[record_content[i]];
  }

  const std::string blob_symbol = "vantrel_asset_streams_" + std::string(table_name);
  std::string& cpp = out.cpp_source;
  cpp += "// Generated by vantrel-gen-assets from the web export. Do not edit.\n";
  cpp += "#include <cstdint>\n\n#include \"context/asset_table.h\"\n\n";
  cpp += "extern \"C\" const std::uint8_t " + blob_symbol + "[];\n\n";
  cpp += "namespace vantrel::context {\nnamespace {\n\n";
  append_string_array(cpp, "kGlobalScriptHashes", global_hashes);
  append_string_array(cpp, "kPageScriptHashes", page_hashes);
  cpp += "constexpr AssetRecord kRecords[] = {\n";
  for (const auto& r : records) {
    cpp += "    {" + cpp_string_literal(r.key) + ", " + std::to_string(r.stream_offset) + ", " +
           std::to_string(r.stream_size) + ", " + std::to_string(r.content_size) + ", " +
           std::to_string(r.page_hashes_first) + ", " + std::to_string(r.page_hashes_count) +
           "},\n";
  }
  cpp += "};\n\n}  // namespace\n\n";
  cpp += "const AssetTable& " + std::string(table_name) + "() {\n";
  cpp += "  static constexpr AssetTable kTable{kRecords, {" + blob_symbol + ", " +
         std::to_string(out.blob.size()) + "}, kGlobalScriptHashes, kPageScriptHashes};\n";
  cpp += "  return kTable;\n}\n\n}  // namespace vantrel::context\n";

  std::string& s = out.asm_source;
  s += "/* Generated by vantrel-gen-assets from the web export. Do not edit. */\n";
  s += "  .section .rodata." + blob_symbol + ",\"a\",@progbits\n";
  s += "  .globl " + blob_symbol + "\n";
  s += "  .type " + blob_symbol + ", @object\n";
  s += "  .p2align 4\n";
  s += blob_symbol + ":\n";
  s += "  .incbin " + asm_string_literal(blob_path.string()) + "\n";
  s += "  .size " + blob_symbol + ", . - " + blob_symbol + "\n";
  // Without this note the linker would mark the program's stack executable.
  s += "  .section .note.GNU-stack,\"\",@progbits\n";
  return out;
}

}  // namespace vantrel::tools
