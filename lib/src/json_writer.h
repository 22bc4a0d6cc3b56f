// A streaming JSON writer for the diagnosis file: objects one member per
// line, indented by two spaces; containers asked for "on one line" (lists of
// numbers, ranges) stay on one line with everything inside them.
#ifndef SONIVEX_LIB_JSON_WRITER_H_
#define SONIVEX_LIB_JSON_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sonivex/json_layout.h"
#include "sonivex/status.h"

namespace sonivex {

/// Misuse (a value without a key in an object, containers closed out of
/// order, an unfinished document) is kept and reported by finish() as an
/// invariant failure.
class JsonWriter {
 public:
  enum class Layout { kLines, kOneLine };

  /// kOneLine writes the whole document on one line, as JSON Lines want it.
  explicit JsonWriter(JsonLayout document = JsonLayout::kIndented)
      : one_line_document_(document == JsonLayout::kOneLine) {}

  void begin_object(Layout layout = Layout::kLines);
  void end_object();
  void begin_array(Layout layout = Layout::kLines);
  void end_array();

  /// The name of the next member of the current object.
  void key(std::string_view name);

  void string(std::string_view text);
  void u64(uint64_t value);
  void i64(int64_t value);
  void boolean(bool value);
  void null();
  /// The shortest decimal form that reads back as the same value. JSON has
  /// no NaN or infinity: those are written as the strings "NaN", "inf" and
  /// "-inf".
  void f32(float value);
  void f64(double value);

  /// Where a long document goes while it is written, instead of into one
  /// string: told the text in pieces of about `piece` bytes, in order; the
  /// first failure it returns stops the writing.
  using Sink = std::function<Status(std::string_view)>;
  void drain_into(Sink sink, size_t piece = size_t{1} << 16);

  /// The document, ending with a newline; all containers must be closed.
  /// With a sink, the sink gets the rest of the document and the string is
  /// empty; a failure of the sink is the result.
  Result<std::string> finish();

 private:
  struct Container {
    bool object;
    bool one_line;
    size_t count = 0;
  };

  void before_value();
  // The comma and line break (or space, on one line) before the current
  // container's next entry.
  void separate_entry();
  void open(char bracket, bool object, Layout layout);
  void close(char bracket, bool object);
  void new_line(size_t depth);
  void raw_number(const std::string& text);
  void expect(bool condition, const char* text);
  bool nothing_written() const { return out_.empty() && drained_ == 0; }
  void drain_full_piece();
  void drain();

  bool one_line_document_ = false;
  Status misuse_;
  std::string out_;
  std::vector<Container> stack_;
  bool after_key_ = false;
  Sink sink_;
  size_t piece_ = 0;
  uint64_t drained_ = 0;  // bytes handed to the sink
  Status sink_failure_;
};

}  // namespace sonivex

#endif  // SONIVEX_LIB_JSON_WRITER_H_
