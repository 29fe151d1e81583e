// Preloaded into a program by a test: no array of 64 KiB or more can be allocated, as when memory
// is exhausted, so the program's first large allocation (its copy buffer) fails.
#include <cstdlib>
#include <new>

void* operator new[](std::size_t size) {
  if (size >= 0xFFFF) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
