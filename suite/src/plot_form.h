// Whether an SVG text read from a shard line is of the form the suite's
// plots have, so that the merge publishes no markup that is not the suite's
// own: a plot from another hand could carry a script, an event handler, a
// foreign object or an external reference into a reviewer's browser or a CI
// server's attachment view.
#ifndef SONIVEX_SUITE_PLOT_FORM_H_
#define SONIVEX_SUITE_PLOT_FORM_H_

#include <optional>
#include <string>
#include <string_view>

namespace sonivex::suite {

/// Nothing when `svg` is of the plot's form: the XML declaration, then only
/// the elements svg, title, g, text, tspan and shapes (rect, line, polyline,
/// polygon, path, circle) with presentation attributes, attribute values of
/// numbers, names and colours (no ':' or '/', so no reference to anything
/// outside), character data with no markup but entities; no comment, no
/// processing instruction, no DOCTYPE, no CDATA. Else what is wrong first.
std::optional<std::string> plot_form_fault(std::string_view svg);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_PLOT_FORM_H_
