// compare_pairs REF CUT [REF CUT ...]
//
// Compares each pair of WAV files in this one process and prints, for each
// pair in the given order, the JSON document that `sonivex-cli --json` would
// write for it, on one line. A pair that cannot be compared (a file missing or
// malformed, files of another sample rate, ...) gets a document that carries
// its error, and the next pair is compared all the same.
//
// Exit status: 0 when every pair was compared, whether its files are
// bit-exact or differ (the documents tell which); 1 when at least one pair
// failed to compare; 2 for an odd number of file names (a usage line on
// standard error).
#include <cstdio>
#include <string>

#include <sonivex/compare.h>
#include <sonivex/json_report.h>

int main(int argc, char** argv) {
  if (argc < 3 || (argc - 1) % 2 != 0) {
    std::fprintf(stderr, "usage: %s REF CUT [REF CUT ...]\n", argc > 0 ? argv[0] : "compare_pairs");
    return 2;
  }
  int exit_status = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    sonivex::CompareOptions options;
    options.ref_wav = argv[i];
    options.cut_wav = argv[i + 1];
    // sonivex-cli --json collects the band figures for its document; so does
    // this program, so that both write the same document.
    options.band_figures = true;
    const sonivex::Result<sonivex::Comparison> result = sonivex::compare_files(options);
    const sonivex::Result<std::string> document =
        sonivex::json_document(options, result, sonivex::JsonLayout::kOneLine);
    if (!document.ok()) {  // only a broken invariant of the JSON writer
      std::fprintf(stderr, "%s\n", document.status().message().c_str());
      return 1;
    }
    std::fputs(document->c_str(), stdout);
    if (!result.ok()) exit_status = 1;
  }
  return std::fflush(stdout) == 0 ? exit_status : 1;
}
