#include "sonivex_support/output_conflict.h"

#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "sonivex_support/platform/file_io.h"
#include "sonivex_support/platform/fs_path.h"

namespace sonivex {
namespace {

// Where a name leads, as a key equal for names of one file: the device and
// inode of an existing regular file, else the absolute path it would be
// created at (existing directories and links resolved). Empty for an
// existing file that is not regular, which conflicts with nothing.
std::string key_of(const std::string& path) {
  if (const std::optional<platform::FileIdentity> file = platform::file_identity(path)) {
    if (!file->regular) return "";
    return "file " + std::to_string(file->device) + ":" + std::to_string(file->file);
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(platform::fs_path(path), error);
  if (error) return "";
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
  return "path " + platform::utf8_name((error ? absolute : canonical).lexically_normal());
}

}  // namespace

std::optional<OutputConflict> find_output_conflict(std::span<const NamedFile> inputs,
                                                   std::span<const NamedFile> outputs) {
  std::unordered_map<std::string, size_t> input_at;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string key = key_of(inputs[i].path);
    if (!key.empty()) input_at.emplace(key, i);
  }
  std::unordered_map<std::string, size_t> output_at;
  for (size_t o = 0; o < outputs.size(); ++o) {
    const std::string key = key_of(outputs[o].path);
    if (key.empty()) continue;
    if (const auto input = input_at.find(key); input != input_at.end()) {
      return OutputConflict{o, input->second, std::nullopt};
    }
    if (const auto earlier = output_at.find(key); earlier != output_at.end()) {
      return OutputConflict{o, std::nullopt, earlier->second};
    }
    output_at.emplace(key, o);
  }
  return std::nullopt;
}

}  // namespace sonivex
