// Numbers as the SVG plots write them: coordinates to one decimal, and the
// steps of an axis or colour scale. Shared by the MLD curve and the band view
// so that both parts of one plot round alike.
#ifndef SONIVEX_LIB_SVG_NUMBERS_H_
#define SONIVEX_LIB_SVG_NUMBERS_H_

#include <cmath>
#include <cstdio>
#include <string>

namespace sonivex {

/// A coordinate or length with one decimal ("%.1f").
inline std::string svg_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

/// 1, 2 or 5 times a power of ten, at least `raw` (1 for a value that is
/// not positive and finite).
inline double nice_step(double raw) {
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;
  if (fraction <= 1) return magnitude;
  if (fraction <= 2) return 2 * magnitude;
  if (fraction <= 5) return 5 * magnitude;
  return 10 * magnitude;
}

}  // namespace sonivex

#endif  // SONIVEX_LIB_SVG_NUMBERS_H_
