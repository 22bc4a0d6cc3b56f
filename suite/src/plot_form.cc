/*
 * Checks an SVG text against the suite's plot form in one forward pass. FormCheck requires the
 * fixed declaration and svg start tag, then walks the bytes, handing each '<' to tag() and each
 * '&' to entity_length. It keeps a stack of open element names that closing tags must match in
 * order. attributes() accepts only listed names with double-quoted values from a narrow character
 * set. The first fault stops the pass and is returned with its byte offset, and plot_form_fault
 * builds a fresh checker for each call.
 */
#include "plot_form.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace sonivex::suite {
namespace {

// Matched literally rather than parsed, because its xmlns value holds ':' and '/', which
// attributes() refuses in any value; the svg element's remaining attributes are read from just
// after it.
constexpr std::string_view kStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ";

// The plot's elements, and shapes of the same harmless kind.
constexpr std::array<std::string_view, 11> kElements = {
    "svg", "title", "g", "rect", "line", "polyline", "polygon", "path", "circle", "text", "tspan"};

// The plot's attributes, and presentation attributes of the same kind.
constexpr std::array<std::string_view, 33> kAttributes = {
    "width",  "height",      "viewBox",        "font-family", "font-size",   "font-weight",
    "x",      "y",           "x1",             "y1",          "x2",          "y2",
    "cx",     "cy",          "r",              "points",      "fill",        "stroke",
    "stroke-width", "stroke-linejoin", "paint-order", "text-anchor", "transform", "class", "id",
    "d", "stroke-dasharray", "stroke-linecap", "stroke-opacity", "fill-opacity", "opacity",
    "dominant-baseline", "font-style"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Numbers, lists of them, names, colours, "rotate(...)": nothing that can
// name a place (':' or '/') or start markup.
bool is_value_char(char c) {
  return is_name_char(c) || c == ' ' || c == '.' || c == ',' || c == '#' || c == '%' ||
         c == '(' || c == ')' || c == '_';
}

// "&lt;", "&#8211;"... at `text`: the length of the entity, or 0.
size_t entity_length(std::string_view text) {
  // `text` starts at the '&', and the ';' must lie 2 to 10 bytes on, so "&;" and long runs are
  // refused. For "&#x41;", end is 5, the name "#x41" is hex with digits "41", and 6 is returned.
  // The hex marker must be a lowercase 'x'.
  const size_t end = text.find(';');
  if (end == std::string_view::npos || end < 2 || end > 10) return 0;
  const std::string_view name = text.substr(1, end - 1);
  if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos") return end + 1;
  if (name.front() != '#') return 0;
  const bool hex = name.size() > 1 && name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  for (const char c : digits) {
    const bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!ok) return 0;
  }
  return end + 1;
}

class FormCheck {
 public:
  explicit FormCheck(std::string_view svg) : svg_(svg) {}

  std::optional<std::string> run() {
    if (!svg_.starts_with(kStart)) return "it does not start as the suite's plots do";
    pos_ = kStart.size();
    open_.push_back("svg");
    if (auto fault = attributes("svg")) return fault;
    while (pos_ < svg_.size()) {
      const char c = svg_[pos_];
      if (c == '<') {
        if (auto fault = tag()) return fault;
      } else if (c == '&') {
        const size_t length = entity_length(svg_.substr(pos_));
        if (length == 0) return at("a '&' that starts no entity");
        pos_ += length;
      } else if (c == '>') {
        return at("a '>' outside a tag");
      } else {
        ++pos_;
      }
      // Stops as soon as the svg element closes, so whatever follows is only checked as trailing
      // whitespace.
      if (open_.empty()) break;
    }
    if (!open_.empty()) return "the element \"" + open_.back() + "\" is not closed";
    while (pos_ < svg_.size() && (svg_[pos_] == '\n' || svg_[pos_] == ' ')) ++pos_;
    // Only newlines and spaces may follow the closing svg tag, so markup appended after it is
    // refused here.
    if (pos_ != svg_.size()) return at("text after the svg element");
    return std::nullopt;
  }

 private:
  std::string at(const std::string& what) const {
    return what + " at byte " + std::to_string(pos_);
  }

  std::string name() {
    const size_t start = pos_;
    while (pos_ < svg_.size() && is_name_char(svg_[pos_])) ++pos_;
    return std::string(svg_.substr(start, pos_ - start));
  }

  std::optional<std::string> tag() {
    ++pos_;  // '<'
    const bool closing = pos_ < svg_.size() && svg_[pos_] == '/';
    if (closing) ++pos_;
    const std::string element = name();
    // Markup starting "<!" or "<?" (comments, CDATA, DOCTYPE, processing instructions) yields an
    // empty name, since '!' and '?' are not name characters.
    if (element.empty()) return at("markup that is no element (a comment, a declaration)");
    if (!listed(kElements, element)) return at("the element \"" + element.substr(0, 40) + "\"");
    if (closing) {
      // A closing tag must match the innermost open element, which keeps nesting intact, and its
      // '>' must follow the name with no space.
      if (open_.empty() || open_.back() != element) return at("a closing tag of no open element");
      open_.pop_back();
      if (pos_ >= svg_.size() || svg_[pos_] != '>') return at("'>' expected");
      ++pos_;
      return std::nullopt;
    }
    // run() already pushed the root, so any further svg start tag is refused.
    if (element == "svg") return at("a second svg element");
    open_.push_back(element);
    return attributes(element);
  }

  // After the element's name: attributes up to ">" or "/>".
  std::optional<std::string> attributes(const std::string& element) {
    for (;;) {
      while (pos_ < svg_.size() && svg_[pos_] == ' ') ++pos_;
      if (pos_ >= svg_.size()) return at("an unfinished tag");
      if (svg_[pos_] == '>') {
        ++pos_;
        return std::nullopt;
      }
      if (svg_.substr(pos_, 2) == "/>") {
        pos_ += 2;
        // A self-closing tag closes the element that tag() pushed just before calling here.
        open_.pop_back();
        return std::nullopt;
      }
      // Any other byte here, such as a newline, a tab or a quote, gives an empty name, which is
      // not listed and so is refused.
      const std::string attribute = name();
      if (!listed(kAttributes, attribute)) {
        return at("the attribute \"" + attribute.substr(0, 40) + "\" of \"" + element + "\"");
      }
      if (svg_.substr(pos_, 2) != "=\"") return at("'=\"' expected");
      pos_ += 2;
      const size_t end = svg_.find('"', pos_);
      if (end == std::string_view::npos) return at("an unfinished attribute value");
      for (; pos_ < end; ++pos_) {
        if (!is_value_char(svg_[pos_])) return at("a value that is no number, name or colour");
      }
      ++pos_;
    }
  }

  // A view, so the checked text must outlive the checker.
  std::string_view svg_;
  size_t pos_ = 0;
  // Names of the elements open at pos_, innermost last; run() fails unless this stack is empty
  // when the text ends.
  std::vector<std::string> open_;
};

}  // namespace

std::optional<std::string> plot_form_fault(std::string_view svg) { return FormCheck(svg).run(); }

}  // namespace sonivex::suite
