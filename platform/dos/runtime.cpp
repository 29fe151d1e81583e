// The little that a freestanding 16-bit program needs from a C and C++ runtime: the memory
// functions the compiler calls for copies and clears, the 64-bit division helpers (the 32-bit
// libgcc of the system is 32-bit-mode code and cannot be linked here), and the hooks of the
// C++ ABI for objects that are never destroyed (a program ends through DOS, not by returning).
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  asm volatile("rep movsb" : "+D"(out), "+S"(in), "+c"(count) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (out <= in || out >= in + count) return memcpy(to, from, count);
  // Overlapping with the destination above: copy backwards, then leave the direction as the
  // compiler expects it (clear).
  out += count - 1;
  in += count - 1;
  asm volatile("std; rep movsb; cld" : "+D"(out), "+S"(in), "+c"(count) : : "memory");
  return to;
}

void* memset(void* to, int value, std::size_t count) {
  auto* out = static_cast<unsigned char*>(to);
  asm volatile("rep stosb" : "+D"(out), "+c"(count) : "a"(value) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, std::size_t count) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; count != 0; --count, ++x, ++y) {
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* where, int value, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(where);
  for (; count != 0; --count, ++p) {
    if (*p == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  const char* end = text;
  while (*end != 0) ++end;
  return static_cast<std::size_t>(end - text);
}

// 64-bit shifts, which clang calls for at -Oz: on 32-bit halves, so that they do not call
// themselves.
struct Halves {
  std::uint32_t low, high;
};
static std::uint64_t Join(Halves h) { return (static_cast<std::uint64_t>(h.high) << 32) | h.low; }

std::uint64_t __lshrdi3(std::uint64_t value, int count) {
  Halves h{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
  if (count >= 32) return Halves{h.high >> (count - 32), 0}.low;
  if (count == 0) return value;
  return Join({(h.low >> count) | (h.high << (32 - count)), h.high >> count});
}

std::uint64_t __ashldi3(std::uint64_t value, int count) {
  Halves h{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
  if (count >= 32) return Join({0, h.low << (count - 32)});
  if (count == 0) return value;
  return Join({h.low << count, (h.high << count) | (h.low >> (32 - count))});
}

// 64-bit division by shifting and subtracting: the programs divide a few times per progress
// line, so speed does not matter and the code stays small.
static std::uint64_t DivideUnsigned(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t* remainder) {
  std::uint64_t quotient = 0, rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = (rest << 1) | ((dividend >> bit) & 1);
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= std::uint64_t{1} << bit;
    }
  }
  if (remainder != nullptr) *remainder = rest;
  return quotient;
}

std::uint64_t __udivdi3(std::uint64_t a, std::uint64_t b) { return DivideUnsigned(a, b, nullptr); }

std::uint64_t __umoddi3(std::uint64_t a, std::uint64_t b) {
  std::uint64_t rest;
  DivideUnsigned(a, b, &rest);
  return rest;
}

static std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

std::int64_t __divdi3(std::int64_t a, std::int64_t b) {
  std::uint64_t quotient = DivideUnsigned(Magnitude(a), Magnitude(b), nullptr);
  return static_cast<std::int64_t>((a < 0) != (b < 0) ? std::uint64_t{0} - quotient : quotient);
}

std::int64_t __moddi3(std::int64_t a, std::int64_t b) {
  std::uint64_t rest;
  DivideUnsigned(Magnitude(a), Magnitude(b), &rest);
  return static_cast<std::int64_t>(a < 0 ? std::uint64_t{0} - rest : rest);
}

std::int64_t __divmoddi4(std::int64_t a, std::int64_t b, std::int64_t* remainder) {
  std::uint64_t rest;
  std::uint64_t quotient = DivideUnsigned(Magnitude(a), Magnitude(b), &rest);
  *remainder = static_cast<std::int64_t>(a < 0 ? std::uint64_t{0} - rest : rest);
  return static_cast<std::int64_t>((a < 0) != (b < 0) ? std::uint64_t{0} - quotient : quotient);
}

std::uint64_t __udivmoddi4(std::uint64_t a, std::uint64_t b, std::uint64_t* remainder) {
  return DivideUnsigned(a, b, remainder);
}

// Static objects are never destroyed: the program ends through int 21h/4Ch.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
int atexit(void (*)()) { return 0; }

// What cannot happen in a correct program (a pure virtual call, an index past a view's end that
// the library would throw for): the program stops at once, with exit code 255.
[[noreturn]] static void Abandon() {
  for (;;) asm volatile("movw $0x4cff, %%ax; int $0x21" : : : "ax");
}
void __cxa_pure_virtual() { Abandon(); }

}  // extern "C"

namespace std {
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { Abandon(); }
}  // namespace std

// Nothing is allocated; a deleting destructor may still name the operator.
void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
