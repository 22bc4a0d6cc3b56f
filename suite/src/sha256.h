// SHA-256 (FIPS 180-4), the content digest the suite records of every file
// it reads, so that a published row can be traced to the exact bytes it was
// made from (`sha256sum FILE` prints the same hexadecimal digest). Fed in
// pieces of any size as the bytes are read.
#ifndef SONIVEX_SUITE_SHA256_H_
#define SONIVEX_SUITE_SHA256_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sonivex::suite {

class Sha256 {
 public:
  Sha256();

  void update(std::span<const uint8_t> bytes);
  void update(std::string_view bytes);

  /// The digest as 64 lowercase hexadecimal digits. Ends the digest: call
  /// it once.
  std::string hex_digest();

 private:
  void compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> block_{};
  size_t block_used_ = 0;
  uint64_t length_ = 0;  // bytes fed
};

/// The digest of `bytes` at once.
std::string sha256_hex(std::string_view bytes);

}  // namespace sonivex::suite

#endif  // SONIVEX_SUITE_SHA256_H_
