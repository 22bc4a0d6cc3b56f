/* compare [--json] [--mld-max MLD] REF CUT
 *
 * Compares two WAV files through the C interface of the installed sonivex
 * library and prints what `sonivex-cli [--json -] [--mld-max MLD] REF CUT`
 * prints, on the same streams, ending with the same exit status: the text
 * report when the files differ (or the JSON document with --json), nothing
 * when they are bit-exact, "Error: <message>" for files that cannot be
 * compared, and the message of an unreadable or malformed file on standard
 * error (status 101).
 *
 *   cmake -S examples/c -B build/c -DCMAKE_PREFIX_PATH=<sonivex install prefix>
 *   cmake --build build/c
 *   build/c/compare examples/ref.wav examples/cut.wav
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sonivex/sonivex.h>

static int usage(const char* program) {
  fprintf(stderr, "usage: %s [--json] [--mld-max MLD] REF CUT\n", program);
  return 2;
}

int main(int argc, char** argv) {
  sonivex_compare_options options;
  sonivex_compare_options_init(&options);
  int json = 0;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    if (strcmp(argv[i], "--json") == 0) {
      json = 1;
    } else if (strcmp(argv[i], "--mld-max") == 0 && i + 1 < argc) {
      char* end = NULL;
      options.mld_max = strtof(argv[++i], &end);
      if (end == argv[i] || *end != '\0') return usage(argv[0]);
      options.has_mld_max = 1;
    } else {
      return usage(argv[0]);
    }
  }
  if (argc - i != 2) return usage(argv[0]);
  options.ref_wav = argv[i];
  options.cut_wav = argv[i + 1];

  sonivex_comparison* comparison = NULL;
  const sonivex_status status = sonivex_compare_files(&options, &comparison);
  if (comparison == NULL) {
    fputs("out of memory\n", stderr);
    return 101;
  }
  /* What goes to standard output: the JSON document or the text report. A
   * fatal failure has no text report; its message goes to standard error. */
  char* text = NULL;
  const sonivex_status rendered = json ? sonivex_comparison_json(comparison, &text)
                                       : sonivex_comparison_text_report(comparison, &text);
  if (text != NULL) fputs(text, stdout);
  sonivex_string_free(text);
  int exit_status = sonivex_comparison_exit_status(comparison);
  if (status != SONIVEX_STATUS_OK && status != SONIVEX_STATUS_REPORTED_ERROR) {
    fflush(stdout);
    fprintf(stderr, "%s\n", sonivex_comparison_message(comparison));
  } else if (rendered != SONIVEX_STATUS_OK) {
    fputs("out of memory\n", stderr);
    exit_status = 101;
  }
  sonivex_comparison_free(comparison);
  if (fflush(stdout) != 0) return 101;
  return exit_status;
}
