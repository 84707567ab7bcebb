// The shop copy's values (the snapshot row, shop.db and each change set of
// the journal) are kept compressed: the plain bytes inside the protection are
// a frame, which is the mark, the size of the text it holds (8 bytes, least
// significant first) and a Brotli stream of the text. A year of a
// wholesaler's bills is JSON that compresses several-fold, so the same
// stored bound holds that many more years of them.
//
// Values written before the copy was compressed hold the text itself. The
// mark tells the two apart: it starts with a NUL byte, which no JSON text
// (nor the plain "{" pass-through) can start with.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.h"

struct BrotliEncoderStateStruct;

namespace vantrel::storage {

inline constexpr std::string_view kFrameMark{"\0TVBR1\n", 7};
inline constexpr std::size_t kFrameHead = kFrameMark.size() + 8;

inline constexpr std::string_view kCouldNotCompress = "Could not compress the shop's data";
inline constexpr std::string_view kCouldNotDecompress =
    "Stored shop data could not be decompressed";

// How hard every value is compressed. A fold passes over the whole shop
// again each time the journal outgrows its share, so this is the fastest
// quality that keeps nearly all of the gain: on a generated year of a
// wholesaler's bills (201 MB of JSON), quality 4 stored 19x smaller at about
// 120 MB/s, where 3 stored 11x and 5 was a third slower for the same size.
inline constexpr int kFrameQuality = 4;

// Text that the fastest quality cannot bring below half its size gains next
// to nothing from a slower one: non-repeating text, or data that was
// compressed already (pictures carried as Base64). On 12 MB of such text
// quality 4 stored 0.756 of it and quality 1 0.754, five times faster. A
// frame's first megabyte is tried at quality 1 (a few milliseconds), and such
// text is compressed at quality 1 throughout; a shop's JSON, which that try
// brings to about a tenth, keeps kFrameQuality.
inline constexpr int kPoorTextQuality = 1;
inline constexpr std::size_t kQualityProbeBytes = std::size_t{1} << 20;

// The quality for a text that begins with `sample`: kPoorTextQuality when
// the sample is at least kQualityProbeBytes long and compresses to more than
// half its size at that quality, else `quality`.
int frame_quality_for(std::string_view sample, int quality = kFrameQuality);

// Whether a stored value's plain bytes are a frame (by its mark alone).
bool is_frame(std::string_view value);

// What a frame may hold and grow to: past `max_frame` bytes it fails with
// `frame_error`, past `max_text` bytes of text with `text_error`.
struct FrameBounds {
  std::size_t max_frame;
  std::string frame_error;
  std::size_t max_text;
  std::string text_error;
};

// Compresses a text handed over in pieces into a frame that stands `front`
// bytes into the answer, with `back` spare bytes after it: the room the
// protection needs around the value, so the frame is protected in place.
class FrameWriter {
 public:
  explicit FrameWriter(std::size_t front, FrameBounds bounds, int quality = kFrameQuality);

  Status write(std::string_view piece);
  // The finished value (front room, frame, back room); the writer is spent.
  Result<std::string> finish(std::size_t back);
  std::size_t text_size() const { return text_size_; }

 private:
  Status pump(bool finishing, std::string_view input);

  struct EncoderFree {
    void operator()(BrotliEncoderStateStruct* state) const;
  };
  std::unique_ptr<BrotliEncoderStateStruct, EncoderFree> encoder_;
  std::string out_;
  std::size_t front_;
  std::size_t text_size_ = 0;
  int quality_;
  FrameBounds bounds_;
};

// The frame for `plain` at once, laid out as FrameWriter lays it out.
Result<std::string> compress_to_frame(std::string_view plain, std::size_t front, std::size_t back,
                                      const FrameBounds& bounds);

// The size of the text a frame holds; an error for a frame too short to have
// its head (kCouldNotDecompress), or one declaring more than `max_text`
// (`text_error`).
Result<std::size_t> frame_text_size(std::string_view frame, std::size_t max_text,
                                    std::string_view text_error);

// Decompresses `frame` into `text`, which must be exactly the size the frame
// declares; a stream that is damaged, or holds more or less than that, fails
// with kCouldNotDecompress.
Status decompress_frame_into(std::string_view frame, std::span<char> text);

// The text of a stored value's plain bytes: a frame decompressed (within
// `max_text`), anything else as it stands.
Result<std::string> text_of_stored(std::string plain, std::size_t max_text,
                                   std::string_view text_error);

}  // namespace vantrel::storage
