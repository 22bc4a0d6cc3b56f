// Reads headerless audio fixtures made by sox (see the scripts beside them).
#ifndef SONIVEX_TESTS_SUPPORT_RAW_AUDIO_H_
#define SONIVEX_TESTS_SUPPORT_RAW_AUDIO_H_

#include <string>
#include <vector>

namespace sonivex::testing {

/// Signed 16-bit little-endian samples as floats, each divided by 32768.
std::vector<float> read_raw_s16(const std::string& path);

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_RAW_AUDIO_H_
