#include "cli/src/output_paths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/src/cli_arguments.h"
#include "cli/src/usage.h"
#include "lib/src/platform/file_io.h"
#include "lib/src/quote.h"
#include "sonivex/excerpt.h"

namespace sonivex {
namespace {

struct NamedFile {
  std::string argument;  // display name: '--json <FILE>', '<CUT_WAV_FILENAME>'
  std::string path;      // as given
};

// Where a name leads: the file itself when it exists, else the absolute path
// it would be created at (existing directories and links resolved).
struct Identity {
  std::optional<platform::FileIdentity> file;  // when it exists
  std::string resolved;
};

Identity identity_of(const std::string& path) {
  Identity id;
  id.file = platform::file_identity(path);
  if (id.file) return id;
  std::error_code error;
  // Names are UTF-8 on every system (not the Windows code page).
  const std::filesystem::path name(std::u8string(path.begin(), path.end()));
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  if (error) return id;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  const std::u8string text = (error ? absolute : canonical).lexically_normal().u8string();
  id.resolved.assign(text.begin(), text.end());
  return id;
}

bool same_file(const Identity& a, const Identity& b) {
  if (a.file && b.file) return a.file->regular && b.file->regular && *a.file == *b.file;
  if (a.file || b.file) return false;
  return !a.resolved.empty() && a.resolved == b.resolved;
}

std::string option_name(ArgumentId id) { return display_name(argument_info(id)); }

}  // namespace

std::string file_in_directory(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  if (last == '/' || last == '\\') return dir + name;
  return dir + "/" + name;
}

std::optional<UsageError> find_output_overwriting_a_file(const CliOptions& options) {
  std::vector<NamedFile> inputs = {
      {positional_display_name(kRefWavValueName), options.ref_wav_filename},
      {positional_display_name(kCutWavValueName), options.cut_wav_filename},
  };
  if (options.ref_jbm_trace) {
    inputs.push_back({option_name(ArgumentId::kRefJbmTrace), *options.ref_jbm_trace});
  }
  if (options.cut_jbm_trace) {
    inputs.push_back({option_name(ArgumentId::kCutJbmTrace), *options.cut_jbm_trace});
  }
  if (options.tsm_trace) inputs.push_back({option_name(ArgumentId::kTsmTrace), *options.tsm_trace});

  std::vector<NamedFile> outputs;
  if (options.plot) outputs.push_back({option_name(ArgumentId::kPlot), *options.plot});
  // "--json -" is standard output, not a file.
  if (options.json && !json_to_stdout(options)) {
    outputs.push_back({option_name(ArgumentId::kJson), *options.json});
  }
  if (options.cut_jbm_trace_epf) {
    outputs.push_back({option_name(ArgumentId::kCutJbmTraceEpf), *options.cut_jbm_trace_epf});
  }
  if (options.excerpt) {
    for (const char* name : {kRefExcerptFileName, kCutExcerptFileName}) {
      outputs.push_back({option_name(ArgumentId::kExcerpt), file_in_directory(*options.excerpt, name)});
    }
  }

  std::vector<Identity> input_ids;
  for (const NamedFile& input : inputs) input_ids.push_back(identity_of(input.path));
  std::vector<Identity> output_ids;
  for (const NamedFile& output : outputs) {
    const Identity id = identity_of(output.path);
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (same_file(id, input_ids[i])) {
        return UsageError{usage_error_text("The argument '" + output.argument +
                                           "' would overwrite the input file of '" +
                                           inputs[i].argument + "': " + quote(output.path))};
      }
    }
    for (size_t i = 0; i < output_ids.size(); ++i) {
      if (same_file(id, output_ids[i])) {
        return UsageError{usage_error_text("The argument '" + output.argument +
                                           "' would write the same file as '" +
                                           outputs[i].argument + "': " + quote(output.path))};
      }
    }
    output_ids.push_back(id);
  }
  return std::nullopt;
}

}  // namespace sonivex
