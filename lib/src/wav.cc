#include "src/wav.h"

#include "src/fatal.h"

namespace sonivex {

WavData WavData::read(const std::string& path) { fatal("not implemented: " + path); }

std::vector<float> WavData::channel(uint16_t i) const {
  check(i < channels, "assertion failed: i < channels");
  std::vector<float> out;
  out.reserve(len());
  for (size_t k = i; k < samples.size(); k += channels) out.push_back(samples[k]);
  return out;
}

}  // namespace sonivex
