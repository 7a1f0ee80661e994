// Memory as the program asks the host kernel for it: in transparent huge
// pages, and given its pages before it is first written.
//
// Both are requests: a kernel without transparent huge pages (or with none
// to spare) gives 4 KB pages, and one without MADV_POPULATE_WRITE (before
// Linux 5.14) leaves the pages to the first writes, as for any memory.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

inline constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// bytes (a multiple of HUGE_PAGE) on a huge-page boundary, asked to be in
// huge pages; null when there is no memory. Freed with std::free.
inline void* allocate_huge(std::size_t bytes) {
  void* memory = std::aligned_alloc(HUGE_PAGE, bytes);
  if (memory) madvise(memory, bytes, MADV_HUGEPAGE);
  return memory;
}

// Gives bytes from at (on a page boundary) their pages now, in one call,
// instead of a page fault for each as they are first written.
inline void populate_now(void* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  madvise(at, bytes, MADV_POPULATE_WRITE);
#else
  (void)at;
  (void)bytes;
#endif
}
