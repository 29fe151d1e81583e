#pragma once
// Where key bytes come from: a terminal, a pipe, or a literal string in a test.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class ByteSource {
 public:
  static constexpr int kNothing = -1;  // nothing came within the time allowed
  static constexpr int kEnd = -2;      // the input is over

  virtual ~ByteSource() = default;
  // The next byte (0-255), or kNothing when none arrives within timeoutMs (0: do not wait;
  // negative: wait as long as it takes, though a wake-up such as a resize may still return
  // kNothing), or kEnd.
  virtual int Next(int timeoutMs) = 0;
};

// A fixed string of bytes; its end is the end of the input.
class StringByteSource final : public ByteSource {
 public:
  explicit StringByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  int Next(int) override {
    if (position_ >= bytes_.size()) return kEnd;
    return static_cast<unsigned char>(bytes_[position_++]);
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// A file descriptor read through poll(), so that not waiting really does not wait. `wakeFd`
// (optional, -1 for none) is a self-pipe: a byte there ends a wait early with kNothing.
class FdByteSource final : public ByteSource {
 public:
  explicit FdByteSource(int fd, int wakeFd = -1) : fd_(fd), wakeFd_(wakeFd) {}
  int Next(int timeoutMs) override;

 private:
  int fd_;
  int wakeFd_;
  bool ended_ = false;
  unsigned char buffer_[256];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

}  // namespace platform
