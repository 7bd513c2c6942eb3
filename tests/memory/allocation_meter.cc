// allocation_meter.cc: the C allocator's entry points, counted, over glibc's
// own implementations (__libc_malloc and friends).

#include "allocation_meter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
// Declared by hand so that the definitions below can reach glibc's allocator; calling malloc or
// free from inside them would call themselves again.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<long long> current_bytes{0};
std::atomic<long long> peak_bytes{0};

long long usable(void* block) {
  return block != nullptr ? (long long)malloc_usable_size(block) : 0;
}

void count(long long change) {
  // fetch_add returns the total before the change, so the change is added once more: 100 held and
  // +24 gives now = 124.
  const long long now = current_bytes.fetch_add(change) + change;
  long long peak = peak_bytes.load();
  // A failed exchange reloads peak with the value another thread stored, so the loop ends once
  // that value is at least now.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  count(usable(block));
  return block;
}

void* calloc(size_t count_of, size_t size) {
  void* block = __libc_calloc(count_of, size);
  count(usable(block));
  return block;
}

void* realloc(void* block, size_t size) {
  // Measured before the call, because a successful realloc may already have released the old
  // block.
  const long long before = usable(block);
  void* moved = __libc_realloc(block, size);
  if (moved != nullptr) {
    count(usable(moved) - before);
  } else if (size == 0) {
    count(-before);  // realloc(p, 0) frees p
  }
  return moved;
}

void free(void* block) {
  // The size has to be read while the block is still allocated.
  count(-usable(block));
  __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
  void* block = __libc_memalign(alignment, size);
  count(usable(block));
  return block;
}

void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

}  // extern "C"

namespace velk_test {

AllocationMeter::AllocationMeter() : start_(current_bytes.load()) {
  // The peak is shared by all meters, so constructing one restarts it for any other still in use.
  peak_bytes.store(start_);
}

size_t AllocationMeter::peak() const {
  const long long peak = peak_bytes.load() - start_;
  return peak > 0 ? size_t(peak) : 0;
}

size_t AllocationMeter::held() const {
  const long long held = current_bytes.load() - start_;
  return held > 0 ? size_t(held) : 0;
}

}  // namespace velk_test
