// What the tests need of the copy's compressed values: the text a stored
// frame holds, and text that compresses poorly, for bounds on stored bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "storage/stored_frame.h"

namespace vantrel::testing {

// The text of a stored value's plain bytes, which must be a frame.
inline std::string opened_text(std::string plain) {
  EXPECT_TRUE(storage::is_frame(plain)) << "not compressed";
  auto text =
      storage::text_of_stored(std::move(plain), std::numeric_limits<std::size_t>::max(), "");
  EXPECT_TRUE(text) << text.error_text();
  return text ? *text : std::string();
}

// Letters and digits drawn at random from `seed`: JSON-safe text that
// compresses to about three quarters of its size, no better.
inline std::string incompressible_text(std::size_t size, unsigned seed) {
  static constexpr std::string_view kSymbols =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::mt19937 generator(seed);
  std::string text(size, '\0');
  for (auto& c : text) c = kSymbols[generator() % kSymbols.size()];
  return text;
}

}  // namespace vantrel::testing
