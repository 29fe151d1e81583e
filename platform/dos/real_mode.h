#pragma once
// The PC as real-mode code reaches it: DOS and BIOS interrupts with their registers, far memory
// (text memory, the BIOS data area, the copy buffer's segment) through FS, which the compiler
// never uses, and the I/O ports. Offsets are 16-bit; a near pointer is an offset in our segment.
#include <cstddef>
#include <cstdint>

namespace platform::dos {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

inline std::uint16_t High(std::uint16_t word) { return static_cast<std::uint16_t>(word >> 8); }
inline std::uint16_t Offset(const void* near) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(near));
}

// int 21h; true when DOS reports an error (carry set), with the error number in ax.
inline bool Int21(Registers& r) {
  bool carry;
  asm volatile("int $0x21"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(carry)
               :
               : "memory");
  return carry;
}

// int 21h with DS set to `segment` for the call (a buffer outside our segment at DS:DX).
inline bool Int21WithData(Registers& r, std::uint16_t segment) {
  bool carry;
  asm volatile("push %%ds\n\tmov %w[segment], %%ds\n\tint $0x21\n\tpop %%ds"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
               : [segment] "S"(segment)
               : "memory");
  return carry;
}

inline std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value;
  asm volatile("mov %w1, %%fs\n\tmovb %%fs:(%k2), %0" : "=q"(value) : "r"(segment), "r"(std::uint32_t{offset}) : "memory");
  return value;
}
inline std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t value;
  asm volatile("mov %w1, %%fs\n\tmovw %%fs:(%k2), %0" : "=r"(value) : "r"(segment), "r"(std::uint32_t{offset}) : "memory");
  return value;
}
inline std::uint32_t PeekDword(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t value;
  asm volatile("mov %w1, %%fs\n\tmovl %%fs:(%k2), %0" : "=r"(value) : "r"(segment), "r"(std::uint32_t{offset}) : "memory");
  return value;
}
inline void PokeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  asm volatile("mov %w0, %%fs\n\tmovb %2, %%fs:(%k1)" : : "r"(segment), "r"(std::uint32_t{offset}), "q"(value) : "memory");
}
inline void PokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  asm volatile("mov %w0, %%fs\n\tmovw %2, %%fs:(%k1)" : : "r"(segment), "r"(std::uint32_t{offset}), "r"(value) : "memory");
}

// Copies between our segment and far memory, `count` bytes (at most 65535).
inline void CopyToFar(std::uint16_t segment, std::uint16_t offset, const void* from, std::uint16_t count) {
  std::uint32_t to = offset, in = Offset(from), n = count;
  asm volatile("push %%es\n\tmov %w3, %%es\n\trep movsb\n\tpop %%es"
               : "+D"(to), "+S"(in), "+c"(n)
               : "r"(segment)
               : "memory");
}
inline void CopyFromFar(void* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t count) {
  std::uint32_t out = Offset(to), in = offset, n = count;
  asm volatile("push %%ds\n\tmov %w3, %%ds\n\trep movsb\n\tpop %%ds"
               : "+D"(out), "+S"(in), "+c"(n)
               : "r"(segment)
               : "memory");
}

inline void FillFar(std::uint16_t segment, std::uint16_t offset, std::uint8_t value, std::uint16_t count) {
  std::uint32_t to = offset, n = count;
  asm volatile("push %%es\n\tmov %w2, %%es\n\trep stosb\n\tpop %%es" : "+D"(to), "+c"(n) : "r"(segment), "a"(value) : "memory");
}

inline std::uint8_t InByte(std::uint16_t port) {
  std::uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
inline void OutByte(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

// The segment of this program (CS = DS = ES = SS = the PSP).
inline std::uint16_t OwnSegment() {
  std::uint16_t segment;
  asm("mov %%ds, %0" : "=r"(segment));
  return segment;
}

inline constexpr std::uint16_t kTextSegment = 0xB800;
inline constexpr std::uint16_t kBiosData = 0x0040;

}  // namespace platform::dos
