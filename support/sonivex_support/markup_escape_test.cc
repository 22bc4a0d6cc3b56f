/*
 * Tests the three escapers against exact expected output. It also reads results back through the
 * suite's JSON and XML parsers, so escaped text must come back as its input, with U+FFFD where
 * bytes were invalid, both in text nodes and in attribute values.
 */
#include "sonivex_support/markup_escape.h"

#include <gtest/gtest.h>

#include <string>

#include "support/json_value.h"
#include "support/xml_tree.h"

namespace sonivex {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

TEST(MarkupEscapeTest, ValidUtf8KeepsGoodSequencesAndReplacesEachBadByte) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain.wav", "plain.wav"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"latin1 \xE9.wav", std::string("latin1 ") + kFffd + ".wav"},
      {"\x80", kFffd},                                                   // stray continuation byte
      {"\xC0\xAF", std::string(kFffd) + kFffd},                          // overlong "/"
      {"\xED\xA0\x80", std::string(kFffd) + kFffd + kFffd},              // surrogate U+D800
      {"\xF4\x90\x80\x80", std::string(kFffd) + kFffd + kFffd + kFffd},  // past U+10FFFF
      {"end\xE2\x82", std::string("end") + kFffd + kFffd},               // cut-off sequence
  };
  for (const Case& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

TEST(MarkupEscapeTest, JsonStringsReadBackAsTheirText) {
  // The texts include control bytes and DEL. json_string escapes only bytes below 0x20, so the
  // read-back also shows that DEL may stand raw in a literal.
  const std::string texts[] = {"ref.wav",      "a \"quoted\" name",
                               "back\\slash",  "tab\tnew\nline\r",
                               "\x01\x1f\x7f", "\b\f",
                               "caf\xC3\xA9",  ""};
  for (const std::string& text : texts) {
    const std::string literal = json_string(text);
    const auto value = testing::parse_json(literal);
    ASSERT_TRUE(value) << literal;
    EXPECT_EQ(value->as_string(), text) << literal;
  }
  EXPECT_EQ(json_string("a\"b\\c\n\x1b"), "\"a\\\"b\\\\c\\n\\u001b\"");
  EXPECT_EQ(json_string("x\xFFy"), std::string("\"x") + kFffd + "y\"");
}

TEST(MarkupEscapeTest, XmlTextIsWellFormedInTextAndAttributes) {
  EXPECT_EQ(xml_text("<a & 'b' \"c\">"), "&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;");
  EXPECT_EQ(xml_text("tab\tline\n"), "tab\tline\n");
  EXPECT_EQ(xml_text("bell\x07 esc\x1b"), std::string("bell") + kFffd + " esc" + kFffd);
  EXPECT_EQ(xml_text("\xEF\xBF\xBE"), kFffd);  // U+FFFE is no XML character
  // \x01 is a control byte and \xFE can start no UTF-8 sequence, so each becomes U+FFFD. The
  // markup characters must come back unchanged from both the attribute and the text node.
  const std::string name = "x<&>\"'\x01\xFE.wav";
  const std::string document =
      "<svg title=\"" + xml_text(name) + "\"><text>" + xml_text(name) + "</text></svg>";
  std::string error;
  const auto root = testing::parse_xml(document, &error);
  ASSERT_TRUE(root) << error;
  const std::string shown = std::string("x<&>\"'") + kFffd + kFffd + ".wav";
  EXPECT_EQ(root->attribute("title"), shown);
  EXPECT_EQ(root->children.at(0).text, shown);
}

}  // namespace
}  // namespace sonivex
