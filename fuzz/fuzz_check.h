#pragma once
// What every fuzz target shares: a failed property stops the run with its text, so libFuzzer
// keeps the input that broke it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)

namespace fuzz {

// Takes the input apart: a length byte, then that many bytes (cut to what is left).
class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  unsigned char Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  std::string_view Bytes(std::size_t count) {
    if (count > size_) count = size_;
    std::string_view out(reinterpret_cast<const char*>(data_), count);
    data_ += count;
    size_ -= count;
    return out;
  }
  std::string_view Counted() { return Bytes(Byte()); }
  std::string_view Rest() { return Bytes(size_); }

 private:
  const unsigned char* data_;
  std::size_t size_;
};

}  // namespace fuzz
