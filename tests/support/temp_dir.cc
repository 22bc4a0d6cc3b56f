/*
 * Makes a directory with a unique name under the system temporary path and removes it, with
 * everything inside, on destruction. It also writes and reads whole files as raw bytes.
 */
#include "support/temp_dir.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sonivex::testing {

// A new directory under a random name (as mkdtemp makes one, on every
// system): create_directory tells whether it was there already.
TempDir::TempDir() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  // Two 32-bit draws are combined to fill the 64-bit seed.
  std::mt19937_64 random((uint64_t{seed()} << 32) ^ seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "sonivex-test-";
    // Ten characters out of 36 allow 36^10 names; a clash only costs another attempt.
    for (int i = 0; i < 10; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    const std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
    // create_directory returns false with no error when the name exists, so only a real error
    // throws; after 100 clashes the constructor gives up.
    if (error) throw std::runtime_error("cannot create " + candidate.string() + ": " + error.message());
  }
  throw std::runtime_error("no free temporary directory name");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, std::string_view bytes) const {
  std::string file = (path_ / name).string();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file);
  return file;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace sonivex::testing
