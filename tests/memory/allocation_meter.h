// allocation_meter.h: measures how many heap bytes a piece of work takes at
// its peak, for the tests that bound what loading a file may cost.
//
// The memory test program stands in for malloc, calloc, realloc, free and
// the aligned allocators (operator new and the C libraries under the library
// allocate through them) and counts the usable size of every block it hands
// out. It cannot be built with AddressSanitizer, which has its own malloc.
#ifndef VELK_TESTS_MEMORY_ALLOCATION_METER_H
#define VELK_TESTS_MEMORY_ALLOCATION_METER_H

#include <cstddef>

namespace velk_test {

class AllocationMeter {
 public:
  // Starts measuring from the bytes held now.
  AllocationMeter();
  // The most bytes held at once since construction, above what was held
  // then.
  size_t peak() const;
  // Bytes held now above what was held at construction (0 when fewer).
  size_t held() const;

 private:
  long long start_;
};

}  // namespace velk_test

#endif  // VELK_TESTS_MEMORY_ALLOCATION_METER_H
