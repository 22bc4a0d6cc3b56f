#include "sonivex_support/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace sonivex {
namespace {

// RFC 4648's test vectors, both ways, and every byte value through a round
// trip at each padding length.
TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (size_t cut = 0; cut < 3; ++cut) {
    const std::string bytes = all.substr(cut);
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
  }
}

// Only the canonical text is read: a line's text decodes to one byte
// sequence, and anything else is refused rather than guessed at.
TEST(Base64Test, RefusesTextThatIsNotCanonicalBase64) {
  for (const char* text : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zh==", "Zm9=", "Zm 9v",
                           "Zm9v\n", "Zg==Zm9v", "Zm9-", "Zm9_", "Zm=v", "\xc3\xa9xyz"}) {
    EXPECT_FALSE(base64_decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace sonivex
