/*
 * Checks quote() against a table of texts and their expected quoted forms: plain and empty names,
 * each escaped character, control bytes, valid UTF-8 passed through, and malformed UTF-8 written
 * byte by byte.
 */
#include "sonivex_support/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace sonivex {
namespace {

struct QuoteCase {
  std::string text;
  std::string quoted;
};

TEST(QuoteTest, EscapesWhatWouldBreakTheMessage) {
  // The expected forms are raw literals, so each backslash in them is the one quote() must write;
  // the UTF-8 row uses an ordinary literal so its bytes stay raw.
  const QuoteCase cases[] = {
      {"ref.wav", R"("ref.wav")"},
      {"", R"("")"},
      {"dir/a b.wav", R"("dir/a b.wav")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\x.wav", R"("C:\\x.wav")"},
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01\x1b\x1f\x7f", R"("\u{1}\u{1b}\u{1f}\u{7f}")"},
      {"'single' ~", R"("'single' ~")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xFF", R"("\xFF")"},
      {"x\xE2\x82", R"("x\xE2\x82")"},             // sequence cut short
      {"\xC0\xAF", R"("\xC0\xAF")"},               // overlong form of '/'
      {"\xED\xA0\x80", R"("\xED\xA0\x80")"},       // UTF-16 surrogate
      {"\xF4\x90\x80\x80", R"("\xF4\x90\x80\x80")"},  // above U+10FFFF
      {"\x80z", R"("\x80z")"},                     // stray continuation byte
  };
  // Streaming the expected form makes a failing row name itself.
  for (const QuoteCase& c : cases) EXPECT_EQ(quote(c.text), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace sonivex
