/*
 * Builds JSON text in a string buffer and keeps a stack of open containers, so that each value
 * gets its comma and its line break with two spaces of indent per level, or a comma and a space
 * inside one-line containers. Every value passes through before_value, which first hands a full
 * buffer to the sink (if one is set) and then either uses up a pending key or checks where the
 * value stands. Misuse is recorded once, as the first condition that failed. It is returned only
 * by finish(), so writing goes on after misuse and the output is still produced.
 */
#include "lib/src/json_writer.h"

#include <cmath>

#include "sonivex_support/markup_escape.h"
#include "sonivex_support/number_format.h"

namespace sonivex {

void JsonWriter::expect(bool condition, const char* text) {
  // Only the first failed condition is kept. Later failures leave misuse_ as it is, so finish()
  // names the earliest misuse.
  if (!condition && misuse_.ok()) misuse_ = Status::invariant(text);
}

void JsonWriter::new_line(size_t depth) {
  out_ += '\n';
  // Two spaces per level: depth 2 gives a line break followed by four spaces.
  out_.append(depth * 2, ' ');
}

void JsonWriter::before_value() {
  // Pieces go to the sink only here, as a value begins. A piece can therefore run past piece_
  // bytes by whatever keys, separators and brackets were appended since the last value.
  drain_full_piece();
  // A value right after a key follows its ": " directly and gets no separator of its own, because
  // key() already wrote it.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) {
    // drained_ takes part in the check, so a document whose first value already went to the sink
    // still counts as started.
    expect(nothing_written(), "assertion failed: a JSON document has one top-level value");
    return;
  }
  expect(!stack_.back().object, "assertion failed: a JSON object member needs a key");
  separate_entry();
}

void JsonWriter::separate_entry() {
  Container& top = stack_.back();
  if (top.count > 0) out_ += ',';
  if (top.one_line) {
    if (top.count > 0) out_ += ' ';
  } else {
    // The indent is the depth of the container the entry is in: members of a top-level object get
    // two spaces.
    new_line(stack_.size());
  }
  ++top.count;
}

void JsonWriter::key(std::string_view name) {
  expect(!stack_.empty() && stack_.back().object && !after_key_,
        "assertion failed: a JSON key belongs in an object");
  // Without an open container there is nothing to count the key in, so after recording the misuse
  // nothing is written.
  if (stack_.empty()) return;
  separate_entry();
  out_ += json_string(name);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::open(char bracket, bool object, Layout layout) {
  before_value();
  // One-line layout is inherited: anything opened inside a one-line container, or in a one-line
  // document, is one-line as well.
  const bool inside_one_line = !stack_.empty() && stack_.back().one_line;
  stack_.push_back(
      {object, one_line_document_ || inside_one_line || layout == Layout::kOneLine});
  out_ += bracket;
}

void JsonWriter::close(char bracket, bool object) {
  expect(!stack_.empty() && stack_.back().object == object && !after_key_,
         "assertion failed: JSON containers close in order");
  if (stack_.empty()) return;
  const Container top = stack_.back();
  stack_.pop_back();
  // An empty container closes right after its bracket ("[]"). A multi-line container with entries
  // closes on its own line, at the indent of its parent.
  if (top.count > 0 && !top.one_line) new_line(stack_.size());
  out_ += bracket;
}

void JsonWriter::begin_object(Layout layout) { open('{', true, layout); }
void JsonWriter::end_object() { close('}', true); }
void JsonWriter::begin_array(Layout layout) { open('[', false, layout); }
void JsonWriter::end_array() { close(']', false); }

void JsonWriter::string(std::string_view text) {
  before_value();
  out_ += json_string(text);
}

void JsonWriter::raw_number(const std::string& text) {
  before_value();
  out_ += text;
}

void JsonWriter::u64(uint64_t value) { raw_number(std::to_string(value)); }
void JsonWriter::i64(int64_t value) { raw_number(std::to_string(value)); }
// true, false and null go through the number path, so they are written without quotes.
void JsonWriter::boolean(bool value) { raw_number(value ? "true" : "false"); }
void JsonWriter::null() { raw_number("null"); }

void JsonWriter::f32(float value) {
  if (std::isfinite(value)) {
    raw_number(format_shortest(value));
  } else {
    string(format_shortest(value));  // "NaN", "inf", "-inf"
  }
}

void JsonWriter::f64(double value) {
  if (std::isfinite(value)) {
    raw_number(format_shortest(value));
  } else {
    string(format_shortest(value));
  }
}

void JsonWriter::drain_into(Sink sink, size_t piece) {
  sink_ = std::move(sink);
  piece_ = piece;
}

void JsonWriter::drain() {
  if (!sink_ || out_.empty()) return;
  // Only the first failure of the sink is kept. Later text is still counted and discarded, so
  // nothing_written() stays false.
  if (sink_failure_.ok()) sink_failure_ = sink_(out_);
  drained_ += out_.size();
  out_.clear();
}

void JsonWriter::drain_full_piece() {
  if (sink_ && out_.size() >= piece_) drain();
}

Result<std::string> JsonWriter::finish() {
  expect(stack_.empty() && !nothing_written(), "assertion failed: a JSON document is complete");
  // Misuse is reported before the final newline is added or anything more reaches the sink.
  if (!misuse_.ok()) return misuse_;
  out_ += "\n";
  if (!sink_) return std::move(out_);
  drain();
  if (!sink_failure_.ok()) return sink_failure_;
  // With a sink, the text has already been handed over, and the empty string marks success.
  return std::string();
}

}  // namespace sonivex
