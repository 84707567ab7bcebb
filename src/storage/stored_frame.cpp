/*
 * Packs text into frames and unpacks them again with Brotli. FrameWriter owns one encoder. Its
 * constructor reserves the caller's front room and the frame head. Write feeds each piece through
 * pump, which appends the encoder's output as it appears and checks the frame and text bounds as
 * it goes. Finish ends the stream, fills the 8-byte size into the head and adds the back room.
 * Reading goes the other way: frame_text_size reads the declared size from the head so that the
 * caller can size a buffer, and decompress_frame_into fills that buffer in one decoder call and
 * demands an exact fit.
 */
#include "storage/stored_frame.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace vantrel::storage {
namespace {

// Brotli's largest window of the standard format: matches as far back as
// 16 MiB, so records of one kind far apart in a large shop still share.
constexpr int kWindowBits = BROTLI_MAX_WINDOW_BITS;

// Writes the size least significant byte first, so 258 becomes 02 01 followed by six zero bytes.
void put_size(char* at, std::uint64_t size) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
}

// Reads from the last byte to the first and shifts each one in below those already read, which
// undoes put_size: 02 01 00 00 00 00 00 00 gives 1*256 + 2 = 258.
std::uint64_t get_size(const char* at) {
  std::uint64_t size = 0;
  for (int i = 7; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(at[i]);
  return size;
}

// Frees the decoder that decompress_frame_into holds in a unique_ptr, on every return path.
struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

void FrameWriter::EncoderFree::operator()(BrotliEncoderStateStruct* state) const {
  BrotliEncoderDestroyInstance(state);
}

// Only the mark is checked, so a value shorter than the head can still count as a frame;
// frame_text_size is what turns such a value away.
bool is_frame(std::string_view value) { return value.starts_with(kFrameMark); }

// Short samples, and qualities already at or below the poor-text one, come back unchanged.
// Otherwise the first MiB is compressed once at kPoorTextQuality with the default window. If it
// comes out at 600,000 bytes, which is more than 524,288, the result is kPoorTextQuality; at
// 100,000 bytes the asked quality stays. If Brotli fails, the asked quality also stays.
int frame_quality_for(std::string_view sample, int quality) {
  if (quality <= kPoorTextQuality || sample.size() < kQualityProbeBytes) return quality;
  sample = sample.substr(0, kQualityProbeBytes);
  std::string out(BrotliEncoderMaxCompressedSize(sample.size()), '\0');
  std::size_t size = out.size();
  if (BrotliEncoderCompress(kPoorTextQuality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            sample.size(), reinterpret_cast<const std::uint8_t*>(sample.data()),
                            &size, reinterpret_cast<std::uint8_t*>(out.data())) == BROTLI_FALSE) {
    return quality;
  }
  return size > sample.size() / 2 ? kPoorTextQuality : quality;
}

// An encoder that could not be created stays null here and shows up as kCouldNotCompress at the
// first write. out_ starts as front_ zero bytes plus the head; the mark is copied in now, and the
// size bytes stay zero until finish.
FrameWriter::FrameWriter(std::size_t front, FrameBounds bounds, int quality)
    : encoder_(BrotliEncoderCreateInstance(nullptr, nullptr, nullptr)),
      front_(front),
      quality_(quality),
      bounds_(std::move(bounds)) {
  if (encoder_) {
    BrotliEncoderSetParameter(encoder_.get(), BROTLI_PARAM_QUALITY,
                              static_cast<std::uint32_t>(quality));
    BrotliEncoderSetParameter(encoder_.get(), BROTLI_PARAM_LGWIN, kWindowBits);
  }
  out_.assign(front_ + kFrameHead, '\0');
  kFrameMark.copy(out_.data() + front_, kFrameMark.size());
}

// Loops until the encoder has taken all of the input, or when finishing until it has ended the
// stream, and drains output after each call. The encoder is given no buffer of its own (no_room is
// 0), so all output comes through BrotliEncoderTakeOutput.
Status FrameWriter::pump(bool finishing, std::string_view input) {
  if (!encoder_) return error(std::string(kCouldNotCompress));
  std::size_t available = input.size();
  const auto* next = reinterpret_cast<const std::uint8_t*>(input.data());
  const auto operation = finishing ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
  for (;;) {
    std::size_t no_room = 0;
    if (!BrotliEncoderCompressStream(encoder_.get(), operation, &available, &next, &no_room,
                                     nullptr, nullptr)) {
      return error(std::string(kCouldNotCompress));
    }
    // The bound counts the head but not the front room: with front_ 32 and max_frame 1000, out_
    // may grow to 1032 bytes.
    while (BrotliEncoderHasMoreOutput(encoder_.get())) {
      std::size_t size = 0;
      const std::uint8_t* bytes = BrotliEncoderTakeOutput(encoder_.get(), &size);
      // Checked as it grows: a copy that cannot be stored is given up on
      // before it takes the memory of a whole one.
      if (out_.size() - front_ + size > bounds_.max_frame) return error(bounds_.frame_error);
      out_.append(reinterpret_cast<const char*>(bytes), size);
    }
    if (finishing ? BrotliEncoderIsFinished(encoder_.get()) : available == 0) return ok_status();
  }
}

Status FrameWriter::write(std::string_view piece) {
  // text_size_ never exceeds max_text, so this subtraction cannot wrap. With max_text 100 and 90
  // already taken, a piece of 11 bytes is refused and the encoder never sees it.
  if (piece.size() > bounds_.max_text - text_size_) return error(bounds_.text_error);
  // The quality may change only before the encoder has taken any text.
  if (text_size_ == 0 && encoder_) {
    // Only the first non-empty piece is probed, so a first piece shorter than kQualityProbeBytes
    // keeps the quality the writer was given.
    const int quality = frame_quality_for(piece, quality_);
    if (quality != quality_) {
      quality_ = quality;
      BrotliEncoderSetParameter(encoder_.get(), BROTLI_PARAM_QUALITY,
                                static_cast<std::uint32_t>(quality));
    }
  }
  text_size_ += piece.size();
  return pump(false, piece);
}

Result<std::string> FrameWriter::finish(std::size_t back) {
  // The size goes into the head only once the stream is done, so it is the sum of every piece
  // written. After the encoder is reset, any later write or finish fails with kCouldNotCompress.
  if (auto finished = pump(true, {}); !finished) return finished.error();
  encoder_.reset();
  put_size(out_.data() + front_ + kFrameMark.size(), text_size_);
  out_.append(back, '\0');
  return std::move(out_);
}

// Uses kFrameQuality, so a large enough text is still probed and may drop to kPoorTextQuality.
Result<std::string> compress_to_frame(std::string_view plain, std::size_t front, std::size_t back,
                                      const FrameBounds& bounds) {
  FrameWriter writer(front, bounds);
  if (auto written = writer.write(plain); !written) return written.error();
  return writer.finish(back);
}

Result<std::size_t> frame_text_size(std::string_view frame, std::size_t max_text,
                                    std::string_view text_error) {
  if (frame.size() < kFrameHead || !is_frame(frame)) return error(std::string(kCouldNotDecompress));
  // Read only after the length and the mark have been checked, so the 8 size bytes are really
  // there.
  const std::uint64_t size = get_size(frame.data() + kFrameMark.size());
  if (size > max_text) return error(std::string(text_error));
  return static_cast<std::size_t>(size);
}

Status decompress_frame_into(std::string_view frame, std::span<char> text) {
  // Unlike frame_text_size, this checks no mark: it skips the head and decodes whatever follows
  // it.
  if (frame.size() < kFrameHead) return error(std::string(kCouldNotDecompress));
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return error(std::string(kCouldNotDecompress));
  const std::string_view stream = frame.substr(kFrameHead);
  std::size_t available_in = stream.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::size_t available_out = text.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(text.data());
  const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
  // Exactly the declared text and the whole stream: a stream that would go
  // on past the room is as damaged as one that ends short.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 0) {
    return error(std::string(kCouldNotDecompress));
  }
  return ok_status();
}

Result<std::string> text_of_stored(std::string plain, std::size_t max_text,
                                   std::string_view text_error) {
  // A value without the mark is returned as it was read, which keeps values written before
  // compression readable. A frame is sized from its head, held within max_text and then filled in
  // place.
  if (!is_frame(plain)) return plain;
  auto size = frame_text_size(plain, max_text, text_error);
  if (!size) return size.error();
  std::string text(*size, '\0');
  if (auto opened = decompress_frame_into(plain, text); !opened) return opened.error();
  return text;
}

}  // namespace vantrel::storage
