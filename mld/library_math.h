// The C library's log10 and pow as the loudness model calls them: the
// spreading factors 4800 times each per 40 ms frame, after the filter bank the
// largest cost of the model; the loudness stage up to 800 times x^0.23.
//
// With glibc on x86-64 the calls go straight to the library's computing
// entry points (__log10_finite, __pow_finite), skipping the wrappers that
// only check the result to set errno. The values are the library's own, bit
// for bit: the entry points are used only after they have given exactly the
// results of std::log10 and std::pow on probe arguments from the whole range
// the stages pass (zero, subnormal, ordinary and huge levels, infinity and
// not-a-number; slopes from 4 to beyond underflow; loudness bases above 1,
// negative or not-a-number). Elsewhere, in a build with SONIVEX_STANDARD_MATH,
// or if the probe fails, std::log10 and std::pow themselves. Whether the
// direct entry points still pay is measured by BM_LibraryMath in
// bench/peaq_engine_bench.cc, which runs the spreading's calls both ways.
#ifndef SONIVEX_MLD_LIBRARY_MATH_H_
#define SONIVEX_MLD_LIBRARY_MATH_H_

namespace mld {

struct LibraryMath {
  double (*log10)(double);
  double (*pow)(double, double);
  bool direct;  // the wrapper-free entry points are in use
};

/// Resolved and probed on first use (thread-safe); the same afterwards.
const LibraryMath& library_math();

/// std::log10 and std::pow behind the same pointers.
LibraryMath standard_math();

/// Whether `math` gives bit for bit the results of std::log10 and std::pow
/// on the probe arguments.
bool matches_standard_math(const LibraryMath& math);

}  // namespace mld

#endif  // SONIVEX_MLD_LIBRARY_MATH_H_
