/* The C interface of the sonivex comparison library: compare a reference WAV
 * file (or samples in memory) with the output of a decoder under test (the
 * "cut") the way sonivex-cli does, with the same numbers and the same texts,
 * from C or from any language that calls C (MATLAB, Rust, Go, C#, ...).
 *
 * Conventions for every function below:
 *   - Nothing here ends the process, prints, or keeps state between calls.
 *   - A `sonivex_status` tells how a call ended. A failure's exact message
 *     (the text sonivex-cli prints for it) is kept by the handle the call
 *     returns, or handed out as a library-owned string.
 *   - Strings going in are UTF-8 and NUL-terminated; they are read during
 *     the call only. Strings coming out (`char**` arguments) are owned by the
 *     caller once returned and freed with sonivex_string_free(). Strings
 *     returned as `const char*` belong to the handle they came from and live
 *     as long as it.
 *   - Structs going in start with `struct_size`, set by their *_init()
 *     function to the size this header knows. A library built from a later
 *     header reads only the fields a caller's size covers, so callers built
 *     against this header keep working.
 *   - Handles are opaque. A handle may be read from several threads at once;
 *     independent calls (different handles) may run on different threads at
 *     once.
 *   - A NULL handle where one is expected is an invalid argument: functions
 *     returning a status say SONIVEX_STATUS_INVALID_ARGUMENT, the others
 *     return the value documented for it.
 */
#ifndef SONIVEX_SONIVEX_H_
#define SONIVEX_SONIVEX_H_

#include <stddef.h>
#include <stdint.h>

#include "sonivex/export.h"

#ifndef SONIVEX_C_API
#define SONIVEX_C_API SONIVEX_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The version of this interface: raised when a function or a field is added. */
#define SONIVEX_C_API_VERSION 1

/** How a call ended. */
typedef enum sonivex_status {
  /** Success. */
  SONIVEX_STATUS_OK = 0,
  /** Inputs that are consistent but cannot be compared: another sample rate,
   *  another channel count, lengths or a trace that do not fit. sonivex-cli
   *  prints "Error: <message>" on standard output and ends with status 1. */
  SONIVEX_STATUS_REPORTED_ERROR = 1,
  /** An input that cannot be read or is malformed, an output (the error
   *  pattern file) that cannot be written, memory that cannot be had.
   *  sonivex-cli prints the message on standard error and ends with
   *  status 101. */
  SONIVEX_STATUS_FATAL = 2,
  /** A broken internal invariant; the message is the failed condition.
   *  sonivex-cli prints it on standard error and ends with status 101. */
  SONIVEX_STATUS_INVARIANT = 3,
  /** The caller's mistake: a NULL pointer where one is needed, a struct
   *  size this library does not know, options that do not go together. The
   *  command-line equivalent is a usage error (status 2). */
  SONIVEX_STATUS_INVALID_ARGUMENT = 4
} sonivex_status;

/** Why files that differ pass. */
typedef enum sonivex_acceptance {
  SONIVEX_ACCEPTED_BY_NONE = 0,    /**< they do not (or they are bit-exact) */
  SONIVEX_ACCEPTED_BY_MLD_MAX = 1, /**< the overall MLD is at most mld_max */
  SONIVEX_ACCEPTED_BY_NO_FAIL = 2  /**< no_fail was set */
} sonivex_acceptance;

/** The version of the library, e.g. "0.4.0+ivas", as sonivex-cli --version
 *  names it. Static storage; never NULL. */
SONIVEX_C_API const char* sonivex_version(void);

/** The SONIVEX_C_API_VERSION the library was built with. A caller built
 *  against a later header can check it before using newer functions. */
SONIVEX_C_API int sonivex_c_api_version(void);

/** Frees a string the library handed out. NULL is allowed (nothing
 *  happens). */
SONIVEX_C_API void sonivex_string_free(char* text);

/* ------------------------------------------------------------------------ */
/* Comparing                                                                */

/** Every setting of a comparison, one field per sonivex-cli option. Set it
 *  up with sonivex_compare_options_init(), then change what differs. Text
 *  fields are NULL when not given. */
typedef struct sonivex_compare_options {
  size_t struct_size;           /**< sizeof(sonivex_compare_options) */
  const char* ref_wav;          /**< reference WAV file (a name only for samples) */
  const char* cut_wav;          /**< WAV file under test (a name only for samples) */
  uint32_t frame_size_ms;       /**< -f, --frame-size-ms; default 20 */
  double playback_level;        /**< --mld-playback-level in dB; default 92 */
  int has_mld_max;              /**< nonzero: mld_max is given */
  float mld_max;                /**< --mld-max: files that differ pass at most at this
                                     overall MLD; a NaN lets nothing pass */
  int no_fail;                  /**< --no-fail: files that differ pass */
  int ignore_scaled;            /**< --ignore-scaled */
  const char* ref_jbm_trace;    /**< --ref-jbm-trace (needs cut_jbm_trace) */
  const char* cut_jbm_trace;    /**< --cut-jbm-trace */
  const char* cut_jbm_trace_epf;/**< --cut-jbm-trace-epf: error pattern file written
                                     from cut_jbm_trace (needs cut_jbm_trace) */
  const char* tsm_trace;        /**< --tsm-trace (not with a JBM trace) */
  /** Run the loudness model for bit-exact inputs too, for their per-segment
   *  values: what sonivex-cli does for --per-segment and --plot. Default 0. */
  int evaluate_bit_exact;
  uint32_t jobs;                /**< -j, --jobs: threads for the loudness model;
                                     default 1; results do not depend on it */
} sonivex_compare_options;

/** Sets `options` to sonivex-cli's defaults and its struct_size to this
 *  header's size. `options` must not be NULL. */
SONIVEX_C_API void sonivex_compare_options_init(sonivex_compare_options* options);

/** Samples in memory as a WAV file holds them once read: interleaved, one
 *  float per sample, frame after frame; integer PCM scaled as the WAV reader
 *  does (16-bit by the float nearest 1/32767, 24-bit by the float nearest
 *  1/8388607). The stored format takes part in bit-exactness, as between two
 *  files. */
typedef struct sonivex_samples {
  size_t struct_size;      /**< sizeof(sonivex_samples) */
  const float* samples;    /**< frames × channels values; may be NULL when frames is 0 */
  size_t frames;           /**< samples per channel */
  uint16_t channels;       /**< at least 1; default 1 */
  uint32_t sample_rate;    /**< Hz; default 48000 */
  uint16_t bits_per_sample;/**< 16, 24 or 32; default 32 */
  int is_float;            /**< nonzero: 32-bit IEEE float (default), else integer PCM */
} sonivex_samples;

/** Sets `samples` to one channel of 48 kHz float and no samples, with this
 *  header's struct_size. `samples` must not be NULL. */
SONIVEX_C_API void sonivex_samples_init(sonivex_samples* samples);

/** One comparison's outcome: a finished comparison or its failure. */
typedef struct sonivex_comparison sonivex_comparison;

/** Compares the files named by options->ref_wav and options->cut_wav with
 *  the traces the options name, writing the error pattern file when asked.
 *
 *  @param options    the settings; not NULL, ref_wav and cut_wav not NULL.
 *  @param comparison receives a new handle holding the outcome, whatever the
 *                    status (NULL only when `comparison` itself is NULL or
 *                    memory for the handle could not be had). Free it with
 *                    sonivex_comparison_free().
 *  @return SONIVEX_STATUS_OK when the files were compared (bit-exact or
 *          not: see sonivex_comparison_exit_status()), else the failure's
 *          kind; sonivex_comparison_message() gives its text. */
SONIVEX_C_API sonivex_status sonivex_compare_files(const sonivex_compare_options* options,
                                                   sonivex_comparison** comparison);

/** Compares samples in memory. The samples are read during the call only.
 *  options->ref_wav and options->cut_wav name the two sides in the reports
 *  (NULL: "ref" and "cut"); traces the options name are read from files.
 *  Returns as sonivex_compare_files(). */
SONIVEX_C_API sonivex_status sonivex_compare_samples(const sonivex_samples* ref,
                                                     const sonivex_samples* cut,
                                                     const sonivex_compare_options* options,
                                                     sonivex_comparison** comparison);

/** Frees a comparison. NULL is allowed. */
SONIVEX_C_API void sonivex_comparison_free(sonivex_comparison* comparison);

/** The outcome's status: what the comparing call returned. */
SONIVEX_C_API sonivex_status sonivex_comparison_status(const sonivex_comparison* comparison);

/** The failure's exact message, "" after success. Owned by the handle.
 *  For a NULL handle: "no comparison". */
SONIVEX_C_API const char* sonivex_comparison_message(const sonivex_comparison* comparison);

/** sonivex-cli's exit status for this outcome: 0 bit-exact or accepted, 1
 *  the files differ or a reported error, 101 a fatal or invariant failure,
 *  2 an invalid argument (and a NULL handle). */
SONIVEX_C_API int sonivex_comparison_exit_status(const sonivex_comparison* comparison);

/** 1 when the inputs are bit-exact, else 0 (also after a failure). */
SONIVEX_C_API int sonivex_comparison_bit_exact(const sonivex_comparison* comparison);

/** The overall MLD: the largest channel maximum, 0 for bit-exact inputs, NaN
 *  when a channel's maximum is NaN, and NaN after a failure. */
SONIVEX_C_API float sonivex_comparison_overall_mld(const sonivex_comparison* comparison);

/** What let files that differ pass. SONIVEX_ACCEPTED_BY_NONE after a
 *  failure. */
SONIVEX_C_API sonivex_acceptance sonivex_comparison_accepted_by(
    const sonivex_comparison* comparison);

/** Channels compared; 0 after a failure. */
SONIVEX_C_API uint16_t sonivex_comparison_channels(const sonivex_comparison* comparison);

/** The number of 2 ms loudness segments the comparison evaluated for
 *  `channel`: 0 when the loudness model did not run (bit-exact inputs
 *  without evaluate_bit_exact), after a failure, or for a channel out of
 *  range. */
SONIVEX_C_API size_t sonivex_comparison_segment_count(const sonivex_comparison* comparison,
                                                      uint16_t channel);

/** Copies at most `capacity` per-segment MLD values of `channel` into
 *  `values` (a NaN for a skipped segment) and returns how many were copied.
 *  `values` may be NULL only when `capacity` is 0. */
SONIVEX_C_API size_t sonivex_comparison_segment_mld(const sonivex_comparison* comparison,
                                                    uint16_t channel, float* values,
                                                    size_t capacity);

/* ------------------------------------------------------------------------ */
/* Texts of a comparison. Each sets *text to a new string (free it with      */
/* sonivex_string_free()) and returns SONIVEX_STATUS_OK, or returns a       */
/* failure and sets *text to NULL. `text` must not be NULL.                 */

/** The JSON document sonivex-cli --json writes for this outcome, ending with
 *  a newline: the full diagnosis, or for a failure the short document with
 *  its message and the verdict "error" or "fatal". Fails for an invalid
 *  argument (no document describes it) with that status. */
SONIVEX_C_API sonivex_status sonivex_comparison_json(const sonivex_comparison* comparison,
                                                     char** text);

/** What sonivex-cli prints on standard output for this outcome without
 *  --per-segment, --print-ctest-measurement and --json: the text report
 *  for files that differ, "" for bit-exact files, "Error: <message>\n" for
 *  a reported error. A fatal, invariant or invalid-argument outcome prints
 *  nothing on standard output: its status is returned. */
SONIVEX_C_API sonivex_status sonivex_comparison_text_report(const sonivex_comparison* comparison,
                                                            char** text);

/** The per-segment table sonivex-cli --per-segment prints: the header, then
 *  one row per segment (the header alone when the loudness model did not
 *  run). Fails for an outcome that is a failure, with its status. */
SONIVEX_C_API sonivex_status sonivex_comparison_per_segment_table(
    const sonivex_comparison* comparison, char** text);

/** The line sonivex-cli --print-ctest-measurement prints, with its newline.
 *  Fails for an outcome that is a failure, with its status. */
SONIVEX_C_API sonivex_status sonivex_comparison_ctest_measurement(
    const sonivex_comparison* comparison, char** text);

/** The SVG document sonivex-cli --plot writes. Needs the per-segment values:
 *  bit-exact inputs compared without evaluate_bit_exact give
 *  SONIVEX_STATUS_INVALID_ARGUMENT. Fails for an outcome that is a failure,
 *  with its status. */
SONIVEX_C_API sonivex_status sonivex_comparison_plot_svg(const sonivex_comparison* comparison,
                                                         char** text);

/* ------------------------------------------------------------------------ */
/* The loudness model alone                                                 */

/** The model's sample rate, samples per frame (2 ms) and bands. */
#define SONIVEX_LOUDNESS_SAMPLE_RATE 48000
#define SONIVEX_LOUDNESS_FRAME_SAMPLES 96
#define SONIVEX_LOUDNESS_BANDS 40

/** The specific loudness of one channel: frames × 40 bands (50 Hz to
 *  18 kHz), frame after frame. */
typedef struct sonivex_loudness sonivex_loudness;

/** The loudness of `count` samples of one channel of 48 kHz audio (full
 *  scale ±1.0) played at `playback_level` dB (sonivex-cli's default: 92).
 *
 *  @param samples  read during the call only; may be NULL when count is 0.
 *  @param loudness receives a new handle whatever the status (NULL only
 *                  when `loudness` is NULL or memory for the handle could
 *                  not be had). Free it with sonivex_loudness_free().
 *  @return SONIVEX_STATUS_OK, or SONIVEX_STATUS_FATAL for a channel too long
 *          for the model (more than 2^31 - 961 samples) or memory that
 *          cannot be had; sonivex_loudness_message() gives its text. */
SONIVEX_C_API sonivex_status sonivex_loudness_compute(const float* samples, size_t count,
                                                      double playback_level,
                                                      sonivex_loudness** loudness);

/** Frees a loudness handle. NULL is allowed. */
SONIVEX_C_API void sonivex_loudness_free(sonivex_loudness* loudness);

/** The failure's exact message, "" after success. Owned by the handle. */
SONIVEX_C_API const char* sonivex_loudness_message(const sonivex_loudness* loudness);

/** Frames (rows); frame f stands for samples [96·f, 96·f + 96). 0 after a
 *  failure. */
SONIVEX_C_API size_t sonivex_loudness_frames(const sonivex_loudness* loudness);

/** Bands (columns): 40 after success, 0 after a failure. */
SONIVEX_C_API size_t sonivex_loudness_bands(const sonivex_loudness* loudness);

/** frames × bands values, frame after frame; owned by the handle. NULL after
 *  a failure or when there are no frames. */
SONIVEX_C_API const float* sonivex_loudness_values(const sonivex_loudness* loudness);

#ifdef __cplusplus
}
#endif

#endif /* SONIVEX_SONIVEX_H_ */
