// A small XML reader for tests: checks that a document is well-formed
// (one root element, matching tags, quoted and unique attributes, only the
// predefined entities and character references, no stray "<" or "&", valid
// UTF-8, no characters XML forbids) and gives its element tree, so that
// tests can look into the SVG the program writes.
#ifndef SONIVEX_TESTS_SUPPORT_XML_TREE_H_
#define SONIVEX_TESTS_SUPPORT_XML_TREE_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::testing {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // values with entities resolved
  std::vector<XmlElement> children;
  std::string text;  // character data directly inside, entities resolved

  /// The attribute's value, or "" when it is not there.
  std::string attribute(const std::string& key) const;

  /// This element and every element below it, in document order, whose
  /// name is `name` and, if `css_class` is not empty, whose "class"
  /// attribute is `css_class`.
  std::vector<const XmlElement*> find_all(std::string_view name,
                                          std::string_view css_class = {}) const;
};

/// The root element of a well-formed document, or nothing with the reason
/// in `error`.
std::optional<XmlElement> parse_xml(std::string_view text, std::string* error = nullptr);

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_XML_TREE_H_
