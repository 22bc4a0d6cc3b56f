/*
 * Checks the writer's layout, number formatting and misuse reporting by comparing finished text
 * with exact expected strings. The first test covers multi-line objects, an empty array, a
 * one-line array and an object forced onto one line inside it. The float test reads the text back
 * with a JSON parser to show that the shortest forms keep both value and sign. The misuse test
 * feeds each wrong sequence of calls to a fresh writer and expects finish() to return kInvariant
 * with the message of the condition that was broken.
 */
#include "lib/src/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "support/json_value.h"
#include "support/status_testing.h"

namespace sonivex {
namespace {

using Layout = JsonWriter::Layout;

TEST(JsonWriterTest, ObjectsOneMemberPerLineAndOneLineContainers) {
  JsonWriter json;
  json.begin_object();
  json.key("name");
  // The quote inside the value must come out escaped as \" in the expected text.
  json.string("a\"b");
  json.key("empty");
  json.begin_array();
  // An array with no entries is closed right after its bracket, on the key's line, even though its
  // layout is multi-line.
  json.end_array();
  json.key("values");
  // The members of the object inside this array are separated by ", " rather than by line breaks,
  // which shows that the one-line layout is inherited.
  json.begin_array(Layout::kOneLine);
  json.u64(1);
  json.null();
  json.begin_object();  // inside a one-line array: one line too
  json.key("start");
  json.u64(0);
  json.key("end");
  json.u64(96);
  json.end_object();
  json.end_array();
  json.key("nested");
  // A nested multi-line object indents its member by four spaces and closes at the two-space
  // indent of its parent.
  json.begin_object();
  json.key("flag");
  json.boolean(false);
  json.end_object();
  json.end_object();
  EXPECT_EQ(json.finish().value(),
            "{\n"
            "  \"name\": \"a\\\"b\",\n"
            "  \"empty\": [],\n"
            "  \"values\": [1, null, {\"start\": 0, \"end\": 96}],\n"
            "  \"nested\": {\n"
            "    \"flag\": false\n"
            "  }\n"
            "}\n");
}

TEST(JsonWriterTest, FloatsAtFullPrecisionAndNonFiniteAsStrings) {
  const float values[] = {0.1f,
                          1.0f / 3.0f,
                          -0.0f,
                          3e38f,
                          1e-30f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  JsonWriter json;
  json.begin_array(Layout::kOneLine);
  // The eight floats take indices 0 to 7. The last three are non-finite and come out as quoted
  // strings.
  for (float v : values) json.f32(v);
  json.f64(92.0);
  json.f64(0.1);
  json.i64(-1);
  json.end_array();
  ASSERT_OK_AND_ASSIGN(const std::string text, json.finish());
  // -0.0f must keep its sign as "-0", and 1/3 needs eight significant digits to read back as the
  // same float.
  EXPECT_EQ(text.substr(0, 25), "[0.1, 0.33333334, -0, 300");
  // 92.0 is written without a fractional part, and the double 0.1 stays "0.1" rather than showing
  // a float's rounding error.
  EXPECT_NE(text.find(", \"NaN\", \"inf\", \"-inf\", 92, 0.1, -1]\n"), std::string::npos) << text;

  const auto value = testing::parse_json(text);
  ASSERT_TRUE(value) << text;
  // Only indices 0 to 4 are finite numbers. The NaN and infinities at 5 to 7 are strings, so the
  // f64 values sit at 8 and 9.
  for (size_t i = 0; i < 5; ++i) {
    const float read = (*value)[i].as_f32();
    EXPECT_EQ(read, values[i]) << i;
    // signbit is compared separately because -0.0f == 0.0f, so EXPECT_EQ alone would not catch a
    // lost sign.
    EXPECT_EQ(std::signbit(read), std::signbit(values[i])) << i;
  }
  EXPECT_EQ((*value)[8].as_f64(), 92.0);
  EXPECT_EQ((*value)[9].as_f64(), 0.1);
}

TEST(JsonWriterTest, OneLineDocument) {
  // A one-line document flattens every container, including those opened with the default kLines
  // layout.
  JsonWriter json(JsonLayout::kOneLine);
  json.begin_object();
  json.key("a");
  json.begin_array();
  json.u64(1);
  json.u64(2);
  json.end_array();
  json.key("b");
  json.begin_object();
  json.end_object();
  json.end_object();
  EXPECT_EQ(json.finish().value(), "{\"a\": [1, 2], \"b\": {}}\n");
}

// Misuse does not stop anything: finish() reports the first misuse as an
// invariant failure with the broken condition.
TEST(JsonWriterTest, MisuseIsReportedByFinish) {
  struct Case {
    const char* name;
    std::function<void(JsonWriter&)> write;
    const char* message;
  };
  // Each case's writer keeps going after the misuse. Only the first broken condition appears in
  // the status.
  const Case cases[] = {
      {"nothing written", [](JsonWriter&) {}, "assertion failed: a JSON document is complete"},
      {"unclosed object", [](JsonWriter& json) { json.begin_object(); },
       "assertion failed: a JSON document is complete"},
      {"two top-level values",
       [](JsonWriter& json) {
         // The second top-level value fails the check that nothing has been written yet.
         json.u64(1);
         json.u64(2);
       },
       "assertion failed: a JSON document has one top-level value"},
      {"member without a key",
       [](JsonWriter& json) {
         json.begin_object();
         // A value directly inside an object, without a key, breaks the key rule even though
         // end_object then closes in order.
         json.u64(1);
         json.end_object();
       },
       "assertion failed: a JSON object member needs a key"},
      {"key in an array",
       [](JsonWriter& json) {
         json.begin_array();
         json.key("a");
         json.end_array();
       },
       "assertion failed: a JSON key belongs in an object"},
      {"key outside any container", [](JsonWriter& json) { json.key("a"); },
       "assertion failed: a JSON key belongs in an object"},
      {"two keys in a row",
       [](JsonWriter& json) {
         json.begin_object();
         json.key("a");
         // A second key while the first still waits for its value fails the !after_key_ part of
         // the key check.
         json.key("b");
       },
       "assertion failed: a JSON key belongs in an object"},
      {"array closed as an object",
       [](JsonWriter& json) {
         json.begin_array();
         json.end_object();
       },
       "assertion failed: JSON containers close in order"},
      {"object closed after a key",
       [](JsonWriter& json) {
         json.begin_object();
         json.key("a");
         // Closing while a key waits for its value counts as a close out of order.
         json.end_object();
       },
       "assertion failed: JSON containers close in order"},
      {"close without an open container", [](JsonWriter& json) { json.end_array(); },
       "assertion failed: JSON containers close in order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh writer per case, so that one case's recorded misuse cannot mask the next.
    JsonWriter json;
    c.write(json);
    EXPECT_STATUS(json.finish(), kInvariant, c.message);
  }
}

}  // namespace
}  // namespace sonivex
