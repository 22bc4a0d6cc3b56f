// A streaming JSON writer for the diagnosis file: objects one member per
// line, indented by two spaces; containers asked for "on one line" (lists of
// numbers, ranges) stay on one line with everything inside them.
#ifndef SONIVEX_CLI_JSON_WRITER_H_
#define SONIVEX_CLI_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex {

class JsonWriter {
 public:
  enum class Layout { kLines, kOneLine };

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

  /// The document, ending with a newline; all containers must be closed.
  std::string finish();

 private:
  struct Container {
    bool object;
    bool one_line;
    size_t count = 0;
  };

  void before_value();
  void open(char bracket, bool object, Layout layout);
  void close(char bracket, bool object);
  void new_line(size_t depth);
  void raw_number(const std::string& text);

  std::string out_;
  std::vector<Container> stack_;
  bool after_key_ = false;
};

}  // namespace sonivex

#endif  // SONIVEX_CLI_JSON_WRITER_H_
