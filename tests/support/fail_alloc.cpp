// Preloaded into a program under test (LD_PRELOAD): memory runs out after
// FAIL_ALLOC_AFTER allocations. That allocation and every later one fails
// as malloc does when there is no memory (null, errno ENOMEM), so each
// place the program allocates can be made the one where memory ends.
// Without the variable nothing fails.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);

namespace {
long left = -2;  // allocations still allowed; -1 unlimited; -2 not read yet

bool out_of_memory() {
  if (left == -2) {
    const char* text = std::getenv("FAIL_ALLOC_AFTER");
    left = text ? std::strtol(text, nullptr, 10) : -1;
  }
  if (left < 0) return false;
  if (left == 0) {
    errno = ENOMEM;
    return true;
  }
  --left;
  return false;
}
}  // namespace

void* malloc(std::size_t size) { return out_of_memory() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) { return out_of_memory() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* old, std::size_t size) { return out_of_memory() ? nullptr : __libc_realloc(old, size); }
}
