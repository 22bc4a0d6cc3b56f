#include "src/report.h"

#include <cmath>

namespace sonivex {

float Report::overall_mld() const {
  float overall = 0.0f;
  for (size_t i = 0; i < channels.size(); ++i) {
    const float max = channels[i].mld ? channels[i].mld->max : 0.0f;
    if (std::isnan(max)) return max;
    if (i == 0 || max > overall) overall = max;
  }
  return overall;
}

}  // namespace sonivex
