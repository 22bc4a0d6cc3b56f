/*
 * Reserves inaccessible, unbacked address space with an anonymous PROT_NONE mapping and releases
 * it with munmap.
 */
#include <sys/mman.h>

#include "support/address_space.h"

namespace sonivex::testing {

ReservedAddressSpace::ReservedAddressSpace(size_t bytes) : bytes_(bytes) {
  void* space = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // MAP_FAILED is not null, so it becomes null.
  data_ = space == MAP_FAILED ? nullptr : space;
}

ReservedAddressSpace::~ReservedAddressSpace() {
  if (data_ != nullptr) ::munmap(data_, bytes_);
}

}  // namespace sonivex::testing
