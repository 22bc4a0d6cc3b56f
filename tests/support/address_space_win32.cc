/*
 * VirtualAlloc reserves inaccessible pages without committing memory; VirtualFree then releases
 * the reservation.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "support/address_space.h"

namespace sonivex::testing {

ReservedAddressSpace::ReservedAddressSpace(size_t bytes) : bytes_(bytes) {
  data_ = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

ReservedAddressSpace::~ReservedAddressSpace() {
  // MEM_RELEASE requires size zero and frees the whole reservation.
  if (data_ != nullptr) ::VirtualFree(data_, 0, MEM_RELEASE);
}

}  // namespace sonivex::testing
