/*
 * Tests the strict JSON reader. One document holding every value type checks three things: numbers
 * keep their text, escapes resolve, and paths walk nested objects. A list of malformed texts and a
 * pair of deeply nested arrays check what the reader refuses.
 */
#include "suite/src/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace sonivex::suite {
namespace {

TEST(JsonReaderTest, ReadsValuesKeepingNumbersAsWritten) {
  const Result<JsonNode> json = parse_json_value(
      R"( {"a": [1, -0.000001, 3e38, null, true, false], "s": "t\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00",
           "o": {"deep": {"x": "y"}}} )");
  ASSERT_TRUE(json.ok()) << json.status().message();
  const JsonNode* a = json->find("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->items.size(), 6u);
  EXPECT_EQ(a->items[0].text, "1");
  EXPECT_EQ(a->items[1].text, "-0.000001");
  EXPECT_EQ(a->items[2].text, "3e38");
  EXPECT_EQ(a->items[3].type, JsonNode::Type::kNull);
  EXPECT_TRUE(a->items[4].boolean);
  EXPECT_EQ(a->items[5].type, JsonNode::Type::kBool);
  EXPECT_FALSE(a->items[5].boolean);
  EXPECT_EQ(json->find("s")->text, "t\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  ASSERT_NE(json->at_path("o.deep.x"), nullptr);
  EXPECT_EQ(json->at_path("o.deep.x")->text, "y");
  EXPECT_EQ(json->at_path("o.deep.z"), nullptr);
  // A path that runs through a string rather than an object finds nothing.
  EXPECT_EQ(json->at_path("s.x"), nullptr);
}

TEST(JsonReaderTest, RefusesWhatIsNotStrictJson) {
  const char* bad[] = {
      "",
      "{",
      "{\"a\": 1,}",
      "[1 2]",
      "{\"a\": 1, \"a\": 2}",
      "{a: 1}",
      "01",
      "1.",
      "-",
      "1e",
      "NaN",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"tab\there\"",
      "\"\xff\"",
      "\"\\x41\"",
      "[1] [2]",
      "tru",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_json_value(text).ok());
  }
  // 65 levels is one past the limit and must fail, while 64 levels just fits.
  std::string deep(65, '[');
  deep += std::string(65, ']');
  EXPECT_FALSE(parse_json_value(deep).ok());
  std::string fine(64, '[');
  fine += std::string(64, ']');
  EXPECT_TRUE(parse_json_value(fine).ok());
}

}  // namespace
}  // namespace sonivex::suite
