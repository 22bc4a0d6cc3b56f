#include "mld/library_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__GLIBC__) && defined(__x86_64__) && !defined(SONIVEX_STANDARD_MATH)
#include <dlfcn.h>
#define SONIVEX_GLIBC_ENTRY_POINTS 1
#endif

namespace mld {
namespace {

double standard_log10(double x) { return std::log10(x); }
double standard_pow(double x, double y) { return std::pow(x, y); }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Band levels (squared magnitudes: never negative) and slopes (at least 4,
// up to infinity for a level of zero) as the stage meets them, with the
// edges of each range.
constexpr double kLevels[] = {0.0,    4.9e-324, 2.2e-308, 1e-300, 3.3e-17, 1e-9, 0.0123,
                              0.5,    1.0,      1.0000001, 2.0,   10.0,    1e5,  123456.789,
                              3.7e9,  1e10,     6.02e23,  1e100,  1.7e308, kInf, kNan};
constexpr double kSlopes[] = {4.0,  4.000000000000001, 4.25,  5.5,    7.1,    9.999, 12.0,
                              17.3, 24.0,              28.61, 31.125, 47.0,   100.0, 1000.0,
                              8000.0, 9000.0,          9500.0, 1e6,   1e300,  kInf};
// Bases of pow: the spreading's own (0.92185...) among others.
constexpr double kBases[] = {0.08025812752234776, 0.5, 0.9218514353475774, 0.999};
// The loudness stage's x^0.23: x above 1 up to infinity, negative, or
// not-a-number.
constexpr double kLoudnessBases[] = {1.0000000000000002, 1.5,  2.0,    3.75, 10.0,  123.456,
                                     1e6,                1e30, 1e300,  kInf, -0.5,  -1e10,
                                     -kInf,              kNan};
constexpr double kLoudnessExponent = 0.23;

bool same_bits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Read through a volatile so that no call is evaluated at compile time: the
// comparison is between the library's two entry points at run time.
double opaque(double x) {
  volatile double v = x;
  return v;
}

LibraryMath resolve() {
  const LibraryMath standard = standard_math();
#ifdef SONIVEX_GLIBC_ENTRY_POINTS
  void* log10_entry = dlvsym(RTLD_DEFAULT, "__log10_finite", "GLIBC_2.15");
  void* pow_entry = dlvsym(RTLD_DEFAULT, "__pow_finite", "GLIBC_2.15");
  if (log10_entry != nullptr && pow_entry != nullptr) {
    const LibraryMath direct{reinterpret_cast<double (*)(double)>(log10_entry),
                             reinterpret_cast<double (*)(double, double)>(pow_entry), true};
    if (matches_standard_math(direct)) return direct;
  }
#endif
  return standard;
}

}  // namespace

LibraryMath standard_math() { return {standard_log10, standard_pow, false}; }

bool matches_standard_math(const LibraryMath& math) {
  for (const double level : kLevels) {
    const double x = opaque(level);
    if (!same_bits(math.log10(x), std::log10(x))) return false;
  }
  for (const double b : kBases) {
    for (const double slope : kSlopes) {
      const double base = opaque(b), y = opaque(slope);
      if (!same_bits(math.pow(base, y), std::pow(base, y))) return false;
    }
  }
  for (const double b : kLoudnessBases) {
    const double base = opaque(b), y = opaque(kLoudnessExponent);
    if (!same_bits(math.pow(base, y), std::pow(base, y))) return false;
  }
  return true;
}

const LibraryMath& library_math() {
  static const LibraryMath math = resolve();
  return math;
}

}  // namespace mld
