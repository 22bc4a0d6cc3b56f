// Address space reserved without memory behind it: spans of billions of
// samples that the code under test must refuse before it touches them.
#ifndef SONIVEX_TESTS_SUPPORT_ADDRESS_SPACE_H_
#define SONIVEX_TESTS_SUPPORT_ADDRESS_SPACE_H_

#include <cstddef>

namespace sonivex::testing {

class ReservedAddressSpace {
 public:
  /// Reserves `bytes` of inaccessible address space; data() is null when the
  /// system cannot.
  explicit ReservedAddressSpace(size_t bytes);
  ~ReservedAddressSpace();
  ReservedAddressSpace(const ReservedAddressSpace&) = delete;
  ReservedAddressSpace& operator=(const ReservedAddressSpace&) = delete;

  void* data() const { return data_; }

 private:
  void* data_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace sonivex::testing

#endif  // SONIVEX_TESTS_SUPPORT_ADDRESS_SPACE_H_
